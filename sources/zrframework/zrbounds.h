#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Every count, size and offset that comes from a file or a peer passes through here before anything is allocated or
// read on its word.

namespace ZR
{
/// Whether `count` elements of at least `elementBytes` each can lie within `remainingBytes`. A negative count cannot.
template <class Count>
constexpr bool CountFits(Count count, uint64_t elementBytes, uint64_t remainingBytes)
{
    return std::cmp_greater_equal(count, 0) &&
           (elementBytes == 0 || std::cmp_less_equal(count, remainingBytes / elementBytes));
}

/// Whether `length` bytes from `offset` lie within `totalBytes`.
constexpr bool RangeFits(uint64_t offset, uint64_t length, uint64_t totalBytes)
{
    return offset <= totalBytes && length <= totalBytes - offset;
}

/// A cursor over borrowed bytes holding little-endian values. Going past their end throws `std::runtime_error`.
class ByteReader
{
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    ByteReader(const void* data, size_t size) : m_bytes(static_cast<const uint8_t*>(data), size) {}

    size_t Tell() const { return m_position; }
    size_t GetRemaining() const { return m_bytes.size() - m_position; }

    void Seek(uint64_t position)
    {
        Require(position <= m_bytes.size());
        m_position = position;
    }

    void Skip(uint64_t length) { ReadBytes(length); }

    std::span<const uint8_t> ReadBytes(uint64_t length)
    {
        Require(length <= GetRemaining());
        return m_bytes.subspan(std::exchange(m_position, m_position + length), length);
    }

    template <class T>
    T Read()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, ReadBytes(sizeof(T)).data(), sizeof(T));
        return value;
    }

    /// Reads the count of a list whose elements take at least `elementBytes` each.
    template <class Count>
    size_t ReadCount(uint64_t elementBytes)
    {
        const Count count = Read<Count>();
        Require(CountFits(count, elementBytes, GetRemaining()));
        return static_cast<size_t>(count);
    }

private:
    static void Require(bool fits)
    {
        if (!fits)
            throw std::runtime_error("The data ends before its record does");
    }

    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
};
} // namespace ZR
