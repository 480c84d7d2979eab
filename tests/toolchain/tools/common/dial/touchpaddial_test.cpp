/*
 * Feeds a touchpad dial a row of thumb positions and then untouched frames, and compares its
 * angle, step, pulses and active wheel with the row's expectations. While touched, the wheel
 * follows the thumb's change of direction at 0.4 of its angle; once let go, it drifts towards the
 * middle of its step. A change of whole step is reported by a pulse and a callback together. Two
 * further tests cover the direction given for a change of step and the aiming by a first touch.
 */
#include "toolchain/tools/common/dial/touchpaddial.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
// About 0.7854 rad. Angles are divided by it to be compared in steps, so the test has to give its
// wheels eight steps.
constexpr float k_stepAngle = 2 * 3.14159265f / 8;

/// The thumb at the rim, from `first` radians on by `step` each frame.
std::vector<glm::vec2> Circling(float first, float step, int frames)
{
    // With one frame and no step this also gives expected directions: Circling(2, 0, 1)[0] / 0.9f
    // is the unit vector at 2 rad, where four moves of 0.5 rad from direction 0 end.
    std::vector<glm::vec2> thumbs;
    for (int i = 0; i < frames; ++i)
        thumbs.emplace_back(0.9f * std::cos(first + step * i), 0.9f * std::sin(first + step * i));
    return thumbs;
}

// A row gives the start, then the input, then the expected outcome, and leaves out whatever keeps
// its default. Designated initialisers must follow the order of the members, so a new member has
// to be placed where the rows can name it in order.
struct DialCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    float startStep;                    ///< In steps of the first wheel, which has eight.
    std::vector<glm::vec2> thumbs = {}; ///< One a frame while touched.
    // Run after the thumbs, with the touch ended. In 0.01 s the drift of 2 rad/s covers 0.02 rad,
    // so three frames from step 2.2 give 2.2 + 0.06 / 0.7854 = 2.2764. A long frame is not stopped
    // at the middle: 0.05 s takes 2.45 to 2.5773, and the next frame takes it back.
    int untouchedFrames = 0;
    float seconds = 1.0f / 90;
    bool cyclic = false;
    std::optional<int> reportedStep = {}; ///< Before the first update; the start's step if not given.
    // If false, the dial is updated without a thumb and reports nothing. Such a row must set
    // reportedStep, which the test then dereferences.
    bool hasController = true;
    int wheelCount = 1;
    // What follows.
    float step = 0; ///< In steps, with its fraction.
    // Also the expected number of callbacks. A jump over several steps counts once: from a
    // reported 0 to step 2 is one pulse.
    int pulses = 0;
    // The default is the direction the test starts from, for rows whose thumb never aims the dial.
    glm::vec2 lastDirection{1, 0};
    int activeWheel = 0;
};

class Dial : public testing::TestWithParam<DialCase>
{
};

// A turn of 0.5 rad of the thumb turns the wheel by 0.4 * 0.5 = 0.2 rad, 0.2546 steps; four turn it 1.0186 steps.
const DialCase k_cases[] = {
    {.name = "TurnsOneStepWithOnePulse",
     .startStep = 2.5f,
     .thumbs = Circling(0.5f, 0.5f, 4),
     .step = 3.51859f,
     .pulses = 1,
     .lastDirection = Circling(2, 0, 1)[0] / 0.9f},
    {.name = "WrapsPastTheLastStepWhenCyclic",
     .startStep = 7.5f,
     .thumbs = Circling(0.5f, 0.5f, 4),
     .cyclic = true,
     .step = 0.51859f,
     .pulses = 1,
     .lastDirection = Circling(2, 0, 1)[0] / 0.9f},
    {.name = "StopsAtTheLastStepWithoutAPulse",
     .startStep = 7,
     .thumbs = Circling(0.5f, 0.5f, 4),
     .step = 7,
     .lastDirection = Circling(2, 0, 1)[0] / 0.9f},
    {.name = "StopsAtStepZeroWithoutAPulse",
     .startStep = 0.3f,
     .thumbs = Circling(-0.5f, -0.5f, 4),
     .step = 0,
     .lastDirection = Circling(-2, 0, 1)[0] / 0.9f},
    {.name = "IgnoresAThumbInTheDeadZone", .startStep = 2.3f, .thumbs = {{0.005f, 0}}, .step = 2.3f},
    {.name = "AimsWithoutTurningNearTheCentre",
     .startStep = 2.3f,
     .thumbs = {{0, 0.2f}},
     .step = 2.3f,
     .lastDirection = {0, 1}},
    {.name = "RestsInTheMiddleOfItsDetent", .startStep = 2.495f, .untouchedFrames = 3, .step = 2.495f},
    {.name = "DriftsUpAtTwoRadiansASecond",
     .startStep = 2.2f,
     .untouchedFrames = 3,
     .seconds = 0.01f,
     .step = 2.2f + 0.06f / k_stepAngle},
    {.name = "DriftsDownAtTwoRadiansASecond",
     .startStep = 2.8f,
     .untouchedFrames = 3,
     .seconds = 0.01f,
     .step = 2.8f - 0.06f / k_stepAngle},
    {.name = "CrossesTheMiddleWhenADriftIsWiderThanTheRestBand",
     .startStep = 2.45f,
     .untouchedFrames = 1,
     .seconds = 0.05f,
     .step = 2.45f + 0.1f / k_stepAngle},
    {.name = "ComesBackAcrossTheMiddleOnTheNextFrame",
     .startStep = 2.45f,
     .untouchedFrames = 2,
     .seconds = 0.05f,
     .step = 2.45f},
    {.name = "ReportsItsStepAtTheFirstUpdate",
     .startStep = 2.5f,
     .untouchedFrames = 1,
     .reportedStep = 0,
     .step = 2.5f,
     .pulses = 1},
    {.name = "ReportsNothingWithoutAController",
     .startStep = 2.5f,
     .untouchedFrames = 1,
     .reportedStep = 0,
     .hasController = false,
     .step = 2.5f},
    {.name = "KeepsItsSpeedOverAFrameOfNoLength",
     .startStep = 2.5f,
     .thumbs = Circling(0.5f, 0.5f, 2),
     .seconds = 0,
     .step = 2.5f + 0.4f / k_stepAngle,
     .pulses = 1,
     .lastDirection = Circling(1, 0, 1)[0] / 0.9f},
    {.name = "FlipsToTheSecondWheelAtItsSixteenthUpdate",
     .startStep = 2.5f,
     .untouchedFrames = 16,
     .wheelCount = 2,
     .step = 2.5f,
     .activeWheel = 1},
    {.name = "IsStillOnTheFirstWheelAfterFifteen",
     .startStep = 2.5f,
     .untouchedFrames = 15,
     .wheelCount = 2,
     .step = 2.5f},
};

TEST_P(Dial, TurnsSettlesAndReportsItsSteps)
{
    const DialCase& row = GetParam();
    TouchpadDial dial(row.wheelCount);
    dial.cyclic = row.cyclic;
    dial.lastDirection = {1, 0};
    // The last wheel is the target. With one wheel that is the active one already, so a flip is
    // possible just in the rows with two.
    dial.targetWheel = row.wheelCount - 1;
    for (TouchpadDial::Wheel& wheel : dial.wheels)
    {
        wheel.stepCount = 8;
        wheel.angle = row.startStep * k_stepAngle;
        // A step n covers angles from n up to n + 1, so 2.5 is step 2. Starting with the matching
        // step keeps the first update from reporting a change, unless the row asks for one.
        wheel.currentStep = row.reportedStep.value_or(int(std::floor(row.startStep)));
    }
    int pulses = 0, callbacks = 0;
    dial.stepCallback = [&] { ++callbacks; };
    const auto pulse = [&](float strength) {
        EXPECT_EQ(strength, 0.5f);
        ++pulses;
    };
    const auto update = [&](glm::vec2 thumb) {
        dial.Update(row.hasController ? std::optional(thumb) : std::nullopt, row.seconds, pulse);
    };

    // Set directly, since Touch would also aim the dial at the first thumb. That frame would then
    // turn nothing, and four thumbs would give 0.6 rad instead of 0.8.
    dial.touched = true;
    for (const glm::vec2 thumb : row.thumbs)
        update(thumb);
    dial.touched = false;
    for (int i = 0; i < row.untouchedFrames; ++i)
        update({0, 0});

    const TouchpadDial::Wheel& first = dial.wheels[0];
    EXPECT_NEAR(first.angle / k_stepAngle, row.step, 1e-4);
    // Without a controller the step must stay as it was reported, even though the angle lies in
    // another one.
    EXPECT_EQ(first.currentStep, row.hasController ? int(std::floor(row.step)) : *row.reportedStep);
    // Matters for the row with frames of no length, where a speed found by dividing by the time
    // would be infinite or not a number.
    EXPECT_TRUE(std::isfinite(first.velocity));
    EXPECT_EQ(pulses, row.pulses);
    EXPECT_EQ(callbacks, row.pulses);
    EXPECT_NEAR(glm::distance(dial.lastDirection, row.lastDirection), 0, 1e-5);
    EXPECT_EQ(dial.activeWheel, row.activeWheel);
}

INSTANTIATE_TEST_SUITE_P(Cases, Dial, testing::ValuesIn(k_cases),
                         [](const testing::TestParamInfo<DialCase>& info) { return info.param.name; });

TEST(DialTurn, FallingStepsTurnForwardAndTheWrapTakesTheShortWayRound)
{
    struct Row
    {
        int before, after, stepCount;
        DialTurn turn;
    };
    // A falling step is Forward and a rising one Backward, except across the wrap: 0 to 7 of 8 is
    // one step down and so Forward. Not every long rise counts as a wrap, as 0 to 7 of 12 is still
    // Backward.
    const Row rows[] = {
        {5, 4, 8, DialTurn::Forward},   {4, 5, 8, DialTurn::Backward},   {3, 3, 8, DialTurn::None},
        {0, 7, 8, DialTurn::Forward},   {7, 0, 8, DialTurn::Backward},   {6, 2, 8, DialTurn::Forward},
        {0, 11, 12, DialTurn::Forward}, {11, 0, 12, DialTurn::Backward}, {0, 7, 12, DialTurn::Backward},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetDialTurn(row.before, row.after, row.stepCount), row.turn)
            << row.before << " to " << row.after << " of " << row.stepCount;
}

TEST(DialTurn, ATouchAimsTheDialUnlessItIsAtTheCentre)
{
    TouchpadDial dial;
    // The direction is kept at unit length, so a thumb at half the radius gives (0, -1).
    dial.Touch({0, -0.5f});
    EXPECT_TRUE(dial.touched);
    EXPECT_EQ(dial.lastDirection, glm::vec2(0, -1));
    // Almost at the centre a thumb has no dependable direction, so the earlier one must be kept.
    dial.Touch({0.0005f, 0});
    EXPECT_EQ(dial.lastDirection, glm::vec2(0, -1));
}
} // namespace
