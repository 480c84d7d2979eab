#pragma once

#include "foundation/voxels/raster.h"

#include <glm/vec4.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace ProjectIO
{
class Project;
struct Geometry;
} // namespace ProjectIO

/// Voxels with their place in a volume.
struct Block
{
    Raster raster;
    glm::ivec3 offset{0};
};

/// Orders positions by x, then y, then z.
struct comparator
{
    bool operator()(const glm::ivec3& a, const glm::ivec3& b) const
    {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    }
};

/// The first voxel of a block, in voxels of its depth. `path` is the node less the first node of that depth.
glm::vec3 GetBlockOffset(ProjectIO::Project project, int frame, int depth, int path);

/// Any box of a frame, assembled from the blocks it touches; what lies outside the project is zero. Depth 0 is the
/// root and the pyramid height full resolution; offset and size are voxels of that depth from the corner, truncated.
/// Waits for the disk. Where a block is damaged a synchronous read gives an invalid raster, the other kind zeros.
/// A frame or depth that the project does not have gives an invalid raster and an error in the log.
Raster GetCustomBlock(ProjectIO::Project project, int frame, int depth, const glm::vec3& offset, const glm::vec3& size,
                      bool synchronous = false);

#ifndef SWIG
/// Why the project has no box of that frame and depth, or nothing if it has.
std::optional<std::string> FindBoxRefusal(const ProjectIO::Project& project, int frame, int depth);

/// The same from any source of blocks. Where that gives an invalid raster, the box is zero.
Raster AssembleBlocks(const ProjectIO::Geometry& geometry, Raster::DataType type, int depth, const glm::vec3& offset,
                      const glm::vec3& size, const std::function<Raster(int node)>& getBlock);
#endif

/// The largest byte in the half-open box, whose x counts bytes; 0 for an empty box.
uint8_t GetMaxValue(Raster& raster, const glm::ivec3& from, const glm::ivec3& to);

/// Enters the leaves below `node` under their origins, in a tree of `nodeCount` nodes that spans `size` on each axis.
void FillTable(int treeOrder, std::map<glm::ivec3, int, comparator>& table, int node, int depth, glm::ivec3 origin,
               int nodeCount, int size);

/// Enters `node` and all below it, each with its cell and depth, in a tree of `nodeCount` nodes.
void FillTable(int treeOrder, std::map<int, glm::ivec4>& table, int node, int depth, glm::ivec3 coordinate,
               int nodeCount);
