#pragma once

#include "foundation/voxels/raster.h"
#include "projectfileio/geometry.h"

namespace ProjectIO
{
/// The seven integers that say what the blocks of a file are, laid out as on disk.
struct MainHeader
{
    glm::ivec3 blockSize{0};
    int32_t frameCount = 0;
    int32_t pyramidHeight = 0;
    Channels channels{};
    DataType dataType{};

    /// A project that has no geometry yet.
    bool IsFresh() const { return *this == MainHeader{}; }
    /// Whether a block fits a record, and every node of every frame an index.
    bool IsValid() const;

    Raster::DataType GetRasterType() const { return DataTypeAndChannelToRasterType(dataType, channels); }
    size_t GetBlockBytes() const { return Raster::GetDataSize(GetRasterType(), blockSize); }
    /// Whether the raster has the type and size of a block.
    bool Describes(const Raster& block) const;

    bool operator==(const MainHeader&) const = default;
};

static_assert(sizeof(MainHeader) == 7 * sizeof(int32_t));
} // namespace ProjectIO
