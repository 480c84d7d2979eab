/*
 * Keeps the turn and translation that carry room space into world space, and glides both towards a
 * target over several frames. The angle and both matrices change only in SetRotation, so they stay
 * in step, and the animation goes through it too.
 */
#include "zrframework/zrcamera/vrworldtransform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace ZR
{
namespace
{
constexpr int k_animationMilliseconds = 100;

/// Follows the chord between the two headings, and so the shorter arc.
float MixHeadings(float from, float to, float progress)
{
    // Halfway from 170 to -170 degrees this gives 180, where mixing the angles themselves would
    // give 0.
    return std::atan2(std::lerp(std::sin(from), std::sin(to), progress),
                      std::lerp(std::cos(from), std::cos(to), progress));
}
} // namespace

void VRWorldTransform::SetRotation(float radians)
{
    m_angle = radians;
    m_rotation = glm::rotate(glm::mat4(1), radians, glm::vec3(0, 0, 1));
    m_inverseRotation = glm::transpose(m_rotation);
}

glm::vec3 VRWorldTransform::TransformPoint(const glm::vec3& point) const
{
    return glm::mat3(m_rotation) * point + m_translation;
}

glm::vec3 VRWorldTransform::InverseTransformPoint(const glm::vec3& point) const
{
    // The translation is applied last on the way out, so it is taken off first here.
    return glm::mat3(m_inverseRotation) * (point - m_translation);
}

glm::mat4 VRWorldTransform::TransformPose(const glm::mat4& orientation, const glm::vec3& position) const
{
    return glm::translate(glm::mat4(1), TransformPoint(position)) * TransformMatrix(orientation);
}

void VRWorldTransform::MoveTo(const glm::vec3& translation)
{
    m_move = Animation<glm::vec3>{m_translation, translation};
    m_elapsedMilliseconds = 0;
}

void VRWorldTransform::RotateTo(float radians)
{
    m_turn = Animation<float>{m_angle, radians};
    m_elapsedMilliseconds = 0;
}

void VRWorldTransform::StopAnimation()
{
    m_move.reset();
    m_turn.reset();
}

void VRWorldTransform::Update(float seconds)
{
    if (!m_move && !m_turn)
        return;

    // Clamping keeps a negative or very long frame from upsetting the clock. Fractions of a
    // millisecond are dropped, so a frame of 0.0167 s counts as 16.
    m_elapsedMilliseconds += static_cast<int>(std::clamp(seconds, 0.0f, 1.0f) * 1000);
    const float progress = std::min(1.0f, static_cast<float>(m_elapsedMilliseconds) / k_animationMilliseconds);
    // While an animation runs, this replaces whatever a setter stored since the last frame.
    if (m_move)
        m_translation = glm::mix(m_move->start, m_move->target, progress);
    if (m_turn)
        SetRotation(MixHeadings(m_turn->start, m_turn->target, progress));
    if (m_elapsedMilliseconds > k_animationMilliseconds)
        StopAnimation();
}
} // namespace ZR
