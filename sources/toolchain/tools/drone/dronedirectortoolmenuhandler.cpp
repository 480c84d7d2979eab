#include "toolchain/tools/drone/dronedirectortoolmenuhandler.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "stage/dronecamera.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguisliders.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <array>
#include <unordered_map>

using ZR::BasicEvents::GUIAction;

namespace
{
constexpr const char* k_layout = "DroneDirectorToolMenu.xml";
constexpr const char* k_fontSize = "teleprompterFontSize";
constexpr std::array<const char*, 6> k_fontSizeNames{"Large", "Medium", "Regular", "Small", "Smaller", "Smallest"};
constexpr int k_focusOnUser = 0;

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
    return k_fontSizeNames.at(std::clamp(size, 0, int(k_fontSizeNames.size()) - 1));
}

DroneCamera* DroneDirectorToolMenuHandler::GetDrone() const
{
    return GetCore().GetDroneCamera();
}

std::unique_ptr<GUIActor> DroneDirectorToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = GUILoader::GetInstance().LoadDOC(k_layout);
    m_menu = root.get();
    if (!root)
        return root;
    ShowFocus();
    const float speed = ConfigManager::GetFloatVariable("scrollSpeed");
    SetValueLabel(*root, "scrollSpeedValue", ZR::Format("%.0f%%", speed * 100));
    ShowSlider(*root, "scrollSpeedSlider", speed);
    const float mirror = ConfigManager::GetFloatVariable("mirrorSize");
    SetValueLabel(*root, "mirrorSizeValue", ZR::Format("%.2f", mirror));
    ShowSlider(*root, "mirrorSizeSlider", mirror);
    SetLabel(*root, "label_font_name", GetFontSizeName(ConfigManager::GetIntVariable(k_fontSize)));
    SetChecked(*root, "toggle_single_script", ConfigManager::GetBoolVariable("SingleScript"));
    ShowSwitches();
    return root;
}

void DroneDirectorToolMenuHandler::ShowFocus()
{
    const DroneCamera* drone = GetDrone();
    if (m_menu && drone)
        SetLabel(*m_menu, "label_focus_name", drone->GetFocusMode() != k_focusOnUser ? "Data" : "User");
}

/// The teleprompter is not part of this build, so its switch stays off.
void DroneDirectorToolMenuHandler::ShowSwitches()
{
    const DroneCamera* drone = GetDrone();
    SetChecked(*m_menu, "check_enable_teleprompter", false);
    SetChecked(*m_menu, "toggle_drone_camera", drone && drone->GetIsDroneEnabled());
}

void DroneDirectorToolMenuHandler::Update(float)
{
    DroneCamera* drone = GetDrone();
    if (!drone)
        return;
    auto dirty = drone->GetAreMenusDirty();
    bool& own = m_tool->IsRightHand() ? dirty.first : dirty.second;
    if (own)
    {
        ShowFocus();
        own = false;
        drone->SetAreMenusDirty(dirty);
    }
    if (m_menu)
        ShowSwitches();
}

void DroneDirectorToolMenuHandler::OnMenuEvent(const GUIAction& event)
{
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
    drone->SetFocusMode(drone->GetFocusMode() == k_focusOnUser ? 1 : k_focusOnUser);
    ShowFocus();
    auto dirty = drone->GetAreMenusDirty();
    (m_tool->IsRightHand() ? dirty.second : dirty.first) = true;
    drone->SetAreMenusDirty(dirty);
}

void DroneDirectorToolMenuHandler::SelectScript(const GUIAction& event)
{
    m_selectedScript = event.argument;
}

void DroneDirectorToolMenuHandler::SetScrollSpeed(const GUIAction& event)
{
    SetValueLabel(*m_menu, "scrollSpeedValue", ZR::Format("%.2f%%", event.value0 * 100));
    ShowSlider(*m_menu, "scrollSpeedSlider", event.value0);
    ConfigManager::SetFloatVariable("scrollSpeed", event.value0);
}

void DroneDirectorToolMenuHandler::ToggleTeleprompter(const GUIAction& event)
{
    SetChecked(*m_menu, "check_enable_teleprompter", event.checked);
}

void DroneDirectorToolMenuHandler::SetFontSize(int size)
{
    ConfigManager::SetIntVariable(k_fontSize, size);
    SetLabel(*m_menu, "label_font_name", GetFontSizeName(size));
}

void DroneDirectorToolMenuHandler::FontBigger(const GUIAction&)
{
    SetFontSize(std::max(ConfigManager::GetIntVariable(k_fontSize) - 1, 0));
}

void DroneDirectorToolMenuHandler::FontSmaller(const GUIAction&)
{
    SetFontSize(std::min(ConfigManager::GetIntVariable(k_fontSize) + 1, int(k_fontSizeNames.size()) - 1));
}

void DroneDirectorToolMenuHandler::SetSingleScript(const GUIAction& event)
{
    ConfigManager::SetBoolVariable("SingleScript", event.checked);
}

void DroneDirectorToolMenuHandler::ToggleDrone(const GUIAction&)
{
    if (DroneCamera* drone = GetDrone())
        drone->SetDroneEnabled(!drone->GetIsDroneEnabled());
}

void DroneDirectorToolMenuHandler::SetMirrorSize(const GUIAction& event)
{
    SetValueLabel(*m_menu, "mirrorSizeValue", ZR::Format("%.2f", event.value0));
    ShowSlider(*m_menu, "mirrorSizeSlider", event.value0);
    ConfigManager::SetFloatVariable("mirrorSize", event.value0);
}
