/*
 * Maps a frame and node to the file offset of a record through one flat table, whose slots are all
 * found and bounds-checked in `FindSlot`.
 */
#include "projectfileio/storage/index.h"

#include "projectfileio/geometry.h"
#include "zrframework/zrlog.h"

#include <bit>
#include <stdexcept>

namespace ProjectIO
{
Index::Index(int nodesPerFrame, std::vector<uint64_t> offsets)
    : m_nodesPerFrame(nodesPerFrame), m_offsets(std::move(offsets))
{
}

void Index::Resize(int treeK, int64_t frameCount, int pyramidHeight)
{
    const int64_t nodesPerFrame = GetNodeCount(pyramidHeight, treeK);
    const int64_t slots = nodesPerFrame * frameCount;
    if (slots > k_maxTableSize)
        throw std::length_error("Something went wrong, index is too big.");

    if (slots > std::ssize(m_offsets))
    {
        // 1000 slots give a table of 1024. The limit is itself a power of two, so rounding up
        // cannot pass it. Offsets already held keep their slots, and new ones start at 0,
        // unwritten.
        const unsigned long long tableSize = std::bit_ceil(static_cast<uint64_t>(slots));
        Print(LogInfo, "Creating index table sized for %llu blocks.", tableSize);
        m_offsets.resize(tableSize);
    }
    m_nodesPerFrame = static_cast<int>(nodesPerFrame);
}

uint64_t Index::GetOffset(int frame, int node) const
{
    const std::optional<size_t> slot = FindSlot(frame, node);
    return slot ? m_offsets[*slot] : 0;
}

void Index::SetOffset(int frame, int node, uint64_t offset)
{
    const std::optional<size_t> slot = FindSlot(frame, node);
    if (!slot)
        throw std::out_of_range("Out of index.");
    m_offsets[*slot] = offset;
}

std::optional<size_t> Index::FindSlot(int frame, int node) const
{
    const int64_t slot = int64_t{frame} * m_nodesPerFrame + node;
    // With 9 nodes per frame, frame 2 and node 3 give slot 21. Without the check on `node`, node 9
    // of frame 0 would alias node 0 of frame 1.
    if (frame < 0 || node < 0 || node >= m_nodesPerFrame || slot >= std::ssize(m_offsets))
        return std::nullopt;
    return slot;
}
} // namespace ProjectIO
