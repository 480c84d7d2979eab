#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"

/// Where a mesh is turned into a mask: the part of the data box that its box covers, and the matrix from the voxels of
/// the mask, which spans the whole volume, into the mesh's own coordinates.
struct MeshMaskRegion
{
    MeshBox region;
    glm::mat4 gridToModel{1};
};

/// `modelToData` takes the mesh's coordinates into the project's: the mesh set's transform, the mesh's own and the
/// set's base matrix. The grid has the volume's voxel counts across the data box.
MeshMaskRegion ComputeMeshMaskRegion(const MeshBox& meshBox, const glm::mat4& modelToData, const MeshBox& dataBounds,
                                     const glm::ivec3& voxels);
