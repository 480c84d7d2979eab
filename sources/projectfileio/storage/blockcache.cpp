/*
 * Keeps decoded blocks in a list ordered by use, with a map from each key to its list entry. A
 * reader asks BeginLoad, takes a ticket, reads without holding the lock, calls Insert and then
 * EndLoad, which is due after a failed read too, or the key stays taken. Invalidations advance the
 * clock that tickets are copied from. Public methods lock the mutex, which is not recursive, so
 * the private Erase expects it to be held.
 */
#include "projectfileio/storage/blockcache.h"

namespace ProjectIO
{
Raster BlockCache::Find(BlockKey key)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return {};
    // Splicing moves the entry to the front without invalidating the iterator that the map holds.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->block;
}

bool BlockCache::BeginLoad(BlockKey key, bool wanted)
{
    const std::lock_guard lock(m_mutex);
    if (wanted)
        m_wanted.insert(key);
    // The insertion must stay last: it claims the read, and its result is false if another caller
    // has already claimed it.
    return m_wanted.contains(key) && !m_byKey.contains(key) && m_loading.insert(key).second;
}

void BlockCache::EndLoad(BlockKey key)
{
    const std::lock_guard lock(m_mutex);
    m_loading.erase(key);
}

BlockCache::Ticket BlockCache::GetTicket() const
{
    const std::lock_guard lock(m_mutex);
    return m_clock;
}

void BlockCache::Insert(BlockKey key, const Raster& block, Ticket ticket, const MemoryReservation& charge)
{
    const std::lock_guard lock(m_mutex);
    const auto invalidated = m_invalidatedAt.find(key);
    // With a ticket of 4, an invalidation that moves the clock to 5 makes the block stale, while a
    // ticket taken afterwards is 5 and passes. A mark of the block's own is newer than the one for
    // all, because InvalidateAll clears those marks.
    if (ticket < (invalidated == m_invalidatedAt.end() ? m_allInvalidatedAt : invalidated->second))
        return;

    // Without this, a block inserted twice would be counted twice in m_bytes and leave an entry
    // that the map does not know.
    Erase(key);
    m_entries.push_front({key, block, charge});
    m_byKey[key] = m_entries.begin();
    m_bytes += block.GetDataSize();
}

void BlockCache::MarkDamaged(BlockKey key)
{
    const std::lock_guard lock(m_mutex);
    m_damaged.insert(key);
}

bool BlockCache::IsDamaged(BlockKey key) const
{
    const std::lock_guard lock(m_mutex);
    return m_damaged.contains(key);
}

bool BlockCache::HasDamaged() const
{
    const std::lock_guard lock(m_mutex);
    return !m_damaged.empty();
}

void BlockCache::Invalidate(BlockKey key)
{
    const std::lock_guard lock(m_mutex);
    m_invalidatedAt[key] = ++m_clock;
    m_damaged.erase(key);
    Erase(key);
}

void BlockCache::InvalidateAll()
{
    const std::lock_guard lock(m_mutex);
    m_allInvalidatedAt = ++m_clock;
    m_invalidatedAt.clear();
    m_damaged.clear();
    m_byKey.clear();
    m_entries.clear();
    m_bytes = 0;
}

void BlockCache::EvictOldest()
{
    const std::lock_guard lock(m_mutex);
    // Erase takes the key by value, which matters here because the entry that holds it is
    // destroyed on the way.
    if (!m_entries.empty())
        Erase(m_entries.back().key);
}

void BlockCache::EvictDownTo(size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    while (m_bytes > bytes && m_entries.size() > 1)
        Erase(m_entries.back().key);
}

size_t BlockCache::GetSize() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

void BlockCache::Erase(BlockKey key)
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return;
    m_bytes -= found->second->block.GetDataSize();
    m_entries.erase(found->second);
    m_byKey.erase(found);
}
} // namespace ProjectIO
