/*
 * Picks a block size and tree height for a volume, and converts between a node's index and its
 * cell and depth. GetNodeAt and LocateNode undo each other for a cell that lies within its level.
 */
#include "projectfileio/geometry.h"

#include <glm/glm.hpp>

namespace ProjectIO
{
namespace
{
constexpr int k_maxTextureSize = 2048;
constexpr double k_maxBlockBytes = 512 << 20;

/// The renderer takes a texture of this size for an empty one.
constexpr glm::ivec3 k_placeholderSize{4};
constexpr glm::ivec3 k_smallestBlockSize{8, 4, 4};

// In double, since 2048 cubed already overflows an int.
double Volume(glm::ivec3 size) { return static_cast<double>(size.x) * size.y * size.z; }

glm::ivec3 RoundUpToFour(glm::ivec3 size) { return (size + 3) / 4 * 4; }

bool FitsTexture(glm::ivec3 size, size_t bytesPerVoxel)
{
    return glm::all(glm::lessThanEqual(size, glm::ivec3(k_maxTextureSize))) &&
           Volume(RoundUpToFour(size)) * static_cast<double>(bytesPerVoxel) < k_maxBlockBytes;
}
} // namespace

Geometry ChooseGeometry(glm::ivec3 sourceSize, size_t bytesPerVoxel, uint64_t maxBlockVoxels)
{
    Geometry geometry;
    glm::ivec3 size = glm::max(sourceSize, 1);
    while (size != glm::ivec3(1) &&
           (Volume(size) > static_cast<double>(maxBlockVoxels) || !FitsTexture(size, bytesPerVoxel)))
    {
        // Halves each axis rounding up, so 5 becomes 3, 2, then 1. The leaves therefore still
        // cover the source.
        size -= size / 2;
        ++geometry.pyramidHeight;
    }

    geometry.blockSize = RoundUpToFour(size);
    if (geometry.blockSize == k_placeholderSize)
        geometry.blockSize = k_smallestBlockSize;
    return geometry;
}

int GetNodeAt(glm::ivec3 cell, int depth)
{
    int node = 0;
    for (int level = depth - 1; level >= 0; --level)
    {
        const glm::ivec3 half = (cell >> level) & 1;
        node = node * k_treeK + 1 + (half.x | half.y << 1 | half.z << 2);
    }
    return node;
}

NodeLocation LocateNode(int node)
{
    NodeLocation location;
    // Climbs to the root, so the first child number gives the lowest bit of the cell. Node 22 is
    // child 5 of node 2, itself child 1 of the root: cell (3, 0, 1) at depth 2.
    for (; node > 0; node = (node - 1) / k_treeK, ++location.depth)
    {
        const int child = (node - 1) % k_treeK;
        location.cell += glm::ivec3(child & 1, child >> 1 & 1, child >> 2) << location.depth;
    }
    return location;
}
} // namespace ProjectIO
