#pragma once

#include <glm/vec2.hpp>

#include <functional>
#include <optional>
#include <vector>

/// A jog dial that the thumb turns by circling on the touchpad or the stick, with detents. It has one or two wheels of
/// which one is active; a dial of two can flip over to the other. A value embedded in the component that uses it,
/// which sets `touched` from the pad's touch events and reads the steps. Any thread, one at a time.
struct TouchpadDial
{
    struct Wheel
    {
        float angle = 0;    ///< Radians.
        float velocity = 0; ///< Radians per second.
        int stepCount = 1;  ///< Detents per turn.
        int currentStep = 0;
        bool coasting = false; ///< Keeps turning after the thumb stops.

        float GetStepAngle() const;
        /// The angle of the middle of the step's detent, where the wheel comes to rest.
        float GetRestingAngle(int step) const;
    };

    /// The strength of the pulse that marks each change of step.
    static constexpr float k_stepPulse = 0.5f;

    explicit TouchpadDial(int wheelCount = 1) : wheels(wheelCount) {}

    /// The thumb has come down on the pad at `thumb`, which aims the dial unless it is at the very centre.
    void Touch(glm::vec2 thumb);

    /// One frame. The thumb is the pad's first axis, from -1 to 1 on each, or nothing when the hand has no controller;
    /// `pulse` is called for each change of step while it has one.
    void Update(std::optional<glm::vec2> thumb, float seconds, const std::function<void(float strength)>& pulse = {});

    Wheel& GetActiveWheel() { return wheels[activeWheel]; }
    const Wheel& GetActiveWheel() const { return wheels[activeWheel]; }

    std::vector<Wheel> wheels;
    bool cyclic = false; ///< Steps wrap around; otherwise they stop at 0 and at the last.
    bool moved = false;  ///< The thumb turned the active wheel this frame.
    float delta = 0;     ///< What the thumb added to the active wheel this frame.
    bool touched = false;
    glm::vec2 lastDirection{0}; ///< Of the thumb from the pad's centre.
    int activeWheel = 0;
    int targetWheel = 0;                ///< The wheel the dial is flipping to.
    float flipAngle = 0;                ///< 0 shows the first wheel, pi the second; the active wheel changes halfway.
    std::function<void()> stepCallback; ///< After each change of any wheel's step; may be empty.

private:
    void FollowThumb(glm::vec2 thumb);
    void Spin(float seconds);
    /// The wheel's step.
    int Settle(Wheel& wheel, float seconds) const;
    void Flip();
};

/// Which way the step of a cyclic dial of `stepCount` detents moved between two frames: a falling step is a turn
/// forward, except from the last step to 0, which is the wrap of a rising one; from 0 to the last is forward.
enum class DialTurn
{
    None,
    Forward,
    Backward,
};
DialTurn GetDialTurn(int before, int after, int stepCount);
