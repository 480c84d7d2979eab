/*
 * Turns simulated thumb moves into wheel steps and checks which frame of a series they lead to.
 * Circle feeds Turn small moves along the rim and adds up the steps it returns, StepFrame applies
 * steps to the target frame, and Request hands that target out for loading. Turn and Request are
 * given the elapsed seconds, so no test waits on a clock.
 */
#include "toolchain/tools/pointtracer/rules/scrubwheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr float k_frame = 1.0f / 90;

/// Circles the thumb at the rim by `radians`, clockwise when negative, in turns of at most 0.1 rad a frame; returns
/// the steps that the wheel reported.
int Circle(ScrubWheel& wheel, float radians, float seconds = k_frame)
{
    // Rounded up, so 1.581 rad becomes 16 frames of about 0.099 rad.
    const int frames = int(std::ceil(std::abs(radians) / 0.1f));
    wheel.Touch({0.9f, 0});
    int steps = 0;
    for (int i = 1; i <= frames; ++i)
    {
        const float angle = radians * float(i) / float(frames);
        steps += wheel.Turn(0.9f * glm::vec2(std::cos(angle), std::sin(angle)), seconds);
    }
    return steps;
}

TEST(ScrubWheel, EachEighthOfATurnStepsTheFramesClockwiseForward)
{
    struct Row
    {
        const char* name;
        // Angles grow counterclockwise but steps count clockwise, hence the minus on forward rows.
        // The extra 0.01 rad carries a turn past its eighth whatever the rounding.
        float radians;
        int start, frameStep, frameCount;
        int target;
    };
    const Row rows[] = {
        {"a quarter clockwise at rate 2", -std::numbers::pi_v<float> / 2 - 0.01f, 0, 2, 10, 4},
        {"an eighth back from the first frame", std::numbers::pi_v<float> / 4 + 0.01f, 0, 1, 10, 9},
        {"past the last frame", -std::numbers::pi_v<float> / 4 - 0.01f, 9, 1, 10, 0},
        {"less than an eighth", -0.7f, 3, 1, 10, 3},
    };
    for (const Row& row : rows)
    {
        ScrubWheel wheel;
        // One step of `start` frames from 0 sets the starting frame; a count of 1000 keeps it from
        // wrapping.
        wheel.StepFrame(1, row.start, 1000);
        const int steps = Circle(wheel, row.radians);
        wheel.StepFrame(steps, row.frameStep, row.frameCount);
        EXPECT_EQ(wheel.GetTargetFrame(), row.target) << row.name;
    }
}

TEST(ScrubWheel, AFrameThatTookNoTimeLeavesTheVelocity)
{
    ScrubWheel wheel;
    Circle(wheel, 0.5f);
    const float velocity = wheel.GetVelocity();
    EXPECT_GT(velocity, 0);
    // The thumb moves in zero seconds, where a plain division would make the velocity infinite.
    Circle(wheel, 0.3f, 0);
    EXPECT_EQ(wheel.GetVelocity(), velocity);
    EXPECT_TRUE(std::isfinite(wheel.GetAngle()));
}

TEST(ScrubWheel, AFlickCoastsAndComesToRest)
{
    ScrubWheel wheel;
    // 15 frames of 2 ms make 50 rad/s. The steps of the touch itself are dropped, so the count
    // below is coasting alone.
    Circle(wheel, -1.5f, 0.002f);
    wheel.Untouch();
    int steps = 0;
    for (int i = 0; i < 2000; ++i)
        steps += wheel.Turn({0, 0}, k_frame);
    EXPECT_GT(steps, 1) << "it goes on turning";
    EXPECT_EQ(wheel.GetVelocity(), 0);
    const float before = wheel.GetAngle();
    wheel.Turn({0, 0}, k_frame);
    EXPECT_NEAR(wheel.GetAngle(), before, 1e-6);
}

TEST(ScrubWheel, AStepIsLoadedOnceAtTheNextCheckUnlessTheSeriesPlays)
{
    ScrubWheel wheel;
    wheel.StepFrame(2, 2, 10);
    EXPECT_EQ(wheel.Request(0.05f, 0, false, false), std::nullopt) << "before 100 ms";
    EXPECT_EQ(wheel.Request(0.06f, 0, false, true), std::nullopt) << "while it loads another";
    EXPECT_EQ(wheel.Request(0.11f, 0, false, false), 4);
    EXPECT_EQ(wheel.Request(0.11f, 0, false, false), std::nullopt) << "once";
    EXPECT_EQ(wheel.GetTargetFrame(), 0) << "and then it follows the frame shown";

    wheel.StepFrame(1, 1, 10);
    EXPECT_EQ(wheel.Request(0.11f, 6, true, false), std::nullopt);
    EXPECT_EQ(wheel.GetTargetFrame(), 6) << "a playing series leads";
    EXPECT_FALSE(wheel.IsPending());
}

TEST(ScrubWheel, TheFrameStepIsThePlaybackRateWithinTheSeries)
{
    EXPECT_EQ(GetScrubFrameStep(2.7f, 10), 2);
    EXPECT_EQ(GetScrubFrameStep(0.5f, 10), 1);
    // A rate beyond the series falls back to 1 and is not clamped to 9.
    EXPECT_EQ(GetScrubFrameStep(12, 10), 1);
    EXPECT_EQ(GetScrubFrameStep(std::numeric_limits<float>::quiet_NaN(), 10), 1);
}
} // namespace
