/*
 * Takes tracked poses into room space for controllers and eyes, and passes button events to
 * listeners.
 */
#include "zrframework/zrvr/tracking.h"

#include "common/controllerframes.h"
#include "zrframework/zrlog.h"

namespace ZR::VR
{
// Column 3 holds the translation.
glm::vec3 GetRoomPosition(const glm::mat4& tracked) { return k_xRotation90 * tracked[3]; }

// Going through mat3 drops the translation, so the result only turns.
glm::mat4 GetRoomOrientation(const glm::mat4& tracked) { return glm::mat3(k_xRotation90 * tracked); }

void SetTrackedPose(ControllerBase& device, const glm::mat4& tracked)
{
    device.SetPosition(GetRoomPosition(tracked));
    device.SetTransform(GetRoomOrientation(tracked));
}

EyeParameters MakeEyeParameters(glm::ivec2 size, const glm::mat4& tracked, const FieldOfView& fov)
{
    return {size, GetRoomOrientation(tracked), GetRoomPosition(tracked), fov.left, fov.right, fov.up, fov.down};
}

void Notify(IControllerListener& listener, ButtonAction action, IControllerPtr controller, IControllerPtr other,
            IController::Button button)
{
    // Indexed by the value of ButtonAction, so the rows must keep the order Press, Unpress, Touch,
    // Untouch; a new action needs its row at the same place.
    static constexpr std::pair<const char*, decltype(&IControllerListener::OnPress)> k_handlers[] = {
        {"VREvent: ButtonPress", &IControllerListener::OnPress},
        {"VREvent: ButtonUnpress", &IControllerListener::OnUnpress},
        {"VREvent: ButtonTouch", &IControllerListener::OnTouch},
        {"VREvent: ButtonUntouch", &IControllerListener::OnUntouch}};

    const auto [line, handler] = k_handlers[int(action)];
    Print(LogInfo, "%s", line);
    (listener.*handler)(std::move(controller), std::move(other), button);
}
} // namespace ZR::VR
