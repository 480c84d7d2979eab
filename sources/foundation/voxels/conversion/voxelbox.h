#pragma once

#include "foundation/voxels/raster.h"

#include <glm/glm.hpp>

/// The voxels from `begin` up to, but not including, `end`.
struct VoxelBox
{
    glm::ivec3 begin{0};
    glm::ivec3 end{0};

    static VoxelBox At(glm::ivec3 position, glm::ivec3 size) { return {position, position + size}; }

    glm::ivec3 GetSize() const { return glm::max(end - begin, 0); }
    bool IsEmpty() const { return glm::any(glm::lessThanEqual(end, begin)); }
    double GetVolume() const { return static_cast<double>(GetSize().x) * GetSize().y * GetSize().z; }

    VoxelBox Intersect(const VoxelBox& other) const { return {glm::max(begin, other.begin), glm::min(end, other.end)}; }
    VoxelBox Unite(const VoxelBox& other) const { return {glm::min(begin, other.begin), glm::max(end, other.end)}; }

    /// The voxels that the box touches after an affine transformation.
    VoxelBox Transform(const glm::dmat4& matrix) const;

    /// Calls `visit` with each position, x fastest.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (int z = begin.z; z < end.z; ++z)
            for (int y = begin.y; y < end.y; ++y)
                for (int x = begin.x; x < end.x; ++x)
                    visit(glm::ivec3(x, y, z));
    }
};

/// The `box` of another grid, each voxel taken from the voxel of `source` under its centre, or zero if there is none.
/// In both grids voxel i covers [i, i + 1).
Raster SampleNearest(const Raster& source, const glm::dmat4& gridToSource, const VoxelBox& box);
