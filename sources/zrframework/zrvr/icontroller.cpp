/*
 * Smooths the poses of tracked devices, derives the pointing ray from them and supplies idle input
 * for devices that have none.
 */
#include "zrframework/zrvr/icontroller.h"

#include "common/controllerframes.h"
#include "configsettings/configmanager.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace ZR::VR
{
namespace
{
const glm::vec3 k_tipOffset(0, -0.038041361f, 0.070376515f);

/// The share of the way to its target that a pose covers in one update.
float GetSmoothingStep() { return 1 / std::max(1.0f, ConfigManager::GetFloatVariable("controllerSmoothing")); }
} // namespace

ControllerBase::ControllerBase(std::string deviceName, int index) : name(std::move(deviceName)), deviceIndex(index) {}

void ControllerBase::SetPosition(const glm::vec3& target)
{
    const float step = GetSmoothingStep();
    // The starting value doubles as the mark of a pose not yet set, so a device exactly at the
    // origin also jumps to its target.
    const bool isFirst = position == glm::vec3(0);
    // A setting of 4 gives a step of 0.25: going from 1 to 2, the first call reaches 1.25 and the
    // second 1.4375.
    position = step == 1 || isFirst ? target : glm::mix(position, target, step);
}

void ControllerBase::SetTransform(const glm::mat4& target)
{
    const float step = GetSmoothingStep();
    if (step == 1)
    {
        transform = target;
        return;
    }

    const bool isFirst = transform == glm::mat4(1);
    const glm::quat from = glm::normalize(glm::quat_cast(isFirst ? target : transform));
    // Going through quaternions keeps the rotation alone. On the first call both ends are the
    // target, so there is nothing to blend.
    transform = glm::mat4_cast(glm::slerp(from, glm::quat_cast(target), step));
}

const std::vector<glm::vec2>& IController::GetAxes()
{
    static const std::vector<glm::vec2> centred(2, glm::vec2(0));
    return centred;
}

const std::vector<int>& IController::GetButtons()
{
    static const std::vector<int> released(ButtonCount, 0);
    return released;
}

glm::mat4 IController::GetPointerTransform() const { return transform * k_pointerTilt; }

glm::vec3 IController::GetPointerPosition() const
{
    // The transform holds no translation, so the offset is turned into room space first and the
    // position added separately.
    return position + glm::mat3(transform) * k_pointerTilt3 * k_tipOffset;
}
} // namespace ZR::VR
