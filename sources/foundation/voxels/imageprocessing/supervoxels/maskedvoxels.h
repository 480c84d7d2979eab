#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

class Raster;

/// The non-zero voxels of an 8-bit mask, numbered in scan order (x fastest, then y, then z) and held as runs along x,
/// so that values for them alone can be kept by their number and passes over them skip the rest of the volume. A value;
/// any thread.
class MaskedVoxels
{
public:
    static constexpr size_t k_outside = std::numeric_limits<size_t>::max();

    /// Consecutive masked voxels of a row.
    struct Run
    {
        glm::ivec3 first{0};
        int length = 0;
        /// The number of the first voxel.
        size_t number = 0;
    };

    /// The face neighbours of a voxel, in this order.
    enum Neighbour
    {
        Left,
        Right,
        Below,
        Above,
        Behind,
        InFront,
        NeighbourCount
    };
    /// The numbers of a voxel's face neighbours, k_outside for those outside the mask.
    using Neighbours = std::array<size_t, NeighbourCount>;

    /// The non-zero voxels of a single-channel 8-bit raster.
    explicit MaskedVoxels(const Raster& mask);

    size_t Count() const { return m_count; }
    glm::ivec3 GetSize() const { return m_size; }
    /// The box of the masked voxels, from `BoxMin` up to but not including `BoxEnd`; empty when none are.
    glm::ivec3 BoxMin() const { return m_boxMin; }
    glm::ivec3 BoxEnd() const { return m_boxEnd; }
    const std::vector<Run>& Runs() const { return m_runs; }

    /// The number of the masked voxel at p, or k_outside.
    size_t Find(glm::ivec3 p) const;

    /// Calls `visit` with the number and the position of each masked voxel, in scan order.
    template <class Visit>
    void ForEachInside(Visit&& visit) const
    {
        for (const Run& run : m_runs)
            for (int x = 0; x < run.length; ++x)
                visit(run.number + size_t(x), glm::ivec3(run.first.x + x, run.first.y, run.first.z));
    }

    /// Calls `visit` with the number of each masked voxel, in scan order, and the numbers of its face neighbours.
    template <class Visit>
    void ForEachInsideWithNeighbours(Visit&& visit) const
    {
        for (const Run& run : m_runs)
        {
            const glm::ivec3 p = run.first;
            RowWalk below(*this, p.y - 1, p.z, p.x), above(*this, p.y + 1, p.z, p.x);
            RowWalk behind(*this, p.y, p.z - 1, p.x), inFront(*this, p.y, p.z + 1, p.x);
            for (int x = 0; x < run.length; ++x)
            {
                const size_t n = run.number + size_t(x);
                const Neighbours neighbours{x > 0 ? n - 1 : k_outside, x + 1 < run.length ? n + 1 : k_outside,
                                            below.At(p.x + x),         above.At(p.x + x),
                                            behind.At(p.x + x),        inFront.At(p.x + x)};
                visit(n, neighbours);
            }
        }
    }

private:
    /// The masked voxels of a row, found along increasing x.
    class RowWalk
    {
    public:
        /// From the run that holds x or lies before it.
        RowWalk(const MaskedVoxels& voxels, int y, int z, int x);

        /// The number of the masked voxel at x, or k_outside; x may not decrease from one call to the next.
        size_t At(int x)
        {
            while (m_run != m_end && m_run->first.x + m_run->length <= x)
                ++m_run;
            return m_run != m_end && m_run->first.x <= x ? m_run->number + size_t(x - m_run->first.x) : k_outside;
        }

    private:
        const Run* m_run = nullptr;
        const Run* m_end = nullptr;
    };

    /// The runs of row (y, z), or none outside the raster.
    std::pair<const Run*, const Run*> RowRuns(int y, int z) const;

    glm::ivec3 m_size{0};
    glm::ivec3 m_boxMin{std::numeric_limits<int>::max()};
    glm::ivec3 m_boxEnd{std::numeric_limits<int>::min()};
    size_t m_count = 0;
    std::vector<Run> m_runs;
    /// The runs of row (y, z) are those from m_rowRuns[y + z * size.y] up to m_rowRuns[y + z * size.y + 1].
    std::vector<size_t> m_rowRuns;
};
