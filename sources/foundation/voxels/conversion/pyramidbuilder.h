#pragma once

#include "foundation/voxels/conversion/blockpool.h"
#include "foundation/voxels/conversion/voxelbox.h"
#include "projectfileio/project.h"

#include <unordered_map>

class ConversionRun;

/// Writes one frame's octree, given its leaves in any order from any threads.
///
/// A finished node is written and at once reduced into its corner of the parent, while it is still in the cache; the
/// thread that delivers a parent's last child finishes the parent too. So every node is written after its children,
/// and only parents with children outstanding take memory.
class PyramidBuilder
{
public:
    /// `dataSize` is the part of the project's extent that the source fills.
    PyramidBuilder(ProjectIO::Project project, int frame, glm::ivec3 dataSize, BlockPool& pool, ConversionRun& run);

    /// The cells of a depth that hold data. The others are all padding.
    VoxelBox GetCellsWithData(int depth) const;
    /// The data's voxels in a cell, counted at that depth from the project's corner.
    VoxelBox GetDataInCell(glm::ivec3 cell, int depth) const;

    /// For each leaf with data, once. What lies beyond the data need not be initialised. Throws if a write fails.
    void AddLeaf(glm::ivec3 cell, WorkBlockPtr block);
    /// Writes the block as it is.
    void Write(const Raster& block, int node);

private:
    struct Parent
    {
        WorkBlockPtr block;
        int missingChildren = 0;
    };

    void ClearPadding(Raster& block, glm::ivec3 filled) const;
    WorkBlockPtr GetParent(glm::ivec3 cell, int depth);
    /// Whether that was the parent's last child.
    bool CountChild(int parentNode);

    ProjectIO::Project m_project;
    const ProjectIO::Geometry m_geometry;
    const int m_frame;
    const glm::ivec3 m_dataSize;
    BlockPool& m_pool;
    ConversionRun& m_run;

    std::mutex m_mutex;
    std::unordered_map<int, Parent> m_parents;
};
