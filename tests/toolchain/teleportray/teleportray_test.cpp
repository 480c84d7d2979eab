/*
 * Traces teleport rays and compares the floor point they hit and the dashes they draw with values
 * worked out by hand. `Init` sets a ray's origin and direction, and `Trace` then advances the dash
 * pattern by a frame's seconds and returns the dashes. The scroll is shared by all rays and
 * outlives each of them, so a test that needs a known position first brings it back to the start
 * with `TraceLevelRayAfter`. The hit point, in contrast, belongs to one ray and can last from one
 * `Trace` to the next.
 */
#include "toolchain/teleportray/teleportray.h"

#include <gtest/gtest.h>

TEST(TeleportRay, FindsTheFloorWhereverTheDashesHaveScrolledTo)
{
    TeleportRay ray;
    for (int frame = 0; frame < 40; ++frame)
    {
        const float x = static_cast<float>(frame);
        // The direction is not of unit length. From a height of 1.5 the floor is reached after
        // 0.75 of it, which is 3 along y.
        ray.Init({x, 0, 1.5f}, {0, 4, -2});
        const std::vector<TeleportRay::Dash> dashes = ray.Trace(0.02f);
        EXPECT_LT(glm::distance(ray.GetHitPoint(), glm::vec3(x, 3, 0)), 1e-4f);
        // Stops the test before `back()` could be called on an empty list.
        ASSERT_GE(dashes.size(), 8u);
        EXPECT_GE(dashes.back().end.z, 0);
    }
}

TEST(TeleportRay, KeepsItsTargetWhenLevelAndLosesItWhenRising)
{
    TeleportRay ray;
    ray.Init({0, 0, 1}, {0, 0, -1});
    ray.Trace(0);
    // The level ray never meets the floor, so it keeps the origin that the ray straight down has
    // just hit.
    ray.Init({0, 0, 1}, {1, 0, 0});
    ray.Trace(0);
    EXPECT_LT(glm::length(ray.GetHitPoint()), 1e-5f);

    ray.Init({0, 0, 1}, {1, 0, 0.1f});
    ray.Trace(0);
    EXPECT_EQ(ray.GetHitPoint(), TeleportRay::k_noTarget);
}

TEST(TeleportRay, ReportsTheMarkerWhereNoFloorIsReached)
{
    struct Case
    {
        const char* what;
        glm::vec3 origin, direction;
        size_t dashes;
    } const cases[] = {
        {"a fresh ray whose crossing lies beyond its reach", {0, 0, 100}, {1, 0, -0.01f}, 50},
        {"a ray that rises", {0, 0, 1}, {0, 1, 1}, 50},
        {"a start on the floor", {0, 0, 0}, {0, 1, -1}, 0},
        {"a start below the floor, whose first dash ends below it too", {0, 0, -1}, {0, 1, 1}, 0},
    };
    for (const Case& c : cases)
    {
        TeleportRay ray;
        ray.Init(c.origin, c.direction);
        const std::vector<TeleportRay::Dash> dashes = ray.Trace(0);
        EXPECT_EQ(ray.GetHitPoint(), TeleportRay::k_noTarget) << c.what;
        EXPECT_EQ(dashes.size(), c.dashes) << c.what;
    }
}

namespace
{
/// Every ray scrolls in step: a long frame takes the pattern past its end, back to its start, and then `seconds` on.
std::vector<TeleportRay::Dash> TraceLevelRayAfter(float seconds)
{
    TeleportRay ray;
    ray.Init({0, 0, 100}, {0, 1, 0});
    // One second moves the pattern by 0.6, more than the 0.36 of two dashes, so it wraps to the
    // start from any earlier position.
    ray.Trace(1);
    return ray.Trace(seconds);
}

float Along(const glm::vec3& point) { return point.y; }
} // namespace

TEST(TeleportRay, TheScrollWrapsOnlyPastTwoDashesAndDrawsATailBeyondOne)
{
    // The dashes and the gaps are 0.18 long and scroll 0.6 a second.
    struct Case
    {
        const char* what;
        std::vector<float> frames;
        bool hasTail;
        float firstDash;
    } const cases[] = {
        {"a scroll that passes two dashes starts again at the start", {0.59f, 0.02f}, false, 0.f},
        {"a scroll of exactly two dashes stays", {0.6f}, true, 0.36f},
        {"a scroll of exactly one dash draws no tail", {0.3f}, false, 0.18f},
        {"a scroll within one dash", {0.1f}, false, 0.06f},
    };
    for (const Case& c : cases)
    {
        // The helper plays the first frame with a ray of its own; the ray below carries on from
        // the scroll that it left.
        std::vector<TeleportRay::Dash> dashes = TraceLevelRayAfter(c.frames.front());
        TeleportRay ray;
        ray.Init({0, 0, 100}, {0, 1, 0});
        for (size_t frame = 1; frame < c.frames.size(); ++frame)
            dashes = ray.Trace(c.frames[frame]);
        ASSERT_FALSE(dashes.empty()) << c.what;
        const bool hasTail = dashes.size() == 51;
        EXPECT_EQ(hasTail, c.hasTail) << c.what;
        if (hasTail)
        {
            EXPECT_EQ(Along(dashes.front().start), 0) << c.what;
            EXPECT_NEAR(Along(dashes.front().end), 0.18f, 1e-5f) << c.what;
        }
        const TeleportRay::Dash& first = dashes[hasTail ? 1 : 0];
        EXPECT_NEAR(Along(first.start), c.firstDash, 1e-5f) << c.what;
        EXPECT_NEAR(Along(first.end) - Along(first.start), 0.18f, 1e-5f) << c.what;
    }
}

TEST(TeleportRay, AStillFrameRedrawsTheSameDashesAndASecondRayScrollsOnFromTheFirst)
{
    TeleportRay first, second;
    first.Init({0, 0, 100}, {0, 1, 0});
    second.Init({0, 0, 100}, {0, 1, 0});
    // The order of these two matters: the helper sets the scroll to 0.06, and only then does
    // `first` trace with no time passing.
    const std::vector<TeleportRay::Dash> before = TraceLevelRayAfter(0.1f), still = first.Trace(0);
    ASSERT_EQ(still.size(), before.size());
    EXPECT_EQ(Along(still.front().start), Along(before.front().start));

    // Both calls advance the shared scroll by 0.03, from 0.06 to 0.09 and on to 0.12.
    const std::vector<TeleportRay::Dash> one = first.Trace(0.05f), other = second.Trace(0.05f);
    EXPECT_NEAR(Along(one.front().start), 0.09f, 1e-5f);
    EXPECT_NEAR(Along(other.front().start), 0.12f, 1e-5f) << "the second ray scrolls on from the first";
}
