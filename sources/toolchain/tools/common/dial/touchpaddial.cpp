#include "toolchain/tools/common/dial/touchpaddial.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float k_pi = glm::pi<float>();
/// Beyond this the thumb turns the wheel; within it, only aims; within the dead zone, does nothing.
constexpr float k_turningRadius = 0.3f;
constexpr float k_deadZone = 0.01f;
/// The share of the thumb's angle that reaches the wheel.
constexpr float k_damping = 0.4f;
/// The weight of this frame's speed in the wheel's velocity.
constexpr float k_velocityBlend = 0.3f;
constexpr float k_aimingFriction = 0.9f;
constexpr float k_coastingFriction = 0.99f;
/// Radians per second at which a released wheel drifts to the middle of its detent, and the band where it rests.
constexpr float k_drift = 2;
constexpr float k_restBand[] = {0.49f, 0.51f};
constexpr float k_flipPerUpdate = 0.1f;
/// A touch nearer the centre than this gives no direction.
constexpr float k_shortestDirection = 0.001f;

float Cross(glm::vec2 from, glm::vec2 to) { return to.y * from.x - to.x * from.y; }
} // namespace

float TouchpadDial::Wheel::GetStepAngle() const { return 2 * k_pi / float(stepCount); }

float TouchpadDial::Wheel::GetRestingAngle(int step) const { return (float(step) + 0.5f) * GetStepAngle(); }

void TouchpadDial::Touch(glm::vec2 thumb)
{
    touched = true;
    const float length = glm::length(thumb);
    if (length > k_shortestDirection)
        lastDirection = thumb / length;
}

void TouchpadDial::Update(std::optional<glm::vec2> thumb, float seconds, const std::function<void(float)>& pulse)
{
    delta = 0;
    moved = false;
    if (touched)
        FollowThumb(thumb.value_or(glm::vec2(0)));
    Spin(seconds);

    for (Wheel& wheel : wheels)
    {
        const int step = Settle(wheel, seconds);
        if (thumb && step != wheel.currentStep)
        {
            wheel.currentStep = step;
            if (pulse)
                pulse(k_stepPulse);
            if (stepCallback)
                stepCallback();
        }
    }
    Flip();
}

void TouchpadDial::FollowThumb(glm::vec2 thumb)
{
    const float length = glm::length(thumb);
    if (length > k_turningRadius)
    {
        const glm::vec2 direction = thumb / length;
        delta = k_damping * std::asin(std::clamp(Cross(lastDirection, direction), -1.0f, 1.0f));
        lastDirection = direction;
        moved = true;
    }
    else if (length > k_deadZone)
    {
        lastDirection = thumb / length;
        GetActiveWheel().velocity *= k_aimingFriction;
    }
}

void TouchpadDial::Spin(float seconds)
{
    Wheel& wheel = GetActiveWheel();
    wheel.angle += delta;
    if (moved)
    {
        // A frame of no length says nothing about speed.
        if (seconds > 0)
            wheel.velocity = k_velocityBlend * delta / seconds + (1 - k_velocityBlend) * wheel.velocity;
    }
    else if (wheel.coasting)
    {
        wheel.velocity *= k_coastingFriction;
        wheel.angle += seconds * wheel.velocity;
    }
}

/// Wraps or clamps the wheel to its steps, and lets a released one drift towards the middle of its detent.
int TouchpadDial::Settle(Wheel& wheel, float seconds) const
{
    const float n = float(wheel.stepCount);
    float t = wheel.angle / wheel.GetStepAngle();
    t = cyclic ? (n + t) - n * std::floor((n + t) / n) : std::clamp(t, 0.0f, n - 1);
    wheel.angle = t * wheel.GetStepAngle();

    const float withinStep = t - std::floor(t);
    if (!touched && withinStep < k_restBand[0])
        wheel.angle += k_drift * seconds;
    else if (!touched && withinStep > k_restBand[1])
        wheel.angle -= k_drift * seconds;
    return int(std::floor(t));
}

void TouchpadDial::Flip()
{
    const float before = flipAngle;
    flipAngle =
        targetWheel % 2 ? std::min(flipAngle + k_flipPerUpdate, k_pi) : std::max(flipAngle - k_flipPerUpdate, 0.0f);
    constexpr float k_midpoint = k_pi / 2;
    if ((before - k_midpoint) * (flipAngle - k_midpoint) < 0)
        activeWheel = std::min(targetWheel, int(wheels.size()) - 1);
}

DialTurn GetDialTurn(int before, int after, int stepCount)
{
    const int last = stepCount - 1;
    const bool wrappedForward = before == 0 && after == last;
    const bool wrappedBackward = before == last && after == 0;
    if (wrappedForward || (after < before && !wrappedBackward))
        return DialTurn::Forward;
    if (wrappedBackward || after > before)
        return DialTurn::Backward;
    return DialTurn::None;
}
