/*
 * Checks the matrix arithmetic of a drag with numbers that can be followed by hand, without a
 * headset or a volume. A hand's pose is first expressed in the project's axes, then the motion
 * since the grab is applied to the mesh's starting pose, and last the set's transform is taken
 * off.
 */
#include "toolchain/tools/meshselector/rules/meshdrag.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace
{
void ExpectNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-5f) << column << ", " << row;
}

glm::vec3 Apply(const glm::mat4& matrix, const glm::vec3& point) { return matrix * glm::vec4(point, 1); }
} // namespace

TEST(MeshDrag, TheMeshFollowsTheHandFromWhereItWasGrabbed)
{
    const glm::mat4 grab = MeshDrag::GetProjectPose({1, 0, 0}, glm::mat3(1), glm::mat3(1));
    const glm::mat4 start = glm::translate(glm::mat4(1), {5, 0, 0});
    // The hand turns a quarter round z about itself and moves by (0, 2, 0).
    const glm::mat3 quarter = glm::mat3(glm::rotate(glm::mat4(1), glm::radians(90.0f), {0, 0, 1}));
    const glm::mat4 pose = MeshDrag::GetProjectPose({1, 2, 0}, quarter, glm::mat3(1));
    const glm::mat4 dragged = MeshDrag::Drag(pose, grab, start);

    // The mesh's origin was 4 ahead of the hand along x; it is now 4 ahead along y of the moved hand.
    const glm::vec3 origin = Apply(dragged, glm::vec3(0));
    EXPECT_NEAR(origin.x, 1, 1e-5f);
    EXPECT_NEAR(origin.y, 6, 1e-5f);
    // A hand still at its grab pose leaves the mesh where it started.
    ExpectNear(MeshDrag::Drag(grab, grab, start), start);
}

TEST(MeshDrag, AHandsRotationIsTakenIntoTheProjectsAxesAndTheSetsTransformIsTakenOff)
{
    const glm::mat3 project = glm::mat3(glm::rotate(glm::mat4(1), glm::radians(30.0f), {0, 1, 0}));
    const glm::mat4 pose = MeshDrag::GetProjectPose({0, 0, 0}, project, project);
    // The hand is turned exactly as the project is, so seen from the project it is not turned.
    ExpectNear(pose, glm::mat4(1));

    const glm::mat4 set = glm::scale(glm::translate(glm::mat4(1), {1, 2, 3}), glm::vec3(2));
    const glm::mat4 mesh = glm::rotate(glm::mat4(1), 0.3f, {1, 0, 0});
    // The set both shifts and doubles in size, so its whole inverse is needed to get the mesh's
    // own turn back.
    ExpectNear(MeshDrag::ToMeshTransform(set, set * mesh), mesh);
}
