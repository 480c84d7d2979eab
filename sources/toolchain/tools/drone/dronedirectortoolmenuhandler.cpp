/*
 * Shows and changes the settings of the drone camera and the teleprompter from the tool's menu.
 * `LoadMenu` fills the widgets from the stored settings, and `OnMenuEvent` sends each action
 * through a table to a handler that updates the widgets, the settings or the stage objects.
 * `Update` then refreshes the switches, and the focus and script list when they are flagged as
 * dirty. The focus flags live on the drone as a pair, one for each hand, while the list's flag
 * belongs to this menu.
 */
#include "toolchain/tools/drone/dronedirectortoolmenuhandler.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "stage/dronecamera.h"
#include "stage/rules/teleprompterrules.h"
#include "stage/teleprompter.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <unordered_map>
#include <utility>

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr const char* k_layout = "DroneDirectorToolMenu.xml";
constexpr const char* k_scriptTemplate = "ScriptToolButtonTemplate.xml";
constexpr const char* k_scriptList = "scripts_scrollwindow";
constexpr float k_scriptSpacing = 85;
constexpr const char* k_fontSize = "teleprompterFontSize";
constexpr int k_focusOnUser = 0;

// Registers the class by name as a side effect of static initialisation.
const bool k_registered = ToolchainRegistry::Register<DroneDirectorToolMenuHandler>("DroneDirectorToolMenuHandler");

void ShowSlider(GUIActor& menu, const char* slider, float value)
{
    if (auto* found = menu.FindActor<Slider>(slider))
        found->SetValue(value);
}
} // namespace

DroneDirectorToolMenuHandler::~DroneDirectorToolMenuHandler() = default;

const char* DroneDirectorToolMenuHandler::GetFontSizeName(int size)
{
    // The styles are literals, so each view ends in a null.
    return TeleprompterRules::GetFontStyle(size).data();
}

DroneCamera* DroneDirectorToolMenuHandler::GetDrone() const { return GetCore().GetDroneCamera(); }

std::unique_ptr<GUIActor> DroneDirectorToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout(k_layout);
    if (!root)
        return root;
    ShowFocus();
    const float speed = ConfigManager::GetFloatVariable("scrollSpeed");
    // The setting is a fraction: 0.5 is shown as 50%.
    SetValueLabel(*root, "scrollSpeedValue", ZR::Format("%.0f%%", speed * 100));
    ShowSlider(*root, "scrollSpeedSlider", speed);
    const float mirror = ConfigManager::GetFloatVariable("mirrorSize");
    SetValueLabel(*root, "mirrorSizeValue", ZR::Format("%.2f", mirror));
    ShowSlider(*root, "mirrorSizeSlider", mirror);
    SetLabel(*root, "label_font_name", GetFontSizeName(ConfigManager::GetIntVariable(k_fontSize)));
    const bool singleScript = ConfigManager::GetBoolVariable("SingleScript");
    SetChecked(*root, "toggle_single_script", singleScript);
    // The stored setting wins over the teleprompter's own state, which is set only where the two
    // differ.
    if (Teleprompter* teleprompter = GetCore().GetTeleprompter();
        teleprompter && teleprompter->GetSingleScript() != singleScript)
        teleprompter->SetSingleScript(singleScript);
    ShowSwitches();
    m_scriptTemplate = GUILoader::GetInstance().LoadDOC(k_scriptTemplate);
    // The rows are left to the next `Update`, by which time the template above is loaded.
    m_isListDirty = true;
    return root;
}

/// The teleprompter's scripts, the chosen one marked; with none chosen yet, the last.
void DroneDirectorToolMenuHandler::RebuildScriptList()
{
    GUIActor* list = m_menu->FindActor(k_scriptList);
    const Teleprompter* teleprompter = GetCore().GetTeleprompter();
    if (!list || !m_scriptTemplate || !teleprompter)
        return;
    EmptyList(list);
    const std::vector<std::string> names = teleprompter->GetScriptNames();
    // This only marks a row; the script is loaded when the user picks one in `SelectScript`.
    if (m_selectedScript.empty() && !names.empty())
        m_selectedScript = names.back();
    std::vector<int> rows(names.size());
    std::iota(rows.begin(), rows.end(), 0);
    // A chosen script that is no longer in the list gives `names.size()`, an index that no row
    // has: with three names, 3 against rows 0 to 2.
    const int selected = int(std::ranges::find(names, m_selectedScript) - names.begin());
    FillList(
        *list, *m_scriptTemplate, k_scriptSpacing, rows, selected,
        [&](GUIActor& row, int index) { SetLabel(row, "ButtonLabel", names[size_t(index)]); }, "Button");
    // Has to follow `FillList`, since the rows to subscribe are made there.
    SubscribeItems(*list, *GetCore().GetEventManager(), m_tool->IsRightHand());
    // Three scripts make a length of 255.
    if (auto* scroll = dynamic_cast<ScrollWindow*>(list))
        scroll->SetInternalLength(float(names.size()) * k_scriptSpacing);
}

void DroneDirectorToolMenuHandler::ShowFocus()
{
    const DroneCamera* drone = GetDrone();
    // `Update` calls this before it checks for a menu, so `m_menu` may still be null.
    if (m_menu && drone)
        SetLabel(*m_menu, "label_focus_name", drone->GetFocusMode() != k_focusOnUser ? "Data" : "User");
}

void DroneDirectorToolMenuHandler::ShowSwitches()
{
    const DroneCamera* drone = GetDrone();
    const Teleprompter* teleprompter = GetCore().GetTeleprompter();
    SetChecked(*m_menu, "check_enable_teleprompter", teleprompter && teleprompter->GetIsShown());
    SetChecked(*m_menu, "toggle_drone_camera", drone && drone->GetIsDroneEnabled());
}

void DroneDirectorToolMenuHandler::Update(float)
{
    DroneCamera* drone = GetDrone();
    if (!drone)
        return;
    // A copy of the pair, the right hand's flag first. Only this hand's flag is cleared before the
    // pair is written back, so the other hand's menu still gets its turn. Clearing it without a
    // menu loses nothing, as `LoadMenu` shows the focus itself.
    auto dirty = drone->GetAreMenusDirty();
    bool& own = m_tool->IsRightHand() ? dirty.first : dirty.second;
    if (own)
    {
        ShowFocus();
        own = false;
        drone->SetAreMenusDirty(dirty);
    }
    if (!m_menu)
        return;
    // Read from the stage objects at each update, so a camera switched from the radial menu shows
    // here without a dirty flag.
    ShowSwitches();
    if (std::exchange(m_isListDirty, false))
        RebuildScriptList();
}

void DroneDirectorToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
    // Built once, at the first event. An action that isn't in the table is ignored.
    static const std::unordered_map<std::string, Handler> k_handlers = {
        {"swap_focus_mode", &DroneDirectorToolMenuHandler::SwapFocus},
        {"selected_script", &DroneDirectorToolMenuHandler::SelectScript},
        {"scrollSpeed", &DroneDirectorToolMenuHandler::SetScrollSpeed},
        {"toggleTeleprompter", &DroneDirectorToolMenuHandler::ToggleTeleprompter},
        {"font_bigger", &DroneDirectorToolMenuHandler::FontBigger},
        {"font_smaller", &DroneDirectorToolMenuHandler::FontSmaller},
        {"singleScript", &DroneDirectorToolMenuHandler::SetSingleScript},
        {"droneToggle", &DroneDirectorToolMenuHandler::ToggleDrone},
        {"mirrorsize", &DroneDirectorToolMenuHandler::SetMirrorSize},
    };
    // The handlers dereference `m_menu` without a check of their own and rely on this one.
    if (!m_menu)
        return;
    if (const auto handler = k_handlers.find(event.action); handler != k_handlers.end())
        (this->*handler->second)(event);
}

/// The other hand's menu shows the new focus at its next update.
void DroneDirectorToolMenuHandler::SwapFocus(const GUIAction&)
{
    DroneCamera* drone = GetDrone();
    if (!drone)
        return;
    // Any mode other than the user's counts as the data, here as in `ShowFocus`.
    drone->SetFocusMode(drone->GetFocusMode() == k_focusOnUser ? 1 : k_focusOnUser);
    ShowFocus();
    MarkOtherHandsMenu(*drone, m_tool->IsRightHand());
}

void DroneDirectorToolMenuHandler::SelectScript(const GUIAction& event)
{
    Teleprompter* teleprompter = GetCore().GetTeleprompter();
    const std::vector<std::string> names = teleprompter ? teleprompter->GetScriptNames() : std::vector<std::string>();
    const int row = std::atoi(event.argument.c_str());
    // The names are fetched anew, so the row is checked against the current list. Without a
    // teleprompter the list is empty and every row is turned away, which is what makes the call on
    // `teleprompter` below valid.
    if (row < 0 || row >= int(names.size()))
        return;
    m_selectedScript = names[size_t(row)];
    teleprompter->LoadScript(m_selectedScript);
    // Rebuilding waits for `Update`, so the list isn't emptied while an event from one of its rows
    // is being handled.
    m_isListDirty = true;
}

void DroneDirectorToolMenuHandler::SetScrollSpeed(const GUIAction& event)
{
    SetValueLabel(*m_menu, "scrollSpeedValue", ZR::Format("%.2f%%", event.value0 * 100));
    ShowSlider(*m_menu, "scrollSpeedSlider", event.value0);
    ConfigManager::SetFloatVariable("scrollSpeed", event.value0);
    // Storing the setting and telling the teleprompter are separate steps; the setting is kept
    // even when there is no teleprompter.
    if (Teleprompter* teleprompter = GetCore().GetTeleprompter())
        teleprompter->SetScrollSpeed(event.value0);
}

void DroneDirectorToolMenuHandler::ToggleTeleprompter(const GUIAction& event)
{
    SetChecked(*m_menu, "check_enable_teleprompter", event.checked);
    if (Teleprompter* teleprompter = GetCore().GetTeleprompter())
        teleprompter->SetIsShown(event.checked);
}

void DroneDirectorToolMenuHandler::SetFontSize(int size)
{
    // Stored before the reload, because `ReloadCurrentScript` isn't given the size.
    ConfigManager::SetIntVariable(k_fontSize, size);
    SetLabel(*m_menu, "label_font_name", GetFontSizeName(size));
    if (Teleprompter* teleprompter = GetCore().GetTeleprompter())
        teleprompter->ReloadCurrentScript();
}

void DroneDirectorToolMenuHandler::FontBigger(const GUIAction&)
{
    // Sizes are indices that run from the largest font to the smallest, so bigger means one less.
    // At 0 it stays 0.
    SetFontSize(std::max(ConfigManager::GetIntVariable(k_fontSize) - 1, 0));
}

void DroneDirectorToolMenuHandler::FontSmaller(const GUIAction&)
{
    // The last index is one below the count, and asking for smaller there keeps it.
    SetFontSize(std::min(ConfigManager::GetIntVariable(k_fontSize) + 1, TeleprompterRules::k_fontSizeCount - 1));
}

void DroneDirectorToolMenuHandler::SetSingleScript(const GUIAction& event)
{
    Teleprompter* teleprompter = GetCore().GetTeleprompter();
    if (teleprompter && teleprompter->GetSingleScript() != event.checked)
        teleprompter->SetSingleScript(event.checked);
    // Stored whether or not a teleprompter was there to be told, so that `LoadMenu` can apply it
    // later.
    ConfigManager::SetBoolVariable("SingleScript", event.checked);
}

void DroneDirectorToolMenuHandler::ToggleDrone(const GUIAction&)
{
    // Flips the drone's own state and not the event's `checked`; `ShowSwitches` sets the mark to
    // match at the next update.
    if (DroneCamera* drone = GetDrone())
        drone->SetDroneEnabled(!drone->GetIsDroneEnabled());
}

void DroneDirectorToolMenuHandler::SetMirrorSize(const GUIAction& event)
{
    SetValueLabel(*m_menu, "mirrorSizeValue", ZR::Format("%.2f", event.value0));
    ShowSlider(*m_menu, "mirrorSizeSlider", event.value0);
    // The size goes only to the settings; no stage object is told from here.
    ConfigManager::SetFloatVariable("mirrorSize", event.value0);
}
