#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace ProjectIO
{
/// Scratch buffers that are used again, because faulting in a fresh one costs about as much as compressing into it.
/// Thread-safe. It must outlive its leases.
class BufferPool
{
    struct Buffer
    {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };

public:
    /// At least the bytes asked for, uninitialised.
    class Lease
    {
    public:
        Lease(BufferPool& pool, Buffer buffer) : m_pool(&pool), m_buffer(std::move(buffer)) {}
        Lease(Lease&&) = default;
        ~Lease();

        char* GetData() const { return m_buffer.bytes.get(); }

    private:
        BufferPool* m_pool;
        Buffer m_buffer;
    };

    Lease Acquire(size_t size);

    /// Frees the buffers that are not in use.
    void Trim();

private:
    std::mutex m_mutex;
    std::vector<Buffer> m_idle;
};
} // namespace ProjectIO
