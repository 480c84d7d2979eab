/*
 * Turns the widgets of a settings page into two sets of callbacks: handlers, looked up by action
 * when the user does something, and refreshers, which copy current values back into the widgets. A
 * bound value is a getter and a setter, often over a stored setting, so widgets hold no state that
 * must be kept in step by hand. The bind calls come first; after that `Handle` takes the events
 * and `Refresh` is called repeatedly to show changes from any source.
 */
#include "menustates/config/settingstab.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "menustates/widgetlookup.h"
#include "narration/narrationplayer.h"
#include "statesync/worldstate.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

using Action = MenuState::GUIAction;

namespace
{
// The key is kept as a bare pointer, so it must live as long as the value does; a string literal
// will do.
template <class T>
SettingsTab::Value<T> Stored(const char* key, T (*get)(const char*), void (*set)(const char*, T),
                             std::function<void(T)> then)
{
    const auto store = [=](T value) {
        set(key, value);
        // Runs after the store, so the callback can read the new setting. The test is needed
        // because calling an empty `std::function` throws.
        if (then)
            then(value);
    };
    return {std::bind_front(get, key), store};
}
} // namespace

SettingsTab::Value<bool> SettingsTab::Flag(const char* key, std::function<void(bool)> then)
{
    return Stored(key, ConfigManager::GetBoolVariable, ConfigManager::SetBoolVariable, std::move(then));
}

SettingsTab::Value<float> SettingsTab::Number(const char* key, std::function<void(float)> then)
{
    return Stored(key, ConfigManager::GetFloatVariable, ConfigManager::SetFloatVariable, std::move(then));
}

std::string SettingsTab::AsDecimal(float value) { return ZR::Format("%.1f", value); }

std::string SettingsTab::AsFactor(float value) { return ZR::Format("%.1fx", value); }

// A fraction of 0.25 is shown as "25%"; the doubled percent sign prints one.
std::string SettingsTab::AsPercent(float value) { return ZR::Format("%.0f%%", value * 100); }

void SettingsTab::BindCheckBox(const char* name, Value<bool> value)
{
    GUIActor& box = RequireWidget(m_page, name);
    // Handlers are keyed by action, so a later binding to the same action replaces this one.
    m_handlers[box.GetAction()] = [set = value.set](const Action& event) { set(event.checked); };
    m_refreshers.push_back([&box, get = value.get] { box.SetChecked(get()); });
}

void SettingsTab::BindSlider(const char* name, const char* label, Format format, Value<float> value,
                             std::function<bool()> isLocked)
{
    auto& slider = RequireWidget<Slider>(m_page, name);
    m_handlers[slider.GetAction()] = [set = value.set, isLocked, &slider, get = value.get](const Action& event) {
        // Under a lock the slider springs back to the stored value and nothing is set.
        if (isLocked && isLocked())
            slider.SetValue(get());
        else if (!event.isClick)
            set(event.value0);
    };
    m_refreshers.push_back([&slider, get = value.get, isLocked] {
        // Without the test for a drag, a refresh would pull the slider back to the old value under
        // the user's hand.
        if (!slider.IsDragging() || (isLocked && isLocked()))
            slider.SetValue(get());
    });
    // Reads the slider, not the setting, and is bound after the slider's refresher, so both change
    // in the same refresh.
    BindLabel(label, [&slider, format] { return format(slider.GetValue()); });
}

void SettingsTab::BindLabel(const char* name, std::function<std::string()> text)
{
    m_refreshers.push_back([&label = RequireWidget<Label>(m_page, name), text] { label.SetText(text()); });
}

void SettingsTab::BindVisibility(const char* name, std::function<bool()> isVisible)
{
    m_refreshers.push_back([&widget = RequireWidget(m_page, name), isVisible] { widget.SetVisible(isVisible()); });
}

void SettingsTab::BindChecked(const char* name, std::function<bool()> isChecked)
{
    m_refreshers.push_back([&widget = RequireWidget(m_page, name), isChecked] { widget.SetChecked(isChecked()); });
}

void SettingsTab::BindAction(const char* action, std::function<void()> handler)
{
    m_handlers[action] = [handler](const Action&) { handler(); };
}

void SettingsTab::BindArgumentAction(const char* action, std::function<void(const std::string&)> handler)
{
    m_handlers[action] = [handler](const Action& event) { handler(event.argument); };
}

void SettingsTab::BindPeriodic(float seconds, std::function<void()> refresh)
{
    // The waiting time starts full, so that even a refresh of 0 seconds runs it the first time.
    m_periodics.push_back({seconds, seconds, std::move(refresh)});
}

void SettingsTab::BindStepper(const char* backAction, const char* forwardAction, const std::function<void(int)>& step)
{
    BindAction(backAction, std::bind_front(step, -1));
    BindAction(forwardAction, std::bind_front(step, 1));
}

bool SettingsTab::Handle(const Action& event)
{
    const auto found = m_handlers.find(event.action);
    if (found == m_handlers.end())
        return false;

    // A copy, since a changed setting is reported to the host, which may close the menu.
    const MenuState::Handler handler = found->second;
    handler(event);
    return true;
}

void SettingsTab::Refresh(float seconds)
{
    // Callbacks must not bind anything to this tab from here, since growing the vectors would
    // invalidate the loops.
    for (const auto& refresh : m_refreshers)
        refresh();
    for (Periodic& periodic : m_periodics)
    {
        periodic.waited += seconds;
        if (periodic.waited < periodic.seconds)
            continue;
        // The excess is dropped: with a period of 1 and refreshes 0.4 apart, it runs at every
        // third, 1.2 apart.
        periodic.waited = 0;
        periodic.refresh();
    }
}

const StateSync::WorldValues* GetSessionValues(const Core& core)
{
    // Points into the live world state. Ask again at each use rather than keeping the pointer,
    // since the answer changes when following starts or ends.
    return IsFollowingWorldState(core) ? &core.GetWorldState()->Values() : nullptr;
}
