#include "toolchain/tools/pointtracer/rules/scrubwheel.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float k_stepAngle = glm::quarter_pi<float>();
/// Beyond this the thumb turns the wheel; within it, only aims; within the dead zone, does nothing.
constexpr float k_turningRadius = 0.3f, k_deadZone = 0.01f;
constexpr float k_shortestDirection = 0.001f;
/// The weight of this frame's speed in the wheel's velocity, and what a coasting wheel keeps of it each frame.
constexpr float k_velocityBlend = 0.3f, k_coastingFriction = 0.97f;
constexpr float k_restingVelocity = 0.2f;
/// Radians per second at which a released wheel drifts back towards its last step, and how near it rests.
constexpr float k_drift = 2;
constexpr float k_restBand = 0.01f;

float Cross(glm::vec2 from, glm::vec2 to) { return to.y * from.x - to.x * from.y; }
} // namespace

void ScrubWheel::Touch(glm::vec2 thumb)
{
    m_touching = true;
    const float length = glm::length(thumb);
    m_lastDirection = length > k_shortestDirection ? thumb / length : thumb;
}

int ScrubWheel::Turn(glm::vec2 thumb, float seconds)
{
    if (m_touching)
        FollowThumb(thumb, seconds);
    else
        Coast(seconds);

    if (m_stepAngle > k_stepAngle)
    {
        m_stepAngle -= k_stepAngle;
        return -1;
    }
    if (m_stepAngle < -k_stepAngle)
    {
        m_stepAngle += k_stepAngle;
        return 1;
    }
    return 0;
}

void ScrubWheel::FollowThumb(glm::vec2 thumb, float seconds)
{
    const float length = glm::length(thumb);
    if (length > k_turningRadius)
    {
        const glm::vec2 direction = thumb / length;
        const float turn = std::asin(std::clamp(Cross(m_lastDirection, direction), -1.0f, 1.0f));
        m_lastDirection = direction;
        m_angle += turn;
        m_stepAngle += turn;
        // A frame that took no time has no speed.
        if (seconds > 0)
            m_velocity = k_velocityBlend * turn / seconds + (1 - k_velocityBlend) * m_velocity;
    }
    else if (length > k_deadZone)
        m_lastDirection = thumb / length;
}

void ScrubWheel::Coast(float seconds)
{
    const float steps = m_stepAngle / k_stepAngle;
    const float drift = k_drift * seconds;
    if (steps < -k_restBand)
    {
        m_angle += drift;
        m_stepAngle += drift;
    }
    else if (steps > k_restBand)
    {
        m_angle -= drift;
        m_stepAngle -= drift;
    }
    m_velocity *= k_coastingFriction;
    m_angle += m_velocity * seconds;
    m_stepAngle += m_velocity * seconds;
    if (std::abs(m_velocity) < k_restingVelocity)
        m_velocity = 0;
}

void ScrubWheel::StepFrame(int steps, int frameStep, int frameCount)
{
    if (steps == 0 || frameCount < 1)
        return;
    m_pending = true;
    m_target = (m_target + steps * frameStep) % frameCount;
    if (m_target < 0)
        m_target += frameCount;
}

std::optional<int> ScrubWheel::Request(float seconds, int current, bool playing, bool busy)
{
    m_clock += int(seconds * 1000);
    if (m_clock <= k_requestMilliseconds)
        return std::nullopt;
    m_clock = 0;
    if (current == m_target)
    {
        m_pending = false;
        return std::nullopt;
    }
    if (playing)
    {
        m_target = current;
        m_pending = false;
        return std::nullopt;
    }
    if (busy)
        return std::nullopt;
    if (!std::exchange(m_pending, false))
    {
        m_target = current;
        return std::nullopt;
    }
    return m_target;
}

int GetScrubFrameStep(float playbackRate, int frameCount)
{
    if (!std::isfinite(playbackRate) || playbackRate > float(frameCount))
        return 1;
    return std::max(1, int(playbackRate));
}
