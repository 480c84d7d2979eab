/*
 * Presents an Imaris file as a tree of equal blocks, although the file's own resolution levels
 * need not match that tree. Open lists the levels with their scales and chooses the geometry.
 * ReadBlock then takes the coarsest level that is still fine enough for the node, copies from it
 * where the scales agree, and otherwise averages it down slab by slab. Failures are thrown, for
 * the base class to report as a failed opening or a damaged block.
 */
#include "projectfileio/kinds/imarisproject.h"

#include "foundation/voxels/voxeldispatch.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <stdexcept>

namespace ProjectIO
{
namespace
{
constexpr size_t k_slabBytes = 64 << 20;

/// Averages a box of voxels down by a factor on each axis as its planes arrive. Cells at the upper ends may be partial.
class BoxAverager
{
public:
    BoxAverager(Raster& target, glm::ivec3 boxSize, glm::ivec3 factor)
        : m_target(target),
          m_boxSize(boxSize),
          m_factor(factor),
          m_cells((boxSize + factor - 1) / factor),
          m_channels(target.GetChannelCount()),
          m_sums(size_t{1} * m_cells.x * m_cells.y * m_channels)
    {
    }

    void AddPlanes(const Raster& slab)
    {
        DispatchComponentType(slab.GetComponentType(), [&]<class T>() {
            for (int z = 0; z < slab.GetSize().z; ++z)
            {
                Accumulate<T>(slab, z);
                // A layer of cells ends when it is full or the box is. With 5 planes and a factor
                // of 2, layers 0, 1 and 2 are written after planes 2, 4 and 5.
                if (++m_planes % m_factor.z == 0 || m_planes == m_boxSize.z)
                    Emit<T>((m_planes - 1) / m_factor.z);
            }
        });
    }

private:
    double* SumsOfRow(int y) { return &m_sums[size_t{1} * y * m_cells.x * m_channels]; }

    template <class T>
    void Accumulate(const Raster& slab, int z)
    {
        for (int y = 0; y < m_boxSize.y; ++y)
        {
            const T* source = slab.Row<T>(y, z);
            double* sums = SumsOfRow(y / m_factor.y);
            for (int x = 0; x < m_boxSize.x; ++x)
                for (int channel = 0; channel < m_channels; ++channel)
                    sums[x / m_factor.x * m_channels + channel] += *source++;
        }
    }

    template <class T>
    void Emit(int z)
    {
        for (int y = 0; y < m_cells.y; ++y)
        {
            const double* sums = SumsOfRow(y);
            T* target = m_target.Row<T>(y, z);
            for (int x = 0; x < m_cells.x; ++x)
            {
                // The voxels that went into this cell, which are fewer at the upper ends. With a
                // box of 5 and a factor of 2, cell 2 spans min(2, 5 - 4) = 1.
                const glm::dvec3 cell = glm::min(m_factor, m_boxSize - glm::ivec3(x, y, z) * m_factor);
                for (int channel = 0; channel < m_channels; ++channel)
                {
                    const double mean = *sums++ / (cell.x * cell.y * cell.z);
                    // The cast drops the fraction, so adding a half rounds a mean that is not
                    // negative to the nearest integer.
                    if constexpr (std::is_integral_v<T>)
                        *target++ = static_cast<T>(mean + 0.5);
                    else
                        *target++ = T(static_cast<float>(mean));
                }
            }
        }
        std::ranges::fill(m_sums, 0.0);
    }

    Raster& m_target;
    glm::ivec3 m_boxSize;
    glm::ivec3 m_factor;
    glm::ivec3 m_cells;
    int m_channels;
    std::vector<double> m_sums;
    // Counted across calls, so a slab may end in the middle of a cell.
    int m_planes = 0;
};

/// The power of two between two sizes of an axis, whichever way the writer rounded.
int ReductionBetween(int finer, int coarser)
{
    // From 101, a coarser size of 50 or 51 gives 2, and 25 or 26 gives 4. ListLevels has already
    // turned away coarser sizes below 1.
    int reduction = finer > coarser ? 2 : 1;
    while (finer / reduction > coarser)
        reduction *= 2;
    return reduction;
}
} // namespace

bool ImarisProject::Open(const fs::path& path, uint64_t maxBlockVoxels)
{
    return TryToOpen(path, [&] {
        m_reader.OpenFile(path.string());
        if (m_reader.GetResolutionLayersCount() == 0)
            throw std::runtime_error("It is not an Imaris file that can be read.");
        ListLevels();

        const size_t bytesPerVoxel = Raster::GetBytesPerVoxel(m_reader.GetRasterType());
        const Geometry geometry = ChooseGeometry(m_reader.GetSize(), bytesPerVoxel, maxBlockVoxels);
        Adopt({geometry.blockSize, m_reader.GetFrameCount(), geometry.pyramidHeight, m_reader.GetChannelsCount(),
               m_reader.GetDataType()},
              m_reader.GetVoxelDimensions(), m_reader.GetVoxelUnit());
    });
}

// Stops at the first level that is empty or larger than the one before, and keeps those already
// listed. Scales never fall from one level to the next, which the search in ReadBlock relies on.
void ImarisProject::ListLevels()
{
    m_levels = {{0, m_reader.GetSize(), glm::ivec3(1)}};
    for (int number = 1; number < m_reader.GetResolutionLayersCount(); ++number)
    {
        const Level& finer = m_levels.back();
        Level level{number, m_reader.GetLevelSize(number), finer.scale};
        for (int axis = 0; axis < 3; ++axis)
        {
            if (level.size[axis] < 1 || level.size[axis] > finer.size[axis])
                return;
            level.scale[axis] *= ReductionBetween(finer.size[axis], level.size[axis]);
        }
        // Comes after the last use of finer, a reference into this vector that growth can
        // invalidate.
        m_levels.push_back(level);
    }
}

Raster ImarisProject::Read(const Level& level, int frame, glm::ivec3 offset, glm::ivec3 size)
{
    const Raster box = m_reader.ReadBlock(offset, size, frame, level.number);
    if (!box.Valid())
        throw std::runtime_error("The Imaris file can not be read there.");
    return box;
}

Raster ImarisProject::ReadBlock(BlockKey key)
{
    const MainHeader header = GetHeader();
    const NodeLocation location = LocateNode(key.node);
    const glm::ivec3 scale(1 << (header.pyramidHeight - location.depth));
    // Level 0 has scale 1 and suits every node of the tree, so the search finds one. For a scale
    // of 4, a level scaled (4, 4, 2) qualifies and leaves a factor of (1, 1, 2).
    const Level& level = *std::ranges::find_if(m_levels | std::views::reverse, [&](const Level& candidate) {
        return glm::all(glm::lessThanEqual(candidate.scale, scale));
    });

    const glm::ivec3 factor = scale / level.scale;
    const glm::ivec3 offset = location.cell * header.blockSize * factor;
    const glm::ivec3 size = glm::min(header.blockSize * factor, level.size - offset);
    Raster block = Raster::ConstructEmpty(header.GetRasterType(), header.blockSize);
    // A node can lie wholly in the padding beyond the source, where there is nothing to read.
    if (glm::any(glm::lessThan(size, glm::ivec3(1))))
        return block;
    if (factor == glm::ivec3(1))
    {
        block.Place(Read(level, key.frame, offset, size), glm::ivec3(0));
        return block;
    }

    const size_t planeBytes = Raster::GetDataSize(header.GetRasterType(), {size.x, size.y, 1});
    // A 4096 x 4096 plane of one 16-bit channel takes 32 MiB, so two make a slab. A plane above 64
    // MiB is still read whole, one at a time.
    const int planesPerSlab = static_cast<int>(std::max<size_t>(k_slabBytes / planeBytes, 1));
    BoxAverager averager(block, size, factor);
    for (int z = 0; z < size.z; z += planesPerSlab)
    {
        const glm::ivec3 slabSize(size.x, size.y, std::min(planesPerSlab, size.z - z));
        averager.AddPlanes(Read(level, key.frame, offset + glm::ivec3(0, 0, z), slabSize));
    }
    return block;
}
} // namespace ProjectIO
