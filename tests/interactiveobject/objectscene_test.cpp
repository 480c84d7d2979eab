/*
 * Checks which object a scene picks for a point and a reach, as priority, distance, enabling and
 * ownership change, and then how far outside a scaled cuboid a point still hits.
 */
#include "interactiveobject/objectscene.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace
{
InteractivePointPtr MakePoint(float x, int priority = 0)
{
    const auto point = std::make_shared<InteractivePoint>();
    point->SetPosition({x, 0, 0});
    point->SetRadius(0.5f);
    point->SetPriority(priority);
    return point;
}

TEST(ObjectScene, ChoosesAmongTheEnabledObjectsThatAnOwnerStillHolds)
{
    ObjectScene scene;
    // The last point has the highest priority but lies at 0.75, exactly its radius 0.5 plus the
    // reach 0.25, and is not chosen.
    const auto near = MakePoint(0.1f), far = MakePoint(0.3f), outOfReach = MakePoint(0.75f, 9);
    auto preferred = MakePoint(0.4f, 5);
    scene.AddObjects({far, near, preferred, outOfReach});
    const auto choose = [&] { return scene.GetClosestObject({0, 0, 0}, 0.25f); };

    EXPECT_EQ(choose(), preferred);
    preferred.reset();
    scene.PurgeUnreferencedObjects();
    EXPECT_EQ(choose(), near);
    near->SetEnabled(false);
    EXPECT_EQ(choose(), far);
    EXPECT_TRUE(scene.RemoveObject(far));
    EXPECT_FALSE(scene.RemoveObject(far));
    EXPECT_EQ(choose(), nullptr);
}

TEST(InteractiveCuboid, IsHitWithinAMarginThatScalesWithIt)
{
    InteractiveCuboid cuboid;
    cuboid.SetSize({1, 1, 1});
    cuboid.SetTransform(glm::scale(glm::translate(glm::mat4(1), {10, 0, 0}), glm::vec3(2)));

    EXPECT_FLOAT_EQ(cuboid.GetScale(), 2);
    // The scaled cuboid spans x from 10 to 12, so its margin there is between 0.08 and 0.12.
    EXPECT_TRUE(cuboid.HitTest({12.08f, 1, 1}, 0));
    EXPECT_FALSE(cuboid.HitTest({12.12f, 1, 1}, 0));
    EXPECT_FALSE(cuboid.HitTest({9.8f, 1, 1}, 0));
}
} // namespace
