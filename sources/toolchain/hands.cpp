/*
 * Stateless lookups that read a controller or the core's services at each call. Buttons and axes
 * fall back to zero when absent, poses and rays go through the VR world transform, and the rest
 * turns a hand into a setting's name or a display view.
 */
#include "toolchain/hands.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "statesync/worldstate.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgui/zrguiloader.h"

namespace Hands
{
int GetButtonState(Controller& controller, int button)
{
    // The cast makes a negative index huge, so one comparison rejects both ends: -1 gives 0, just
    // as an index past the last button does.
    const std::vector<int>& buttons = controller.GetButtons();
    return size_t(button) < buttons.size() ? buttons[button] : 0;
}

// Tests a single bit, so other state bits do not count as a press.
bool IsPressed(Controller& controller, int button) { return GetButtonState(controller, button) & Controller::Pressed; }

glm::vec2 GetAxis(Controller& controller, int axis)
{
    const std::vector<glm::vec2>& axes = controller.GetAxes();
    return size_t(axis) < axes.size() ? axes[axis] : glm::vec2(0);
}

glm::mat4 GetWorldPose(const Core& core, const Controller& controller)
{
    return core.GetVRWorldTransform()->TransformPose(controller.transform, controller.position);
}

Ray GetPointerRay(const Core& core, const Controller& controller)
{
    return GetPointerRay(*core.GetVRWorldTransform(), controller);
}

bool GetSetting(bool rightHand, const char* name)
{
    return ConfigManager::GetBoolVariable((std::string(rightHand ? "primary" : "secondary") + name).c_str());
}

ZR::VR::HeadsetType GetHeadsetType(const Core& core)
{
    const std::shared_ptr device = core.GetVRSelector()->GetVR();
    return device ? device->GetHeadsetType() : ZR::VR::HeadsetType::Other;
}

int GetRadialView(bool rightHand) { return rightHand ? DisplayView::RightRadial : DisplayView::LeftRadial; }

bool IsRadialMenuOpen(const Core& core, bool rightHand)
{
    return core.GetVirtualDisplay()->IsViewVisible(GetRadialView(rightHand));
}

bool IsMirrorMode(const Core& core) { return core.GetWorldState()->Values().isMirrorModeEnabled; }

glm::ivec4 GetColor(const std::string& variable)
{
    // The conversion to integers truncates: a component of 0.5 becomes 127.5, then 127.
    return GUILoader::GetInstance().GetColorVariable(variable) * 255.0f;
}
} // namespace Hands
