#pragma once

#include "foundation/voxels/octree/occupancy.h"
#include "foundation/voxels/raycasting/volumetexture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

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

    /// Null unless the node is resident.
    Block* Find(int id);
    bool IsCurrent(int id, int frame);
    int64_t GetCount() const { return m_count; }

    /// The node's texture, resident or not. It stays at this address until `Reset`.
    VolumeTexture& TextureOf(int id) { return m_blocks[id].voxels; }

    void Upload(int id, int frame, const Raster& voxels);
    /// Makes it the most recently used, if it is resident.
    void Touch(int id);

    void Evict(int id);
    void EvictIf(const std::function<bool(int id)>& unwanted);
    /// Evicts the least recently used, and tells which. The root stays: it is what fills every gap.
    std::vector<int> EvictDownTo(int64_t count);
    void Reset() { *this = {}; }

private:
    std::unordered_map<int, Block> m_blocks;
    int64_t m_count = 0;
    uint64_t m_useCounter = 0;
};
