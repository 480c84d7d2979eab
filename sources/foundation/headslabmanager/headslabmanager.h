#pragma once
#include "projects/features/projectfeature.h"

#include <glm/fwd.hpp>

#include <utility>

class BaseProject;
class ITransformation;

namespace ZR
{
class VRWorldTransform;
}

/// Limits a volume to a slab that begins a little in front of the eyes and follows the head.
class HeadSlabManager : public ProjectFeature
{
public:
    /// Switching it off leaves the last planes in force.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    /// Each hand has its own setting for the width.
    void SetRightHand(bool rightHand) { m_rightHand = rightHand; }
    bool IsRightHand() const { return m_rightHand; }

    void Update(ZR::VRWorldTransform* world, BaseProject* project);

    /// The near and the far plane in the local coordinates of `placement`, facing each other.
    static std::pair<glm::vec4, glm::vec4> ComputePlanes(const glm::vec3& eye, const glm::vec3& direction, float width,
                                                         const ITransformation& placement);

private:
    bool m_enabled = false;
    bool m_rightHand = false;
};
