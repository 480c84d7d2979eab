#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"

#include <array>

/// The geometry of meshing a volume block by block, over one level of its octree. Boxes are in fractions of the
/// volume, 0 to 1 on each axis.
///
/// Octree nodes are numbered linearly: the root is 0 and the children of node n are 8n + 1 to 8n + 8, child k taking
/// the upper half in x when bit 0 of k is set, in y for bit 1 and in z for bit 2.
namespace MarchingCubes
{
/// The upper neighbours that a block takes its one-voxel border from.
enum Direction : int
{
    PlusX,
    PlusY,
    PlusZ,
    PlusXY,
    PlusXZ,
    PlusYZ,
    PlusXYZ,
    DirectionCount
};

/// The child bits that a direction moves along.
constexpr std::array<int, DirectionCount> k_directionBits{1, 2, 4, 3, 5, 6, 7};

/// The first node of depth `depth` of a tree whose nodes have `branching` children.
constexpr int FirstNodeOfDepth(int depth, int branching = 8)
{
    int first = 0;
    for (int level = 0; level < depth; ++level)
        first = first * branching + 1;
    return first;
}

/// Child `k` of the box, 0 to 7; any other `k` is a programming error and leaves the box as it is.
MeshBox OctreeChildBox(const MeshBox& box, int k);
/// Boxes that only touch do not overlap.
bool BoxesOverlap(const MeshBox& a, const MeshBox& b);

/// The region within a block, in the block's own fractions.
struct RegionInBlock
{
    MeshBox box;
    /// For x, y, z: whether the region's lower face cuts the block; then the same for its upper face. All false unless
    /// the mesh is to be closed at the region's faces.
    std::array<bool, 6> cutSides{};
};

/// `blockSize` is the edge length of the block's box.
RegionInBlock RoiInBlock(const MeshBox& region, const MeshBox& block, float blockSize, bool watertight);

/// Where in a block raster padded by one voxel the border from the neighbour in `direction` goes.
struct Slab
{
    glm::ivec3 size;     ///< Of the part of the neighbour, from its voxel (0, 0, 0).
    glm::ivec3 position; ///< In the padded raster.
};

Slab NeighbourSlab(glm::ivec3 blockSize, int direction);
/// -1 for the root, for a direction out of range and beyond the volume's upper faces.
int OctreeNeighbour(int node, int direction);
} // namespace MarchingCubes
