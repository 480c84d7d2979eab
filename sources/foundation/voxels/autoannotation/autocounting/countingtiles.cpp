/*
 * Turns a box in physical coordinates into voxel tiles, and finds for a tile the tree node that
 * holds it and the part of that node's raster that covers it. `RegionInVoxels` gives the range
 * that `PlanTiles` cuts up; `FindContainingNode`, or `ToParentNode` for a coarser level, gives the
 * node that `PlaceTile` and `RasterOrigin` work from. The functions share no state, so the node
 * and its placement must be passed on together: start and scale hold only for that node's level.
 */
#include "foundation/voxels/autoannotation/autocounting/countingtiles.h"

#include <algorithm>

namespace AutoCounting
{
namespace
{
constexpr int k_maxTileVoxels = 256;
constexpr int k_tileAlignment = 4;

int RoundUpToAlignment(int voxels) { return (voxels + k_tileAlignment - 1) / k_tileAlignment * k_tileAlignment; }

bool DividesAxis(const TreeShape& tree, int axis) { return axis < 2 || tree.treeK == 8; }

bool Holds(const glm::ivec3& origin, const glm::ivec3& span, const VoxelRange& tile)
{
    return glm::all(glm::lessThanEqual(origin, tile.begin)) && glm::all(glm::lessThanEqual(tile.end, origin + span));
}

/// Where a tile that starts at `start` ends on one axis: at most 256 voxels on, and cut back by the overhang of its
/// last block when it crosses a block border.
int TileEnd(int start, int regionEnd, int block)
{
    // With blocks of 200, a start of 0 and a region of 1000, `end` is 256, one border is crossed
    // and the last block holds 56 voxels, so the tile ends at 200. Using `end - 1` keeps a tile
    // that ends exactly on a border from counting it. The result stays above `start`, so the loop
    // in `AxisTiles` advances.
    const int end = std::min(start + k_maxTileVoxels, regionEnd);
    const int bordersCrossed = (end - 1) / block - start / block;
    return end - bordersCrossed * ((end - 1) % block + 1);
}

std::vector<std::pair<int, int>> AxisTiles(int begin, int end, int block)
{
    std::vector<std::pair<int, int>> tiles;
    for (int start = begin; start < end;)
    {
        const int tileEnd = TileEnd(start, end, block);
        tiles.emplace_back(start, tileEnd);
        start = tileEnd;
    }
    return tiles;
}
} // namespace

glm::ivec3 TreeShape::NodeSpan(int level) const
{
    glm::ivec3 span = extent;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (DividesAxis(*this, axis))
            span[axis] >>= level;
    }
    return span;
}

glm::ivec3 TreeShape::LevelScale(int level) const
{
    // An extent of 1024 with blocks of 256 gives 4, 2 and 1 for levels 0 to 2. The inner limit
    // avoids a division by zero, the outer one lets `PlaceTile` divide by the scale.
    return glm::max(NodeSpan(level) / glm::max(blockSize, glm::ivec3(1)), glm::ivec3(1));
}

VoxelRange RegionInVoxels(const glm::vec3& min, const glm::vec3& max, const glm::vec3& voxelSize,
                          const glm::ivec3& extent)
{
    if (min == glm::vec3(0) && max == glm::vec3(0))
        return {glm::ivec3(0), extent};
    // Adding half the volume moves the origin from the centre to the corner: for 100 voxels of
    // size 0.5, a box from -10 to 10 becomes voxels 30 to 70.
    const glm::vec3 half = glm::vec3(extent) * voxelSize * 0.5f;
    const glm::ivec3 begin(glm::floor((half + min) / voxelSize));
    const glm::ivec3 end(glm::floor((half + max) / voxelSize));
    // A box wholly outside the volume collapses to an empty range here, for which `PlanTiles`
    // gives no tiles.
    return {glm::clamp(begin, glm::ivec3(0), extent), glm::clamp(end, glm::ivec3(0), extent)};
}

std::vector<VoxelRange> PlanTiles(const VoxelRange& region, const glm::ivec3& blockSize)
{
    if (region.IsEmpty())
        return {};
    const auto xs = AxisTiles(region.begin.x, region.end.x, blockSize.x);
    const auto ys = AxisTiles(region.begin.y, region.end.y, blockSize.y);
    const auto zs = AxisTiles(region.begin.z, region.end.z, blockSize.z);
    std::vector<VoxelRange> tiles;
    tiles.reserve(xs.size() * ys.size() * zs.size());
    for (const auto& [x0, x1] : xs)
        for (const auto& [y0, y1] : ys)
            for (const auto& [z0, z1] : zs)
                tiles.push_back({{x0, y0, z0}, {x1, y1, z1}});
    return tiles;
}

TileNode FindContainingNode(const TreeShape& tree, const VoxelRange& tile)
{
    // The descent starts at the root, which is returned untested when no child holds the tile.
    TileNode node;
    for (int level = 1; level <= tree.height; ++level)
    {
        const glm::ivec3 span = tree.NodeSpan(level);
        bool found = false;
        for (int place = 0; place < tree.treeK && !found; ++place)
        {
            // Place 5 is binary 101: the upper half in x and z, the lower in y.
            const glm::ivec3 origin = node.origin + glm::ivec3(place & 1, place >> 1 & 1, place >> 2 & 1) * span;
            if (Holds(origin, span, tile))
            {
                node = {node.id * tree.treeK + 1 + place, level, origin};
                found = true;
            }
        }
        if (!found)
            break;
    }
    return node;
}

TileNode ToParentNode(const TreeShape& tree, const TileNode& node)
{
    if (node.id == 0)
        return node;
    // Undoes one step of the descent: with K = 8, node 6 has place 5 and parent 0.
    const int place = (node.id - 1) % tree.treeK;
    const glm::ivec3 upper(place & 1, place >> 1 & 1, place >> 2 & 1);
    return {(node.id - 1) / tree.treeK, node.level - 1, node.origin - upper * tree.NodeSpan(node.level)};
}

TilePlacement PlaceTile(const TreeShape& tree, const TileNode& node, const VoxelRange& tile)
{
    const glm::ivec3 scale = tree.LevelScale(node.level);
    const glm::ivec3 start = (tile.begin - node.origin) / scale;
    // The start rounds down and the end up, so partly covered coarse voxels are kept: at scale 4,
    // voxels 10 to 25 become 2 to 7, and the size of 5 is then rounded up to 8.
    const glm::ivec3 end = (tile.end - node.origin + scale - 1) / scale;
    glm::ivec3 size;
    for (int axis = 0; axis < 3; ++axis)
        size[axis] = RoundUpToAlignment(end[axis] - start[axis]);
    return {start, size, scale};
}

glm::vec3 RasterOrigin(const TreeShape& tree, const TileNode& node, const TilePlacement& placement,
                       const glm::vec3& voxelSize)
{
    const glm::vec3 firstVoxel(node.origin + placement.start * placement.scale);
    return firstVoxel * voxelSize - glm::vec3(tree.extent) * voxelSize * 0.5f;
}
} // namespace AutoCounting
