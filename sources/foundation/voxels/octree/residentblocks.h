#pragma once

#include "foundation/voxels/octree/occupancy.h"
#include "foundation/voxels/raycasting/volumetexture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace ZR
{
class ContextWorkers;
}

/// The blocks that are on the graphics card, by node. Frame thread only.
///
/// A node keeps the block of an earlier time frame until that of the new one replaces it, so playback never shows a
/// hole.
class ResidentBlocks
{
public:
    struct Block
    {
        VolumeTexture voxels; ///< `m_frame` says of which frame.
        VolumeTexture cells;
        std::optional<Occupancy> occupancy; ///< Set while the node is resident.
        uint64_t lastUse = 0;
    };

    struct Arrival
    {
        int id;
        Raster voxels;
    };

    ResidentBlocks();
    ~ResidentBlocks();
    ResidentBlocks(const ResidentBlocks&) = delete;
    ResidentBlocks& operator=(const ResidentBlocks&) = delete;

    /// Null unless the node is resident.
    Block* Find(int id);
    bool IsCurrent(int id, int frame);
    int64_t GetCount() const { return m_count; }

    /// The node's texture, resident or not. It stays at this address until `Reset`.
    VolumeTexture& TextureOf(int id) { return m_blocks[id].voxels; }

    /// All blocks are of one size and type. Each gets a new texture, made side by side with the others.
    void Upload(std::span<const Arrival> arrivals, int frame);
    /// Makes it the most recently used, if it is resident.
    void Touch(int id);

    void Evict(int id);
    /// Tells which resident nodes it evicted.
    [[nodiscard]] std::vector<int> EvictIf(const std::function<bool(int id)>& unwanted);
    /// Evicts the least recently used, and tells which. The root stays: it is what fills every gap.
    [[nodiscard]] std::vector<int> EvictDownTo(int64_t count);
    void Reset();

private:
    struct Prepared;

    std::vector<Prepared> PrepareSideBySide(std::span<const Arrival> arrivals);
    void Install(const Arrival& arrival, Prepared prepared, int frame);

    std::unordered_map<int, Block> m_blocks;
    VolumeTexture m_zeros; ///< Shared by all empty blocks, which so cost no upload.
    int64_t m_count = 0;
    uint64_t m_useCounter = 0;
    /// Made with the first upload of several blocks, and kept for the life of the driver.
    std::unique_ptr<ZR::ContextWorkers> m_workers;
};
