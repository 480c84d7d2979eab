#pragma once

#include "projectfileio/project.h"

#include <optional>
#include <string>

struct MaskBlock
{
    Raster raster;
    /// The block's first voxel, in voxels of its depth.
    glm::vec3 offset{0.0f};
};

/// Reads a project's mask octree on the grid of its volume. Every raster is R16; where nothing is painted it holds
/// zeros, and a damaged record makes it invalid. After `Init`, any thread may read.
class MaskOctreeReader
{
public:
    MaskOctreeReader() = default;
    virtual ~MaskOctreeReader() = default;

    /// Everything is taken from the project; the other arguments are ignored.
    void Init(ProjectIO::Project project, int, int, glm::ivec3, int, int);

    /// The block as stored, whose axes are multiples of 4.
    virtual Raster GetBlock(int frame, int node, MemoryReservation reservation);

    /// The block of `depth` that holds a voxel of that depth; an invalid raster outside the volume.
    MaskBlock GetBlockByPoint(int frame, int depth, const glm::vec3& position);

    /// As the free functions of the same names do for the volume: a box of a frame or depth that the project does not
    /// have is an invalid raster and an error in the log.
    glm::vec3 GetBlockOffset(int frame, int depth, int blockPath);
    Raster GetCustomBlock(int frame, int depth, const glm::vec3& position, const glm::vec3& size);

#ifndef SWIG
    explicit MaskOctreeReader(ProjectIO::Project project) : m_project(std::move(project)) {}

    /// Why the mask has no box of that frame and depth, or nothing if it has.
    std::optional<std::string> FindBoxRefusal(int frame, int depth) const;

    /// The block at the size of the volume's blocks, so that the two match voxel for voxel.
    Raster GetAlignedBlock(int frame, int node);
#endif

private:
    ProjectIO::Project m_project;
};
