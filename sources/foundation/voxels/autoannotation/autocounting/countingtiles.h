#pragma once

#include <glm/glm.hpp>

#include <vector>

/// The geometry of an automatic count: how the region is cut into tiles, and where in the block tree each tile's
/// voxels lie. Everything is in integer voxels of the finest level, so tiles on block borders find their own node.
namespace AutoCounting
{
/// A half-open box of voxels.
struct VoxelRange
{
    glm::ivec3 begin{0};
    glm::ivec3 end{0};

    bool IsEmpty() const { return glm::any(glm::lessThanEqual(end, begin)); }
    bool operator==(const VoxelRange&) const = default;
};

/// A project's block tree. Node n has the children nK + 1 to nK + K; bits 0, 1 and 2 of a child's place choose the
/// upper half in x, y and z. A tree of K = 4 does not divide z.
struct TreeShape
{
    glm::ivec3 extent{0};
    glm::ivec3 blockSize{0};
    int height = 0;
    int treeK = 8;

    /// The finest voxels of one voxel of a node at that level.
    glm::ivec3 LevelScale(int level) const;
    /// The finest voxels that a node of that level spans.
    glm::ivec3 NodeSpan(int level) const;
};

/// A node of the tree, with its first voxel.
struct TileNode
{
    int id = 0;
    int level = 0;
    glm::ivec3 origin{0};

    bool operator==(const TileNode&) const = default;
};

/// A tile's voxels in its node's raster, in voxels of the node's level.
struct TilePlacement
{
    glm::ivec3 start{0};
    /// A multiple of 4 on each axis; it may reach up to 3 voxels past the tile and the node.
    glm::ivec3 size{0};
    glm::ivec3 scale{1};
};

/// The voxels of the box in centred physical coordinates, clipped to the volume. A box of all zeros is the whole
/// volume.
VoxelRange RegionInVoxels(const glm::vec3& min, const glm::vec3& max, const glm::vec3& voxelSize,
                          const glm::ivec3& extent);

/// Tiles of at most 256 voxels on each axis, x outermost and z innermost. A tile that crosses block borders is cut
/// back by the overhang of its last block, so that most tiles lie in one block.
std::vector<VoxelRange> PlanTiles(const VoxelRange& region, const glm::ivec3& blockSize);

/// The finest node that holds the whole tile.
TileNode FindContainingNode(const TreeShape& tree, const VoxelRange& tile);
/// The root is its own parent.
TileNode ToParentNode(const TreeShape& tree, const TileNode& node);
TilePlacement PlaceTile(const TreeShape& tree, const TileNode& node, const VoxelRange& tile);

/// The centred physical position of the first corner of the placed tile's raster.
glm::vec3 RasterOrigin(const TreeShape& tree, const TileNode& node, const TilePlacement& placement,
                       const glm::vec3& voxelSize);
} // namespace AutoCounting
