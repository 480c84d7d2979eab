/*
 * Implements files in memory on top of `MemoryCursor`, which does the bounded copying and moves
 * the position. The classes differ in who owns the block and whether it can grow: one owns a fixed
 * block, one reallocates its own, and one looks at the caller's memory. Seeking only stores a
 * position, so the limits are checked when reading or writing.
 */
#include "zrframework/zrfilesystem/zrmemoryfile.h"

#include "zrframework/zrbounds.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ZR
{
namespace
{
constexpr size_t k_initialCapacity = 50;
// Leaves room for rounding up in `GrowTo`: with 64 bits the limit is 2^62 - 1, and adding one and
// rounding up gives at most 2^62, which still fits.
constexpr size_t k_maxGrowableSize = PTRDIFF_MAX / 2;
} // namespace

bool MemoryCursor::Read(char* buffer, size_t count, size_t* bytesRead)
{
    // Must be worked out before the position changes. With 10 bytes, position 8 and a count of 5,
    // two bytes are copied, the position becomes 10 and the result is false. A position beyond the
    // end is first pulled back to the end.
    const bool whole = RangeFits(position, count, size);
    position = std::min(position, size);
    const size_t copied = std::min(count, size - position);
    std::copy_n(data + position, copied, buffer);
    position += copied;
    if (bytesRead)
        *bytesRead = copied;
    return whole;
}

bool MemoryCursor::Write(const char* buffer, size_t count)
{
    if (!RangeFits(position, count, size))
        return false;
    std::copy_n(buffer, count, data + position);
    position += count;
    return true;
}

// `m_block` must be declared before `m_cursor`, which takes its pointer. The extra byte is not
// counted in the size.
MemoryFile::MemoryFile(const void* source, size_t size)
    : m_block(std::make_unique_for_overwrite<char[]>(size + 1)), m_cursor{m_block.get(), size}
{
    // Hosts and parsers take the bytes of a memory file as text, so the kinds that own theirs keep a zero after them.
    m_block[size] = '\0';
    if (source)
        std::memcpy(m_block.get(), source, size);
}

bool MemoryFile::Read(char* buffer, size_t size, size_t* bytesRead) const
{
    return m_cursor.Read(buffer, size, bytesRead);
}

bool MemoryFile::Write(const char* buffer, size_t size) { return m_cursor.Write(buffer, size); }

MemoryFileAppenable::MemoryFileAppenable()
    : m_cursor{static_cast<char*>(std::calloc(k_initialCapacity, 1))}, m_capacity(k_initialCapacity)
{
}

MemoryFileAppenable::MemoryFileAppenable(void* data, size_t size)
    : m_cursor{static_cast<char*>(data), data ? size : 0}, m_capacity(m_cursor.size)
{
}

MemoryFileAppenable::~MemoryFileAppenable() { std::free(m_cursor.data); }

bool MemoryFileAppenable::Open(const fs::path&, MODE) { return false; }

bool MemoryFileAppenable::Read(char* buffer, size_t size, size_t* bytesRead) const
{
    return m_cursor.Read(buffer, size, bytesRead);
}

bool MemoryFileAppenable::Write(const char* buffer, size_t size)
{
    if (!RangeFits(m_cursor.position, size, k_maxGrowableSize))
        return false;
    const size_t end = m_cursor.position + size;
    // A write that ends within the file changes bytes in place; growing happens first otherwise,
    // so the cursor's own check then passes.
    return (end <= m_cursor.size || GrowTo(end)) && m_cursor.Write(buffer, size);
}

bool MemoryFileAppenable::Write(const wchar_t*, size_t) { return false; }

/// If there is no memory, the file keeps what it holds.
bool MemoryFileAppenable::GrowTo(size_t size)
{
    // Equality also reallocates, since the closing zero needs a byte: size 49 fits a capacity of
    // 50, but size 50 moves to 64.
    if (size >= m_capacity || !m_cursor.data)
    {
        const size_t capacity = std::bit_ceil(size + 1);
        void* grown = std::realloc(m_cursor.data, capacity);
        if (!grown)
            return false;
        m_cursor.data = static_cast<char*>(grown);
        m_capacity = capacity;
    }
    // Must run before the size is updated, as the old size marks where the gap begins.
    if (m_cursor.position > m_cursor.size)
        std::fill(m_cursor.data + m_cursor.size, m_cursor.data + m_cursor.position, '\0');
    m_cursor.data[size] = '\0';
    m_cursor.size = size;
    return true;
}

MemoryFileNoCopy::MemoryFileNoCopy(void* data, size_t size) : m_cursor{static_cast<char*>(data), data ? size : 0} {}

// The cast only lets the cursor hold the pointer; `m_writable` keeps `Write` from using it to
// change the memory.
MemoryFileNoCopy::MemoryFileNoCopy(const void* data, size_t size) : MemoryFileNoCopy(const_cast<void*>(data), size)
{
    m_writable = false;
}

bool MemoryFileNoCopy::Open(const fs::path&, MODE) { return false; }

bool MemoryFileNoCopy::Read(char* buffer, size_t size, size_t* bytesRead) const
{
    return m_cursor.Read(buffer, size, bytesRead);
}

bool MemoryFileNoCopy::Write(const char* buffer, size_t size) { return m_writable && m_cursor.Write(buffer, size); }

bool MemoryFileNoCopy::Write(const wchar_t*, size_t) { return false; }
} // namespace ZR
