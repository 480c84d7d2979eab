#pragma once

#include "zrframework/zrvr/idevice.h"

namespace ZR::VR
{
/// Indexes eyes and hands.
enum Side : int
{
    Left,
    Right
};

constexpr Side k_sides[] = {Left, Right};

/// The tangents of the half-angles about an eye's forward axis; all positive.
struct FieldOfView
{
    float left = 1;
    float right = 1;
    float up = 1;
    float down = 1;
};

// Runtimes track in metres with y up, and a pose looks along its -z. These take such poses into room space.

glm::vec3 GetRoomPosition(const glm::mat4& tracked);
glm::mat4 GetRoomOrientation(const glm::mat4& tracked);
void SetTrackedPose(ControllerBase& device, const glm::mat4& tracked);
EyeParameters MakeEyeParameters(glm::ivec2 size, const glm::mat4& tracked, const FieldOfView& fov);

enum class ButtonAction
{
    Press,
    Unpress,
    Touch,
    Untouch
};

/// Logs the action and calls the listener's function for it.
void Notify(IControllerListener& listener, ButtonAction action, IControllerPtr controller, IControllerPtr other,
            IController::Button button);

/// A handle to a started runtime, which stops it when released. Controllers, which may outlive their device, keep only
/// weak references to it.
template <class Runtime>
std::shared_ptr<Runtime> MakeSession(const std::shared_ptr<Runtime>& runtime)
{
    return {runtime.get(), [runtime](Runtime*) { runtime->Stop(); }};
}
} // namespace ZR::VR
