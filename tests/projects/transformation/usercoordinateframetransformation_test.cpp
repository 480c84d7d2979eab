/*
 * Checks with worked positions how the frame fits data in front of the user, mirrors it, and reads
 * position and scale back out of a matrix.
 */
#include "projects/transformation/usercoordinateframetransformation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

namespace
{
MATCHER_P3(IsAt, x, y, z, "") { return glm::distance(arg, glm::vec3(x, y, z)) < 1e-4f; }
} // namespace

TEST(UserCoordinateFrame, FitsTheDataToOneUnitInFrontOfTheUser)
{
    UserCoordinateFrameTransformation frame;
    frame.SetBounds({{0, 0, 0}, {200, 100, 50}});
    frame.FitToBounds();
    // The longest side, 200, becomes one unit around (0, 0, 1.2), so z begins at 1.2 - 25 / 200 =
    // 1.075.
    EXPECT_THAT(frame.LocalToWorld({0, 0, 0}), IsAt(-0.5f, -0.25f, 1.075f));
    EXPECT_THAT(frame.WorldToLocal({0.5f, 0.25f, 1.325f}), IsAt(200, 100, 50));
    EXPECT_FLOAT_EQ(frame.WorldToLocalLength(1), 200);

    EXPECT_TRUE(frame.SetMirrorMode(true));
    EXPECT_FALSE(frame.SetMirrorMode(true));
    EXPECT_THAT(frame.LocalToWorld({0, 0, 0}), IsAt(0, 0.3f, 1.3f));

    // A box without extent has no longest side to divide by and gets a fixed scale.
    frame.SetBounds({glm::vec3(1), glm::vec3(1)});
    EXPECT_EQ(frame.GetFitScale(), 0.01f);
}

TEST(UserCoordinateFrame, TakesATransformApartRelativeToTheReferenceFrame)
{
    UserCoordinateFrameTransformation frame;
    frame.SetOrigin({1, 0, 0});
    frame.SetTransform(glm::scale(glm::translate(glm::mat4(1), {3, 4, 5}), {2, 1, 1}));
    EXPECT_THAT(frame.GetPosition(), IsAt(3, 4, 5));
    EXPECT_THAT(glm::vec3(frame.GetLocalTransform()[3]), IsAt(2, 4, 5));
    // The mean of the three axes: (2 + 1 + 1) / 3.
    EXPECT_FLOAT_EQ(frame.GetScale(), 4.0f / 3);
}
