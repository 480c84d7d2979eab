/*
 * Shows two settings as check boxes in each hand's camera menu and keeps both menus alike. The
 * capture manager holds a pair of dirty flags, first for the right hand and second for the left.
 * An event in one menu stores the setting and marks the other hand's flag, and that hand's Update
 * then refreshes its boxes and clears the flag.
 */
#include "toolchain/tools/camera/cameratoolmenuhandler.h"

#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/common/toolmenuwidgets.h"
#include "zrframework/zrgui/zrguiactor.h"

namespace
{
const bool k_registered = ToolchainRegistry::Register<CameraToolMenuHandler>("CameraToolMenuHandler");

/// Each check box with its action and the setting it shows.
struct Option
{
    const char* action;
    const char* checkBox;
    const char* setting;
};
constexpr Option k_options[] = {
    {"skip_save_confirmation", "skip_save_confirmation_checkbox", "cameraToolSkipConfirmation"},
    {"high_res_camera_capture", "high_res_camera_capture_checkbox", "highResCameraCapture"},
};
} // namespace

std::unique_ptr<GUIActor> CameraToolMenuHandler::LoadMenu()
{
    std::unique_ptr<GUIActor> root = LoadLayout("CameraToolMenu.xml");
    // Needs m_menu, which LoadLayout has just set; if the layout did not load, it is null and no
    // box is touched.
    RefreshMenu();
    return root;
}

void CameraToolMenuHandler::RefreshMenu()
{
    CaptureManager& captures = *GetCore().GetCaptureManager();
    auto dirty = captures.GetAreMenusDirty();
    (m_tool->IsRightHand() ? dirty.first : dirty.second) = false;
    // Cleared even without a menu, since loading one reads the settings afresh.
    captures.SetAreMenusDirty(dirty);
    if (!m_menu)
        return;
    for (const Option& option : k_options)
        SetChecked(*m_menu, option.checkBox, ConfigManager::GetBoolVariable(option.setting));
}

void CameraToolMenuHandler::Update(float)
{
    const auto dirty = GetCore().GetCaptureManager()->GetAreMenusDirty();
    if (m_tool->IsRightHand() ? dirty.first : dirty.second)
        RefreshMenu();
}

void CameraToolMenuHandler::OnMenuEvent(const ZR::BasicEvents::GUIAction& event)
{
    // An action not in the table changes no setting; the mark below then costs the other menu just
    // one needless refresh.
    for (const Option& option : k_options)
        if (event.action == option.action)
            ConfigManager::SetBoolVariable(option.setting, event.checked);
    CaptureManager& captures = *GetCore().GetCaptureManager();
    auto dirty = captures.GetAreMenusDirty();
    (m_tool->IsRightHand() ? dirty.second : dirty.first) = true;
    captures.SetAreMenusDirty(dirty);
}
