#pragma once

#include "zrframework/zrvr/idevice.h"

#include <glm/glm.hpp>

namespace ZR
{
class VRWorldTransform;
}

namespace Hands
{
/// In world space; the direction has unit length.
struct Ray
{
    glm::vec3 origin;
    glm::vec3 direction;

    glm::vec3 At(float distance) const { return origin + distance * direction; }
    float GetDegreesFromUp() const;
};

/// Where a controller points, in the room placed by `world`.
Ray GetPointerRay(const ZR::VRWorldTransform& world, const ZR::VR::IController& controller);
} // namespace Hands
