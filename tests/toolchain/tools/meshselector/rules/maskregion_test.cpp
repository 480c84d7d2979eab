#include "toolchain/tools/meshselector/rules/maskregion.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace
{
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "axis " << i;
}

const MeshBox k_data{glm::vec3(0), glm::vec3(10)};
} // namespace

TEST(MeshMaskRegion, TheRegionIsTheMovedBoxWithinTheDataAndTheGridSpansTheData)
{
    // Turned a quarter round z and shifted, the box (1..3, 1..2, 1..5) covers (6..7, 1..3, 1..5) of the data.
    const glm::mat4 move = glm::rotate(glm::translate(glm::mat4(1), {8, 0, 0}), glm::radians(90.0f), {0, 0, 1});
    const MeshMaskRegion mask = ComputeMeshMaskRegion({{1, 1, 1}, {3, 2, 5}}, move, k_data, {10, 20, 40});
    ExpectNear(mask.region.min, {6, 1, 1});
    ExpectNear(mask.region.max, {7, 3, 5});
    // The mask's voxels are the volume's: the grid's corners land on the data's, one voxel a step, in the mesh's own
    // coordinates.
    ExpectNear(glm::vec3(move * mask.gridToModel * glm::vec4(0, 0, 0, 1)), {0, 0, 0});
    ExpectNear(glm::vec3(move * mask.gridToModel * glm::vec4(10, 20, 40, 1)), {10, 10, 10});
    ExpectNear(glm::vec3(mask.gridToModel * glm::vec4(1, 0, 0, 1)), {0, 7, 0});
}

TEST(MeshMaskRegion, APartOutsideTheDataIsCutAway)
{
    const glm::mat4 shift = glm::translate(glm::mat4(1), {5, -5, 0});
    const MeshMaskRegion mask = ComputeMeshMaskRegion({{0, 0, 0}, {8, 8, 8}}, shift, k_data, {5, 5, 5});
    ExpectNear(mask.region.min, {5, 0, 0});
    ExpectNear(mask.region.max, {10, 3, 8});
    ExpectNear(glm::vec3(mask.gridToModel * glm::vec4(5, 5, 5, 1)), {5, 15, 10});
}
