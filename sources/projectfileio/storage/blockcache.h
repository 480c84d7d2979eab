#pragma once

#include "foundation/voxels/raster.h"

#include <compare>
#include <list>
#include <map>
#include <mutex>
#include <set>

namespace ProjectIO
{
struct BlockKey
{
    int frame;
    int node;

    auto operator<=>(const BlockKey&) const = default;
};

/// Decoded blocks, least recently used first out, and the reads that are under way. Thread-safe.
class BlockCache
{
public:
    /// Tells a block read before a change from one read after it.
    using Ticket = uint64_t;

    /// The block, or an invalid raster if it is not held.
    Raster Find(BlockKey key);

    /// Whether the caller is to read the block: it is wanted now or was before, and nobody is reading it.
    bool BeginLoad(BlockKey key, bool wanted);
    void EndLoad(BlockKey key);

    /// Take one before reading a block that is to be inserted.
    Ticket GetTicket() const;
    /// Does nothing if the block has been invalidated since the ticket was taken. `charge` is released on eviction.
    void Insert(BlockKey key, const Raster& block, Ticket ticket, const MemoryReservation& charge = {});

    /// Remembers that the block could not be read, until it is invalidated.
    void MarkDamaged(BlockKey key);
    bool IsDamaged(BlockKey key) const;
    bool HasDamaged() const;

    void Invalidate(BlockKey key);
    void InvalidateAll();

    void EvictOldest();
    /// Spares the newest block, so that even the smallest cache hands over what was asked for.
    void EvictDownTo(size_t bytes);
    size_t GetSize() const;

private:
    struct Entry
    {
        BlockKey key;
        Raster block;
        MemoryReservation charge;
    };

    void Erase(BlockKey key);

    mutable std::mutex m_mutex;
    /// Newest first.
    std::list<Entry> m_entries;
    std::map<BlockKey, std::list<Entry>::iterator> m_byKey;
    size_t m_bytes = 0;

    std::set<BlockKey> m_wanted;
    std::set<BlockKey> m_loading;
    std::set<BlockKey> m_damaged;

    Ticket m_clock = 0;
    Ticket m_allInvalidatedAt = 0;
    std::map<BlockKey, Ticket> m_invalidatedAt;
};
} // namespace ProjectIO
