/*
 * Derives a world-space ray from a controller's pointer pose.
 */
#include "toolchain/pointerray.h"

#include "zrframework/zrcamera/vrworldtransform.h"

namespace Hands
{
// Rounding can push `z` just past 1, where `acos` gives NaN.
float Ray::GetDegreesFromUp() const { return glm::degrees(std::acos(glm::clamp(direction.z, -1.0f, 1.0f))); }

Ray GetPointerRay(const ZR::VRWorldTransform& world, const ZR::VR::IController& controller)
{
    // Column 2 is the pose's z axis, and pointing is along its negative.
    const glm::vec3 back = world.TransformMatrix(controller.GetPointerTransform())[2];
    return {world.TransformPoint(controller.GetPointerPosition()), -glm::normalize(back)};
}
} // namespace Hands
