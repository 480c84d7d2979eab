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
