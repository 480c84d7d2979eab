#include "toolchain/teleportray/teleportray.h"

#include <gtest/gtest.h>

TEST(TeleportRay, FindsTheFloorWhereverTheDashesHaveScrolledTo)
{
    TeleportRay ray;
    for (int frame = 0; frame < 40; ++frame)
    {
        const float x = static_cast<float>(frame);
        ray.Init({x, 0, 1.5f}, {0, 4, -2});
        const std::vector<TeleportRay::Dash> dashes = ray.Trace(0.02f);
        EXPECT_LT(glm::distance(ray.GetHitPoint(), glm::vec3(x, 3, 0)), 1e-4f);
        ASSERT_GE(dashes.size(), 8u);
        EXPECT_GE(dashes.back().end.z, 0);
    }
}

TEST(TeleportRay, KeepsItsTargetWhenLevelAndLosesItWhenRising)
{
    TeleportRay ray;
    ray.Init({0, 0, 1}, {0, 0, -1});
    ray.Trace(0);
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
