/*
 * Checks the ray box's rules as plain arithmetic, with no scene or headset: how a width snaps to
 * voxel steps, where the box lies from the controller, and how a lock mode turns it. The expected
 * values are written out by hand.
 */
#include "toolchain/tools/raycaster/rules/raybox.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

using namespace RayBox;

namespace
{
// The ratio of width to step decides: 0.015 over 1/64 is 0.96 and gives one step, while 0.004 over
// 0.01 is 0.4, which would round to 0 and is raised to one.
struct Snap
{
    float width;
    double step;
    float expected;
};

// Worked by hand.
const Snap k_snaps[] = {
    {2.6f * 0.01f, 0.01, 0.03f}, // 2.6 steps to 3
    {2.4f * 0.01f, 0.01, 0.02f}, // 2.4 steps to 2
    {0.625f, 0.25, 0.75f},       // a half goes up
    {0.004f, 0.01, 0.01f},       // never less than a step
    {0.015f, 1.0 / 64, 1.0f / 64},
};
} // namespace

TEST(RayBox, TheWidthSnapsToTheNearestWholeVoxelStep)
{
    for (const Snap& snap : k_snaps)
        EXPECT_NEAR(SnapToStep(snap.width, snap.step), snap.expected, 1e-6f) << snap.width << " by " << snap.step;
}

TEST(RayBox, TheShapeReachesFromTheControllerAlongItsMinusY)
{
    const float a = 0.5f, w = 0.02f, m = 0.08f, d = 0.03f;
    const glm::mat4 shape = ShapeMatrix(a, w, m, d);
    // Two opposite corners of the cube from -1 to 1 fix the box: here they land on (-0.01, -0.08,
    // -0.03) and (0.01, 0, 0).
    const glm::vec3 low(shape * glm::vec4(-1, -1, -1, 1)), high(shape * glm::vec4(1, 1, 1, 1));
    for (const auto& [actual, expected] :
         {std::pair(low, glm::vec3(-a * w, -2 * a * m, -2 * a * d)), std::pair(high, glm::vec3(a * w, 0, 0))})
        EXPECT_NEAR(glm::distance(actual, expected), 0, 1e-6f);
}

TEST(RayBox, ALockedBoxsRaysLieAlongItsModesAxis)
{
    // The rays go along the box's -y.
    const std::pair<RayLockMode, glm::vec3> k_rays[] = {{RayLockMode::Unlocked, {0, -1, 0}},
                                                        {RayLockMode::Axial, {0, 0, -1}},
                                                        {RayLockMode::Sagittal, {1, 0, 0}},
                                                        {RayLockMode::Coronal, {0, -1, 0}}};
    for (const auto& [mode, expected] : k_rays)
    {
        const glm::mat4 rotation = LockRotation(mode);
        EXPECT_NEAR(glm::distance(glm::vec3(rotation * glm::vec4(0, -1, 0, 0)), expected), 0, 1e-6f) << int(mode);
        EXPECT_NEAR(glm::determinant(glm::mat3(rotation)), 1, 1e-6f) << "a turn, not a mirror";
    }
}
