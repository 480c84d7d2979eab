#pragma once

#include <glm/vec2.hpp>

#include <optional>

/// The point tracer's jog wheel over the time frames: the thumb circling on the pad turns it, a flick lets it coast,
/// and every eighth of a turn steps the chosen frame, clockwise forward. Frames are asked for at most every
/// `k_requestMilliseconds`, so that a fast turn loads only where it stops. Any thread, one at a time.
class ScrubWheel
{
public:
    static constexpr int k_requestMilliseconds = 100;

    /// The thumb came down on the pad at `thumb`, from -1 to 1 on each axis.
    void Touch(glm::vec2 thumb);
    void Untouch() { m_touching = false; }
    bool IsTouching() const { return m_touching; }

    /// One frame: follows the thumb while touching, else coasts and settles. Returns the eighths of a turn to step the
    /// frames by: 1 clockwise, -1 against the clock, at most one a frame.
    int Turn(glm::vec2 thumb, float seconds);

    /// Moves the chosen frame `steps` times by `frameStep` frames, wrapping within `frameCount`.
    void StepFrame(int steps, int frameStep, int frameCount);
    /// Advances the request clock; the frame to load, if a step still wants one and its time has come. `current` is
    /// the frame on show, which a wheel with nothing pending, or a playing series, adopts.
    std::optional<int> Request(float seconds, int current, bool playing, bool busy);
    void Reset() { m_target = 0; }

    int GetTargetFrame() const { return m_target; }
    bool IsPending() const { return m_pending; }
    float GetAngle() const { return m_angle; }
    float GetVelocity() const { return m_velocity; }

private:
    void FollowThumb(glm::vec2 thumb, float seconds);
    void Coast(float seconds);

    bool m_touching = false;
    glm::vec2 m_lastDirection{0};
    float m_angle = 0;     ///< Radians, counter-clockwise.
    float m_stepAngle = 0; ///< Turned since the last step.
    float m_velocity = 0;  ///< Radians per second.
    int m_target = 0;
    int m_clock = 0; ///< Milliseconds since the last request check.
    bool m_pending = false;
};

/// The frames that one step of the wheel moves by: the series' playback rate, at least one, and one if the rate is more
/// than there are frames.
int GetScrubFrameStep(float playbackRate, int frameCount);
