#pragma once

#include <glm/glm.hpp>

#include <atomic>
#include <cstdint>
#include <vector>

class Raster;

/// What the climbs of one count share: the voxel size, the counting kernel and the progress of the point filtering.
///
/// A climber starts on a grid over a tile's distance field and moves, step by step, to the centre of the brightest
/// voxels around it, until it stops moving; the climbers of one object gather on its brightest point. Any thread may
/// climb at once; the progress is read while a filter runs.
class Climber
{
public:
    /// `kernelSize` is in finest voxels, at least 1 on each axis.
    Climber(const glm::vec3& voxelSize, const glm::vec3& kernelSize);

    /// The distance between start points, in voxels of a level whose voxels span `levelScale` finest voxels.
    glm::ivec3 GetSpacing(const glm::vec3& levelScale) const;

    /// The end points that reach a value above 127 on an 8-bit raster, in centred physical coordinates. `origin` is the
    /// position of the raster's first corner.
    std::vector<glm::vec3> ClimbOnCPU(const Raster& raster, const glm::vec3& origin, const glm::vec3& levelScale) const;

    /// The centre of a raster's voxel, as the climbs report it.
    glm::vec3 ToPhysical(const glm::ivec3& voxel, const glm::vec3& origin, const glm::vec3& levelScale) const;

    /// One point per object: merges equal end points, links those whose kernel spheres overlap by more than a tenth,
    /// and returns the count-weighted centre of each best-supported position and those it absorbs.
    std::vector<glm::vec3> FilterPoints(const std::vector<glm::vec3>& points);

    /// Grows by 0.8 with each `FilterPoints`.
    float GetProgress() const;

    const glm::vec3& GetVoxelSize() const { return m_voxelSize; }

private:
    void StartPhase(uint64_t total);
    void Step() { ++m_done; }

    glm::vec3 m_voxelSize;
    glm::vec3 m_kernelSize;
    std::atomic<float> m_progressBase = 0;
    std::atomic<uint64_t> m_done = 0;
    std::atomic<uint64_t> m_total = 1;
};
