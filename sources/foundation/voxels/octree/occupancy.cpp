/*
 * Folds a block into the peak of each cell and channel at construction, then finds the box of
 * cells that reach a floor from those peaks alone. Rounding leans towards keeping a cell: peaks
 * round up, and floors drop by half a step. The last box is kept until the floor changes.
 */
#include "foundation/voxels/octree/occupancy.h"

#include "foundation/voxels/voxeldispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float k_highest = std::numeric_limits<uint16_t>::max();

struct Span
{
    int first;
    int end;
};

/// The voxels that a sample within a cell can touch: its own, and one more on either side.
Span VoxelsOfCell(int cell, int voxelCount)
{
    // In a row of 20 voxels, cell 0 takes voxels 0 to 8, cell 1 takes 7 to 16 and cell 2 takes 15
    // to 19.
    return {std::max(cell * Occupancy::k_cellSize - 1, 0),
            std::min((cell + 1) * Occupancy::k_cellSize + 1, voxelCount)};
}

template <class T>
uint16_t ToUnitRoundedUp(T value)
{
    const double unit = std::is_integral_v<T> ? double(value) / std::numeric_limits<T>::max() : double(value);
    // The last factor stops a product that lands a hair above a whole number from going up one too
    // many: 1 of 255 gives 257, not 258. A tiny positive value still gives 1.
    return uint16_t(std::ceil(std::min(unit, 1.0) * k_highest * (1 - 1e-12)));
}

/// Whole rows are folded into one first, which the compiler vectorises; only that row is then cut into cells.
template <class T>
void FindCellPeaks(const Raster& block, Raster& cells)
{
    using Peak = std::conditional_t<std::is_integral_v<T>, T, float>;
    const glm::ivec3 size = block.GetSize();
    const int channels = block.GetChannelCount();
    const int rowLength = size.x * channels;
    std::vector<Peak> foldedRow(rowLength);

    for (int row = 0; row < cells.GetSize().y * cells.GetSize().z; ++row)
    {
        const int cellY = row % cells.GetSize().y;
        const int cellZ = row / cells.GetSize().y;
        const Span ys = VoxelsOfCell(cellY, size.y);
        const Span zs = VoxelsOfCell(cellZ, size.z);

        Peak* __restrict folded = foldedRow.data();
        // Starting from 0 means that peaks are never negative.
        std::fill_n(folded, rowLength, Peak(0));
        for (int z = zs.first; z < zs.end; ++z)
        {
            for (int y = ys.first; y < ys.end; ++y)
            {
                const T* __restrict voxels = block.Row<T>(y, z);
                for (int i = 0; i < rowLength; ++i)
                    folded[i] = Peak(voxels[i]) > folded[i] ? Peak(voxels[i]) : folded[i];
            }
        }

        uint16_t* peaks = cells.Row<uint16_t>(cellY, cellZ);
        for (int i = 0; i < cells.GetSize().x * channels; ++i)
        {
            const Span xs = VoxelsOfCell(i / channels, size.x);
            Peak peak = 0;
            for (int x = xs.first; x < xs.end; ++x)
                peak = std::max(peak, folded[x * channels + i % channels]);
            peaks[i] = ToUnitRoundedUp(peak);
        }
    }
}
} // namespace

// The cell count rounds up, so 20 voxels take 3 cells. `m_blockSize` must stay declared before
// `m_cells`, which is built from it.
Occupancy::Occupancy(const Raster& block)
    : m_blockSize(block.GetSize()),
      m_cells(Raster::ConstructEmpty(
          ProjectIO::DataTypeAndChannelToRasterType(ProjectIO::UINT16, ProjectIO::Channels(block.GetChannelCount())),
          (m_blockSize + k_cellSize - 1) / k_cellSize))
{
    DispatchComponentType(block.GetComponentType(), [&]<class T>() { FindCellPeaks<T>(block, m_cells); });
}

std::optional<VolumeBox> Occupancy::GetOccupiedBox(const glm::vec4& floor)
{
    // On the first call `m_floor` is empty, which differs from any floor, so the box is computed
    // then.
    if (std::exchange(m_floor, floor) != floor)
        m_box = FindOccupiedBox(floor);
    return m_box;
}

std::optional<VolumeBox> Occupancy::FindOccupiedBox(const glm::vec4& floor) const
{
    const glm::ivec3 size = m_cells.GetSize();
    const int channels = m_cells.GetChannelCount();
    const glm::vec4 lowest = floor * k_highest - 0.5f;

    glm::ivec3 first = size, end(0);
    for (int row = 0; row < size.y * size.z; ++row)
    {
        const uint16_t* peaks = m_cells.Row<uint16_t>(row % size.y, row / size.y);
        for (int i = 0; i < size.x * channels; ++i)
        {
            // A peak of 0 is skipped even for a floor of 0, which would otherwise take in the
            // whole block.
            if (peaks[i] == 0 || peaks[i] < lowest[i % channels])
                continue;
            const glm::ivec3 cell(i / channels, row % size.y, row / size.y);
            first = glm::min(first, cell);
            end = glm::max(end, cell + 1);
        }
    }
    // Any cell found raises `end` to at least 1 on each axis, so 0 means none.
    if (end == glm::ivec3(0))
        return std::nullopt;
    const glm::vec3 voxels = m_blockSize;
    // The last cell can reach past the block: of 20 voxels, cells 1 and 2 span 8 / 20 = 0.4 to 24
    // / 20 = 1.2, which is cut to 1.
    return VolumeBox{glm::vec3(first * k_cellSize) / voxels, glm::min(glm::vec3(end * k_cellSize) / voxels, 1.0f)};
}
