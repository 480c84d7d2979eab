/*
 * Checks the podium's placement as a calculation on its own, with head, look direction, elapsed
 * time and an optional handle position passed in. Placement carries the distance, height and
 * facing from one call to the next, so the order of the calls within a test matters. Place()
 * updates it and returns a pose, or nothing while no direction is known.
 */
#include "stage/rules/podiumplacement.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace PodiumPlacement;

constexpr glm::vec3 k_head(0, 0, 1.6f);

glm::vec3 Turned(float degrees)
{
    return glm::vec3(-std::sin(glm::radians(degrees)), std::cos(glm::radians(degrees)), 0);
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

TEST(PodiumPlacement, StandsAheadAndSwingsOnlyAfterAWideTurn)
{
    Placement placement{.distance = 0.5f, .height = -0.4f};
    // The look direction is neither level nor of unit length; only its level direction counts. The
    // height is 1.6 - 0.4 = 1.2, and the matrix sits 0.02 lower, at 1.18.
    const auto first = Place(placement, k_head, {0, 2, -0.5f}, 1.f / 60, nullptr);
    ASSERT_TRUE(first);
    ExpectNear(first->position, {0, 0.5f, 1.2f});
    ExpectNear(glm::vec3(first->matrix[3]), {0, 0.5f, 1.18f});
    ExpectNear(glm::vec3(first->matrix[0]), {1, 0, 0});
    ExpectNear(glm::vec3(first->matrix[2]), {0, 0, 1});

    EXPECT_EQ(Place(placement, k_head, Turned(50), 1.f / 60, nullptr)->position, first->position);
    // This is the swing of a single frame, so it need only be measurable and to the correct side.
    const glm::vec3 swung = Place(placement, k_head, Turned(70), 1.f / 60, nullptr)->position;
    EXPECT_GT(glm::distance(swung, first->position), 1e-4f);
    EXPECT_LT(swung.x, 0) << "towards the new direction";
    EXPECT_NEAR(glm::length(placement.facing), 1, 1e-5f);
}

TEST(PodiumPlacement, TheHandleSetsDistanceAndHeightButNeverADistanceBehind)
{
    Placement placement{.distance = 0.5f, .height = -0.4f};
    // The sideways 0.3 is dropped. The distance becomes 0.8 and the height 1.0 - 1.6 = -0.6, which
    // gives (0, 0.8, 1.0).
    const glm::vec3 ahead(0.3f, 0.8f, 1.0f);
    ExpectNear(Place(placement, k_head, {0, 1, 0}, 0, &ahead)->position, {0, 0.8f, 1.0f});
    const glm::vec3 behind(0, -0.5f, 1.7f);
    Place(placement, k_head, {0, 1, 0}, 0, &behind);
    EXPECT_EQ(placement.distance, 0);
    EXPECT_NEAR(placement.height, 0.1f, 1e-6f);
}

TEST(PodiumPlacement, LookingStraightUpOrDownKeepsTheLastDirection)
{
    Placement placement{.distance = 0.5f, .height = -0.4f};
    // The facing is still zero and a vertical look cannot supply one, so there is no pose and the
    // facing stays untouched.
    EXPECT_FALSE(Place(placement, k_head, {0, 0, -1}, 1, nullptr)) << "nothing to face yet";
    EXPECT_EQ(placement.facing, glm::vec3(0));

    const glm::vec3 before = Place(placement, k_head, {1, 0, 0}, 1, nullptr)->position;
    // The last direction is not quite vertical, but its level part is too small to trust and must
    // be treated like the others.
    for (const glm::vec3& steep : {glm::vec3(0, 0, -1), glm::vec3(0, 0, 1), glm::vec3(1e-6f, 0, 1)})
    {
        const auto pose = Place(placement, k_head, steep, 1, nullptr);
        ASSERT_TRUE(pose);
        EXPECT_EQ(pose->position, before);
    }
    EXPECT_TRUE(std::isfinite(placement.facing.x));
}
} // namespace
