#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ProjectIO
{
/// Where the record of each block lies in its file. A slot is frame × nodes per frame + node; 0 means unwritten.
class Index
{
public:
    static constexpr int64_t k_maxTableSize = 1 << 29;

    Index() = default;
    Index(int nodesPerFrame, std::vector<uint64_t> offsets);

    /// Grows the table to the power of two that holds the frames; it never shrinks. Throws `std::length_error`,
    /// changing nothing, beyond `k_maxTableSize`.
    void Resize(int treeK, int64_t frameCount, int pyramidHeight);

    /// 0 also for a block outside the table.
    uint64_t GetOffset(int frame, int node) const;
    /// Throws `std::out_of_range` for a block outside the table.
    void SetOffset(int frame, int node, uint64_t offset);

    int GetNodesPerFrame() const { return m_nodesPerFrame; }
    std::span<const uint64_t> GetOffsets() const { return m_offsets; }

private:
    std::optional<size_t> FindSlot(int frame, int node) const;

    int m_nodesPerFrame = 0;
    std::vector<uint64_t> m_offsets;
};
} // namespace ProjectIO
