/*
 * Finds the part of the data box that a moved mesh covers and the matrix from voxel indices back
 * into the mesh.
 */
#include "toolchain/tools/meshselector/rules/maskregion.h"

#include <glm/gtc/matrix_transform.hpp>

MeshMaskRegion ComputeMeshMaskRegion(const MeshBox& meshBox, const glm::mat4& modelToData, const MeshBox& dataBounds,
                                     const glm::ivec3& voxels)
{
    MeshBox moved;
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 choose min or max on x, y and z: corner 5 is (max, min, max). A rotation
        // can make any corner the outermost, so all eight are moved.
        const glm::vec3 pick(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
        moved.Grow(glm::vec3(modelToData * glm::vec4(glm::mix(meshBox.min, meshBox.max, pick), 1)));
    }

    MeshMaskRegion result;
    // A box wholly outside the data collapses onto its border.
    result.region = {glm::clamp(moved.min, dataBounds.min, dataBounds.max),
                     glm::clamp(moved.max, dataBounds.min, dataBounds.max)};
    // Voxel counts below 1 are taken as 1, which avoids dividing by zero.
    const glm::vec3 step = (dataBounds.max - dataBounds.min) / glm::vec3(glm::max(voxels, glm::ivec3(1)));
    result.gridToModel =
        glm::inverse(modelToData) * glm::translate(glm::mat4(1), dataBounds.min) * glm::scale(glm::mat4(1), step);
    return result;
}
