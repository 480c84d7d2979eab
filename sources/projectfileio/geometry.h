#pragma once

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>

namespace ProjectIO
{
/// Children per node. The root is node 0, and child i of node n is 8n + 1 + i, where bits 0, 1 and 2 of i choose the
/// upper half in x, y and z.
constexpr int k_treeK = 8;

/// The tallest tree whose nodes an index can hold.
constexpr int k_maxPyramidHeight = 9;

/// How a volume is cut up: every node holds one block of `blockSize`, and the leaves lie `pyramidHeight` levels below
/// the root.
struct Geometry
{
    glm::ivec3 blockSize{0};
    int pyramidHeight = 0;

    /// In full-resolution voxels: the source's size and the zeros that pad its upper ends.
    glm::ivec3 GetExtent() const { return blockSize << pyramidHeight; }

    bool operator==(const Geometry&) const = default;
};

/// The lowest tree whose blocks hold about `maxBlockVoxels` or fewer and fit a 3-D texture. Axes are multiples of 4.
Geometry ChooseGeometry(glm::ivec3 sourceSize, size_t bytesPerVoxel, uint64_t maxBlockVoxels);

/// A node's place among the 2^depth blocks per axis of its level.
struct NodeLocation
{
    glm::ivec3 cell{0};
    int depth = 0;
};

constexpr int64_t GetFirstNodeAtDepth(int depth, int treeK = k_treeK)
{
    int64_t first = 0;
    for (int level = 0; level < depth; ++level)
        first = first * treeK + 1;
    return first;
}

constexpr int64_t GetNodeCount(int pyramidHeight, int treeK = k_treeK)
{
    return GetFirstNodeAtDepth(pyramidHeight + 1, treeK);
}

int GetNodeAt(glm::ivec3 cell, int depth);
NodeLocation LocateNode(int node);
} // namespace ProjectIO
