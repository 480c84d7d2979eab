#pragma once

#include "toolchain/pointerray.h"
#include "zrframework/zrvr/idevice.h"

#include <glm/glm.hpp>

#include <string>

class Core;

using Controller = ZR::VR::IController;
using ControllerPtr = ZR::VR::IControllerPtr;

/// What tools ask about the hands. Frame thread only.
namespace Hands
{
/// `Controller::ButtonState` bits; none for a button that the controller lacks.
int GetButtonState(Controller& controller, int button);
bool IsPressed(Controller& controller, int button);
/// Axis 0 is the touchpad or the stick. One that the controller lacks is centred.
glm::vec2 GetAxis(Controller& controller, int axis = 0);

glm::mat4 GetWorldPose(const Core& core, const Controller& controller);
Ray GetPointerRay(const Core& core, const Controller& controller);

/// The setting "primary" + `name` for the right hand, "secondary" + `name` for the left.
bool GetSetting(bool rightHand, const char* name);
ZR::VR::HeadsetType GetHeadsetType(const Core& core);
/// The `DisplayView` of the hand's radial menu.
int GetRadialView(bool rightHand);
bool IsRadialMenuOpen(const Core& core, bool rightHand);
/// In a session's mirror mode everyone keeps their seat at the table.
bool IsMirrorMode(const Core& core);

/// A colour variable of the GUI as the geometry renderer takes it, 0 to 255.
glm::ivec4 GetColor(const std::string& variable);
} // namespace Hands
