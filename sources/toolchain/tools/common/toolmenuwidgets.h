#pragma once

#include "toolchain/hands.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class GUIActor;
class Tool;

namespace ZR
{
class EventManager;
}

// What every tool menu does with its widgets: panels, tab bars, buttons that are not always available, sliders with
// their value labels, lists built from an item template, and buttons that act only when held. Widgets are found by name
// from the menu's root each time, never kept. Frame thread only.

/// The named colours of the tool menus.
namespace MenuColor
{
inline constexpr const char* k_selectedTab = "Background";
inline constexpr const char* k_tab = "FaintBackground";
inline constexpr const char* k_start = "RedButton";  ///< An available action.
inline constexpr const char* k_save = "GreenButton"; ///< An available action that keeps something.
inline constexpr const char* k_unavailable = "InactiveGray";
inline constexpr const char* k_current = "Accent"; ///< The list item that is current.
} // namespace MenuColor

/// The style of the labels that show a slider's value.
constexpr int k_valueFontStyle = 4;

void ShowPanel(GUIActor* panel, bool shown);
/// Enables or greys out an action button, in the start or the save colour. A greyed one cannot be pressed.
void SetActionAvailable(GUIActor* button, bool available, const char* color = MenuColor::k_start);
void SetChecked(GUIActor& menu, const std::string& checkBox, bool checked);
/// Clamps nothing: the slider does.
void SetSlider(GUIActor& menu, const std::string& slider, float minimum, float maximum, float value);
void SetValueLabel(GUIActor& menu, const std::string& label, const std::string& text);
void SetLabel(GUIActor& menu, const std::string& label, const std::string& text);
/// Fills a check-box list with the seven named series colours, in four rows of two, with `selected` ticked.
void FillColorList(GUIActor& menu, const std::string& list, int selected);
/// The same with "Eraser", in grey, as the eighth choice, in two rows of four.
void FillColorListWithEraser(GUIActor& menu, const std::string& list, int selected);
/// The index that a check-box list or a list item carries as its argument; nothing unless it is all decimal digits.
std::optional<int> ParseIndex(const std::string& argument);

/// The tabs of a menu: for the key "manual", the tab "manualTab" (also its action) with its child "ActiveLine", the
/// title label "ManualLabel" and the panel "manualTabContent". The selection outlives rebuilds of the menu.
class MenuTabs
{
public:
    struct Tab
    {
        std::string key;
        std::string title;
    };

    explicit MenuTabs(std::vector<Tab> tabs) : m_tabs(std::move(tabs)) {}

    /// The tab whose action it is.
    std::optional<int> Find(const std::string& action) const;
    /// Shows the selected tab in a menu just built, or after a selection.
    void Show(GUIActor& menu) const;
    void Select(GUIActor& menu, int tab);
    int GetSelected() const { return m_selected; }
    const std::string& GetKey(int tab) const { return m_tabs.at(tab).key; }

private:
    void Reset(GUIActor& menu) const;

    std::vector<Tab> m_tabs;
    int m_selected = 0;
};

/// Has the other hand's menu refresh through `owner`'s pair of dirty flags, the right hand's first; this hand's flag
/// stays as it is.
template <class Owner>
void MarkOtherHandsMenu(Owner& owner, bool rightHand)
{
    auto dirty = owner.GetAreMenusDirty();
    (rightHand ? dirty.second : dirty.first) = true;
    owner.SetAreMenusDirty(dirty);
}

/// Buttons whose action runs only once the trigger that pressed them has been held for their time, while their
/// progress widget fills; letting go early runs nothing. One hold advances at a time: the first in the table's order.
class HoldButtons
{
public:
    struct Button
    {
        std::string action;
        /// The widget whose width shows the progress. For the delete button of a list item, the item's child.
        std::string progress;
        std::function<float()> seconds;
        /// With the held item's id, or -1. False if it could not act, as without a project: the hold then waits
        /// until its trigger is let go.
        std::function<bool(int item)> run;
        std::function<void()> cancelled = {}; ///< Undoes what the press may have shown.
        /// For the buttons of list items: the name of the item's root before "_" and the id.
        std::string itemRoot = {};
        bool pulse = true; ///< Whether the controller feels the action run.
    };

    explicit HoldButtons(std::vector<Button> buttons);

    /// A press on a widget; true if it is one of these. `argument` carries the item's id.
    bool Press(const std::string& action, const std::string& argument, int pointer);
    /// Advances the first held button, with the controller of the pointer that pressed it.
    void Update(GUIActor* menu, float seconds, const std::function<ControllerPtr(int pointer)>& controllerOf);
    /// The same, with the controllers of `tool`'s pointers.
    void Update(GUIActor* menu, float seconds, const Tool& tool);
    /// The button released over itself: any hold of it ends.
    void Release(GUIActor* menu, const std::string& action);
    void CancelAll(GUIActor* menu);

    bool IsHeld(const std::string& action) const;
    float GetHeldSeconds() const { return m_heldSeconds; }
    /// The pointer that pressed the held button.
    int GetHeldPointer() const { return m_pointer; }
    int GetHeldItem() const { return m_heldItem; }

private:
    std::optional<size_t> GetFirstHeld() const;
    GUIActor* FindProgress(GUIActor* menu, const Button& button) const;
    void ShowProgress(GUIActor* menu, const Button& button, float percent) const;
    void Clear(GUIActor* menu, const Button& button);

    std::vector<Button> m_buttons;
    std::vector<bool> m_held;
    float m_heldSeconds = 0;
    int m_pointer = 0;
    int m_heldItem = -1;
};

/// Rebuilds a list from an item template: one clone per id, stacked `itemHeight` points apart, its widgets' arguments
/// set to the id, its root renamed to the root's name, "_" and the id, and coloured as current for `currentId`.
void FillList(GUIActor& list, const GUIActor& itemTemplate, float itemHeight, std::span<const int> ids, int currentId,
              const std::function<void(GUIActor& item, int id)>& fill, const std::string& rootName = "item_root");
/// Unsubscribes and deletes the items of a list. Nothing for null.
void EmptyList(GUIActor* list);
/// Lets the hand's menu handler hear the items of a list just filled, as it hears the rest of its menu.
void SubscribeItems(GUIActor& list, ZR::EventManager& events, bool rightHand);
