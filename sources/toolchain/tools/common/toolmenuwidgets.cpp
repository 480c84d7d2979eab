/*
 * Looks widgets up by name and changes them, passing over a name that the menu's layout lacks.
 * `MenuTabs` puts its tabs back to their unselected look and then marks the selected one.
 * `HoldButtons` notes a press, and its `Update` counts the time until the action runs or the hold
 * is cancelled; both ends go through `Clear`. A list is built by `FillList`, made to hear events
 * by `SubscribeItems` and taken down by `EmptyList`. Item names join these parts: `FillList` gives
 * them and `HoldButtons` searches for them.
 */
#include "toolchain/tools/common/toolmenuwidgets.h"

#include "common/colors.h"
#include "toolchain/components/defaulttooldevices.h"
#include "toolchain/tool.h"
#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiradiobutton.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace
{
constexpr const char* k_selectedTitle = "<b><c#e89c38ff>%s</c></b>";
constexpr float k_fullWidth = 100;
// Rows come first. Both grids have eight cells: the seven colours leave one empty, and the eraser
// takes it.
constexpr glm::ivec2 k_colorGrid(4, 2), k_colorAndEraserGrid(2, 4);
constexpr glm::vec4 k_eraserColor(130, 130, 130, 255);

glm::vec4 GetColor(const char* name) { return GUILoader::GetInstance().GetColorVariable(name); }

std::string Capitalised(std::string text)
{
    // `std::toupper` is undefined for a negative value other than EOF, which a char outside ASCII
    // can be, hence the cast.
    if (!text.empty())
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

void FillColors(GUIActor& menu, const std::string& list, int selected, bool withEraser)
{
    RadioButton* colors = menu.FindActor<RadioButton>(list);
    if (!colors)
        return;
    // A copy, so that the eraser's entry does not end up in the shared list of colour names.
    std::vector<std::string> names = k_colorNames;
    std::vector<glm::vec4> values;
    // The table holds channels from 0 to 255 and the list takes fractions: 130 becomes about 0.51.
    for (const glm::vec4& color : k_colorValues)
        values.push_back(color / 255.0f);
    if (withEraser)
    {
        // Names and values are matched by position, so both must grow together. The eraser goes
        // last, which leaves the indices of the series unchanged.
        names.push_back("Eraser");
        values.push_back(k_eraserColor / 255.0f);
    }
    colors->FillCheckBoxList(withEraser ? k_colorAndEraserGrid : k_colorGrid, selected, names, values);
}

void SetArgumentOfActions(GUIActor& widget, const std::string& argument)
{
    // Widgets without an action keep the argument they had, but their children are still visited.
    if (!widget.GetAction().empty())
        widget.SetArgument(argument);
    widget.ForEachChild([&](GUIActor* child) { SetArgumentOfActions(*child, argument); });
}
} // namespace

void ShowPanel(GUIActor* panel, bool shown)
{
    // Callers hand over the result of `FindActor` directly, so null is an ordinary case here.
    if (!panel)
        return;
    panel->SetVisible(shown);
    panel->SetEnabled(shown);
}

void SetActionAvailable(GUIActor* button, bool available, const char* color)
{
    if (!button)
        return;
    button->SetEnabled(available);
    button->SetColor(GetColor(available ? color : MenuColor::k_unavailable));
}

void SetChecked(GUIActor& menu, const std::string& checkBox, bool checked)
{
    if (GUIActor* box = menu.FindActor(checkBox))
        box->SetChecked(checked);
}

void SetSlider(GUIActor& menu, const std::string& slider, float minimum, float maximum, float value)
{
    if (auto* found = menu.FindActor<Slider>(slider))
    {
        found->SetRange(minimum, maximum);
        found->SetValue(value);
    }
}

void SetValueLabel(GUIActor& menu, const std::string& label, const std::string& text)
{
    if (auto* found = menu.FindActor<Label>(label))
        found->SetText(text, k_valueFontStyle, false);
}

void SetLabel(GUIActor& menu, const std::string& label, const std::string& text)
{
    if (auto* found = menu.FindActor<Label>(label))
        found->SetText(text, false);
}

void FillColorList(GUIActor& menu, const std::string& list, int selected) { FillColors(menu, list, selected, false); }

void FillColorListWithEraser(GUIActor& menu, const std::string& list, int selected)
{
    FillColors(menu, list, selected, true);
}

std::optional<int> ParseIndex(const std::string& argument)
{
    int value = 0;
    const char* end = argument.data() + argument.size();
    // `from_chars` alone would take "-1", so the digits are checked as well. `all_of` is true for
    // an empty string, hence the separate test.
    const bool allDigits =
        !argument.empty() && std::ranges::all_of(argument, [](char c) { return c >= '0' && c <= '9'; });
    const auto [stop, error] = std::from_chars(argument.data(), end, value);
    // "12" gives 12. "3a" fails the digit check, and "99999999999" passes it but overflows an int,
    // so both give nothing.
    if (!allDigits || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<int> MenuTabs::Find(const std::string& action) const
{
    const auto found = std::ranges::find(m_tabs, action, [](const Tab& tab) { return tab.key + "Tab"; });
    return found != m_tabs.end() ? std::optional(int(found - m_tabs.begin())) : std::nullopt;
}

void MenuTabs::Reset(GUIActor& menu) const
{
    for (const Tab& tab : m_tabs)
    {
        if (GUIActor* widget = menu.FindActor(tab.key + "Tab"))
        {
            widget->SetColor(GetColor(MenuColor::k_tab));
            // The line shows on the tabs that are not selected; `Show` hides it on the selected
            // one.
            if (GUIActor* line = widget->FindActor("ActiveLine"))
                line->SetVisible(true);
        }
        ShowPanel(menu.FindActor(tab.key + "TabContent"), false);
        // Writing the plain title also removes the bold, coloured markup that `Show` put around
        // it.
        SetLabel(menu, Capitalised(tab.key) + "Label", tab.title);
    }
}

void MenuTabs::Show(GUIActor& menu) const
{
    Reset(menu);
    // An empty table is the one case where `m_selected` is no valid index: it starts at 0, and
    // `Select` refuses anything out of range.
    if (m_tabs.empty())
        return;
    const Tab& tab = m_tabs[m_selected];
    SetLabel(menu, Capitalised(tab.key) + "Label", ZR::Format(k_selectedTitle, tab.title.c_str()));
    if (GUIActor* widget = menu.FindActor(tab.key + "Tab"))
    {
        widget->SetColor(GetColor(MenuColor::k_selectedTab));
        if (GUIActor* line = widget->FindActor("ActiveLine"))
            line->SetVisible(false);
    }
    ShowPanel(menu.FindActor(tab.key + "TabContent"), true);
}

void MenuTabs::Select(GUIActor& menu, int tab)
{
    // A tab out of range leaves both the selection and the menu as they are.
    if (tab < 0 || tab >= int(m_tabs.size()))
        return;
    m_selected = tab;
    Show(menu);
}

// `m_held` takes its size from the member, because the parameter has been moved from by then. This
// relies on `m_buttons` being declared before `m_held`.
HoldButtons::HoldButtons(std::vector<Button> buttons) : m_buttons(std::move(buttons)), m_held(m_buttons.size()) {}

bool HoldButtons::Press(const std::string& action, const std::string& argument, int pointer)
{
    const auto found = std::ranges::find(m_buttons, action, &Button::action);
    if (found == m_buttons.end())
        return false;
    if (!found->itemRoot.empty())
    {
        // An argument that is no index still counts as a press on this button, but starts no hold.
        const std::optional item = ParseIndex(argument);
        if (!item)
            return true;
        m_heldItem = *item;
    }
    m_held[found - m_buttons.begin()] = true;
    m_pointer = pointer;
    return true;
}

std::optional<size_t> HoldButtons::GetFirstHeld() const
{
    const auto first = std::ranges::find(m_held, true);
    return first != m_held.end() ? std::optional(size_t(first - m_held.begin())) : std::nullopt;
}

bool HoldButtons::IsHeld(const std::string& action) const
{
    const auto found = std::ranges::find(m_buttons, action, &Button::action);
    return found != m_buttons.end() && m_held[found - m_buttons.begin()];
}

GUIActor* HoldButtons::FindProgress(GUIActor* menu, const Button& button) const
{
    if (!menu)
        return nullptr;
    if (button.itemRoot.empty())
        return menu->FindActor(button.progress);
    // Clones of one template have progress widgets of the same name, so the search starts from the
    // item. With the root "item_root" and the held item 12, that is "item_root_12", as `FillList`
    // names it.
    GUIActor* item = menu->FindActor(button.itemRoot + "_" + std::to_string(m_heldItem));
    return item ? item->FindActor(button.progress) : nullptr;
}

void HoldButtons::ShowProgress(GUIActor* menu, const Button& button, float percent) const
{
    if (GUIActor* progress = FindProgress(menu, button))
        progress->SetParameter(GUIAnchorKind::Width, GUIAnchorUnit::Relative, percent);
}

void HoldButtons::Update(GUIActor* menu, float seconds, const std::function<ControllerPtr(int)>& controllerOf)
{
    const std::optional held = GetFirstHeld();
    if (!held)
        return;

    const Button& button = m_buttons[*held];
    const ControllerPtr controller = controllerOf(m_pointer);
    // A controller that is gone ends the hold just as a released trigger does.
    if (!controller || !Hands::IsPressed(*controller, Controller::Trigger))
        return CancelAll(menu);

    m_heldSeconds += seconds;
    const float holdSeconds = button.seconds();
    // After 0.5 of 2 seconds the width is 100 / 2 * 0.5 = 25 percent. At exactly 2 seconds the bar
    // is full, and the action runs in a later update.
    if (m_heldSeconds <= holdSeconds)
        return ShowProgress(menu, button, k_fullWidth / holdSeconds * m_heldSeconds);
    // The hold and its time stay as they are, so the next update asks `run` again while the
    // trigger is down.
    if (!button.run(m_heldItem))
        return;

    if (button.pulse)
        controller->SetHapticPulse(1.0f);
    // `Clear` and not `CancelAll`, since `cancelled` must not be called after the action has run.
    // It also drops the hold, so the action does not repeat until a new press.
    Clear(menu, button);
}

void HoldButtons::Update(GUIActor* menu, float seconds, const Tool& tool)
{
    const auto* devices = tool.GetComponent<DefaultToolDevices>();
    // A tool without the devices component yields a null controller, which cancels the hold.
    Update(menu, seconds,
           [devices](int pointer) { return devices ? devices->GetPointerController(pointer) : ControllerPtr(); });
}

void HoldButtons::Clear(GUIActor* menu, const Button& button)
{
    // Must come before `m_heldItem` is reset, because a list item's progress widget is found
    // through it.
    ShowProgress(menu, button, 0);
    // Drops the flags of all buttons, so a second one pressed meanwhile does not take over
    // afterwards.
    m_held.assign(m_held.size(), false);
    m_heldSeconds = 0;
    m_heldItem = -1;
}

void HoldButtons::Release(GUIActor* menu, const std::string& action)
{
    if (IsHeld(action))
        CancelAll(menu);
}

void HoldButtons::CancelAll(GUIActor* menu)
{
    const std::optional held = GetFirstHeld();
    // Without a hold nothing is undone, so repeated calls do not repeat `cancelled`.
    if (!held)
        return;
    const Button& button = m_buttons[*held];
    // The state is cleared before the callback, which therefore finds no button held.
    Clear(menu, button);
    if (button.cancelled)
        button.cancelled();
}

void FillList(GUIActor& list, const GUIActor& itemTemplate, float itemHeight, std::span<const int> ids, int currentId,
              const std::function<void(GUIActor& item, int id)>& fill, const std::string& rootName)
{
    list.DeleteChildren();
    for (size_t index = 0; index < ids.size(); ++index)
    {
        const int id = ids[index];
        std::unique_ptr<GUIActor> item = itemTemplate.CloneTree();
        // The named root may be the clone itself or a widget inside it.
        GUIActor* root = item->GetName() == rootName ? item.get() : item->FindActor(rootName);
        if (!root)
            continue;
        // The position follows the index and not the id: with a height of 40, the fourth item sits
        // at 120. An id skipped above leaves its gap.
        root->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, float(index) * itemHeight);
        // Set before `fill`, so `fill` can still change the argument of a single widget.
        SetArgumentOfActions(*item, std::to_string(id));
        fill(*root, id);
        // Coloured after `fill`, so the mark of the current item wins over a colour set there.
        if (id == currentId)
            root->SetColor(GetColor(MenuColor::k_current));
        // Renamed last, so `fill` still sees the template's name for the root.
        root->SetName(rootName + "_" + std::to_string(id));
        list.AddChild(std::move(item));
    }
}

void EmptyList(GUIActor* list)
{
    if (!list)
        return;
    // Has to happen while the items still exist, hence before the deletion.
    list->ForEachChild([](GUIActor* child) { child->Unsubscribe(); });
    list->DeleteChildren();
}

void SubscribeItems(GUIActor& list, ZR::EventManager& events, bool rightHand)
{
    // The items join the event group of one hand only.
    const uint8_t mask = rightHand ? ZR::EVENT_GROUP_RIGHT_HAND : ZR::EVENT_GROUP_LEFT_HAND;
    list.ForEachChild([&](GUIActor* item) { item->Subscribe(&events, mask); });
}
