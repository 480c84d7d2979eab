/*
 * Turns a mask into runs along x, with an index that gives each row its slice of them, and finds a
 * voxel's number from these. The constructor builds all the state in one scan; Find and RowWalk
 * then get a row's slice from RowRuns and search it by x.
 */
#include "foundation/voxels/imageprocessing/supervoxels/maskedvoxels.h"

#include "foundation/voxels/raster.h"

#include <glm/common.hpp>

#include <algorithm>
#include <utility>

namespace
{
/// The run that holds x or lies before it, or `first` when all lie after it.
const MaskedVoxels::Run* RunAtOrBefore(const MaskedVoxels::Run* first, const MaskedVoxels::Run* end, int x)
{
    const MaskedVoxels::Run* after =
        std::upper_bound(first, end, x, [](int at, const MaskedVoxels::Run& run) { return at < run.first.x; });
    return after == first ? first : after - 1;
}
} // namespace

MaskedVoxels::MaskedVoxels(const Raster& mask) : m_size(mask.GetSize())
{
    m_rowRuns.reserve(size_t(m_size.y) * size_t(m_size.z) + 1);
    for (int z = 0; z < m_size.z; ++z)
        for (int y = 0; y < m_size.y; ++y)
        {
            m_rowRuns.push_back(m_runs.size());
            const uint8_t* row = mask.Row<uint8_t>(y, z);
            for (int x = 0; x < m_size.x; ++x)
            {
                if (row[x] == 0)
                    continue;
                // Looks back within the row only, so a run never continues into the next row.
                if (x > 0 && row[x - 1] != 0)
                    ++m_runs.back().length;
                else
                    m_runs.push_back({{x, y, z}, 1, m_count});
                ++m_count;
            }
        }
    // One entry past the last row, so that `row + 1` ends that row's slice too.
    m_rowRuns.push_back(m_runs.size());
    for (const Run& run : m_runs)
    {
        m_boxMin = glm::min(m_boxMin, run.first);
        m_boxEnd = glm::max(m_boxEnd, run.first + glm::ivec3(run.length, 1, 1));
    }
}

std::pair<const MaskedVoxels::Run*, const MaskedVoxels::Run*> MaskedVoxels::RowRuns(int y, int z) const
{
    // An empty range lets neighbours beyond the border be looked up like others.
    if (y < 0 || y >= m_size.y || z < 0 || z >= m_size.z)
        return {nullptr, nullptr};
    const size_t row = size_t(z) * size_t(m_size.y) + size_t(y);
    return {m_runs.data() + m_rowRuns[row], m_runs.data() + m_rowRuns[row + 1]};
}

size_t MaskedVoxels::Find(glm::ivec3 p) const
{
    if (p.x < 0 || p.x >= m_size.x)
        return k_outside;
    const auto [first, end] = RowRuns(p.y, p.z);
    // In a first row 0 1 1 0 1, x = 2 gives 0 + (2 - 1) = 1, while x = 3 finds the same run,
    // already ended, and gives k_outside.
    const Run* run = RunAtOrBefore(first, end, p.x);
    return run != end && run->first.x <= p.x && p.x < run->first.x + run->length
               ? run->number + size_t(p.x - run->first.x)
               : k_outside;
}

MaskedVoxels::RowWalk::RowWalk(const MaskedVoxels& voxels, int y, int z, int x)
{
    const auto [first, end] = voxels.RowRuns(y, z);
    m_run = RunAtOrBefore(first, end, x);
    m_end = end;
}
