#pragma once

#include "menustates/menustate.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class Core;

/// Ties the widgets of one page of settings to the values that they show and change. A widget's action is the one that
/// its layout gives it.
class SettingsTab
{
public:
    template <class T>
    struct Value
    {
        std::function<T()> get;
        std::function<void(T)> set;
    };

    /// The setting of that name. `then` is called after each change.
    static Value<bool> Flag(const char* key, std::function<void(bool)> then = {});
    static Value<float> Number(const char* key, std::function<void(float)> then = {});

    using Format = std::string (*)(float value);
    static std::string AsDecimal(float value);
    static std::string AsFactor(float value);
    static std::string AsPercent(float value);

    /// `page` must outlive this.
    explicit SettingsTab(GUIActor& page) : m_page(page) {}

    GUIActor& GetPage() const { return m_page; }

    void BindCheckBox(const char* name, Value<bool> value);
    /// The label follows the drag; only the final value is set. While `isLocked` holds, the slider is held at the
    /// value, even under a drag.
    void BindSlider(const char* name, const char* label, Format format, Value<float> value,
                    std::function<bool()> isLocked = {});
    void BindLabel(const char* name, std::function<std::string()> text);
    void BindVisibility(const char* name, std::function<bool()> isVisible);
    /// A button that shows whether its choice is the current one.
    void BindChecked(const char* name, std::function<bool()> isChecked);
    void BindAction(const char* action, std::function<void()> handler);
    /// With the widget's argument.
    void BindArgumentAction(const char* action, std::function<void(const std::string& argument)> handler);
    /// Runs `refresh` at the first refresh and then at most every `seconds`.
    void BindPeriodic(float seconds, std::function<void()> refresh);
    /// `subscribe` lets the menu hear widgets that a refresh adds.
    void SetSubscriber(std::function<void()> subscribe) { m_subscribe = std::move(subscribe); }
    void SubscribeAddedWidgets() const
    {
        if (m_subscribe)
            m_subscribe();
    }
    /// `step` gets -1 and 1.
    void BindStepper(const char* backAction, const char* forwardAction, const std::function<void(int)>& step);

    /// False if the action is not of this page.
    bool Handle(const MenuState::GUIAction& event);
    void Refresh(float seconds = 0);

private:
    GUIActor& m_page;
    std::map<std::string, MenuState::Handler> m_handlers;
    std::vector<std::function<void()>> m_refreshers;
    struct Periodic
    {
        float seconds;
        float waited;
        std::function<void()> refresh;
    };
    std::vector<Periodic> m_periodics;
    std::function<void()> m_subscribe;
};

void BindGeneralTab(SettingsTab& tab, Core& core);
void BindRenderingTab(SettingsTab& tab, Core& core);
void BindControllerTab(SettingsTab& tab, Core& core);
void BindVideoTab(SettingsTab& tab, Core& core);
void BindAudioTab(SettingsTab& tab, Core& core);

namespace StateSync
{
struct WorldValues;
}

/// The shared values, which stand in for the user's own settings in a session or while a narration plays; otherwise
/// null.
const StateSync::WorldValues* GetSessionValues(const Core& core);
