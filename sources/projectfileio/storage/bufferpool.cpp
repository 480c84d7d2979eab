/*
 * Lends scratch buffers and takes them back when their leases end, with the idle list guarded by
 * the pool's mutex.
 */
#include "projectfileio/storage/bufferpool.h"

#include <thread>

namespace ProjectIO
{
BufferPool::Lease::~Lease()
{
    static const size_t mostIdle = std::thread::hardware_concurrency();
    const std::lock_guard lock(m_pool->m_mutex);
    // A moved-from lease holds null bytes and returns nothing. The `<=` lets one buffer stay idle
    // even where `hardware_concurrency()` gives 0.
    if (m_buffer.bytes && m_pool->m_idle.size() <= mostIdle)
        m_pool->m_idle.push_back(std::move(m_buffer));
}

BufferPool::Lease BufferPool::Acquire(size_t size)
{
    Buffer buffer;
    if (const std::lock_guard lock(m_mutex); !m_idle.empty())
    {
        buffer = std::move(m_idle.back());
        m_idle.pop_back();
    }
    if (buffer.size < size)
        buffer = {std::make_unique_for_overwrite<char[]>(size), size};
    return {*this, std::move(buffer)};
}

void BufferPool::Trim()
{
    const std::lock_guard lock(m_mutex);
    m_idle.clear();
}
} // namespace ProjectIO
