/*
 * Holds the pose of points and boxes as separate position, rotation and, for boxes, scale,
 * composes a matrix from them on request and splits a given matrix back into them. Hit tests work
 * from the same state.
 */
#include "interactiveobject/interactiveobject.h"

#include "zrframework/zrassert.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/component_wise.hpp>

namespace
{
/// A box counts as hit from this far outside, in its own units.
constexpr float k_cuboidMargin = 0.05f;
} // namespace

void InteractiveObject::SetPositionAndRotation(const glm::vec3& position, const glm::mat4& rotation)
{
    m_position = position;
    m_rotation = rotation;
    QZASSERT(m_rotation[3][3] == 1.0f, "RotationMatrix[3].w is not equal to 1.0");
}

void InteractiveObject::Grab()
{
    // The callback runs before the flags change, so inside it the object does not read as grabbed
    // yet.
    if (!m_isGrabbed && m_onGrab)
        m_onGrab();
    m_isGrabbed = m_wasGrabbed = true;
}

void InteractiveObject::Release()
{
    if (m_isGrabbed && m_onRelease)
        m_onRelease();
    m_isGrabbed = false;
}

glm::mat4 InteractivePoint::GetTransform() const { return glm::translate(glm::mat4(1), m_position) * m_rotation; }

void InteractivePoint::SetTransform(const glm::mat4& transform)
{
    // Going through mat3 drops the translation and leaves [3][3] at 1, as the assertion demands.
    SetPositionAndRotation(transform[3], glm::mat3(transform));
}

bool InteractivePoint::HitTest(const glm::vec3& point, float tolerance) const
{
    return m_isEnabled && glm::distance(point, m_position) < tolerance + m_radius;
}

glm::mat4 InteractiveCuboid::GetTransform() const
{
    return glm::scale(glm::translate(glm::mat4(1), m_position) * m_rotation, glm::vec3(m_scale));
}

void InteractiveCuboid::SetTransform(const glm::mat4& transform)
{
    const glm::mat3 axes(transform);
    m_scale = (glm::length(axes[0]) + glm::length(axes[1]) + glm::length(axes[2])) / 3;
    // A scale of zero cannot be divided out, so the rotation falls back to identity.
    SetPositionAndRotation(transform[3], m_scale > 0 ? axes / m_scale : glm::mat3(1));
}

bool InteractiveCuboid::HitTest(const glm::vec3& point, float tolerance) const
{
    const glm::vec3 half = m_size / 2.0f;
    const glm::vec3 fromCentre = glm::vec3(glm::inverse(GetTransform()) * glm::vec4(point, 1)) - half;
    const glm::vec3 beyond = glm::abs(fromCentre) - half;
    // Positive outside, negative inside. With a size of 2 on each axis, the local point (4, 1, 1)
    // lies (2, -1, -1) beyond the faces, so the distance is 2.
    const float signedDistance = glm::length(glm::max(beyond, 0.0f)) + std::min(glm::compMax(beyond), 0.0f);
    return tolerance >= signedDistance - k_cuboidMargin;
}
