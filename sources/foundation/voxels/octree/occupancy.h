#pragma once

#include "foundation/voxels/raster.h"
#include "foundation/voxels/raycasting/volumebox.h"

#include <optional>

/// Where in a block there is anything to see: for each cell of 8 x 8 x 8 voxels, the highest value that filtering can
/// give within it. It holds for every threshold, so it is made once, when the block is uploaded.
class Occupancy
{
public:
    /// The ray caster's shaders have the same number.
    static constexpr int k_cellSize = 8;

    explicit Occupancy(const Raster& block);

    /// The block's channels in 16 bits, rounded up.
    const Raster& GetCells() const { return m_cells; }

    /// Around all cells in which some channel reaches its `floor`, in fractions of the block. None if there are none.
    std::optional<VolumeBox> GetOccupiedBox(const glm::vec4& floor);

private:
    std::optional<VolumeBox> FindOccupiedBox(const glm::vec4& floor) const;

    glm::ivec3 m_blockSize;
    Raster m_cells;

    // The last answer, which holds until a slider moves.
    std::optional<glm::vec4> m_floor;
    std::optional<VolumeBox> m_box;
};
