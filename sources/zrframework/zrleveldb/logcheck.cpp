#include "zrframework/zrleveldb/logcheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace ZR
{
namespace
{
// LevelDB's log format: 32 KiB blocks of records, each a header (masked CRC-32C of the type and the payload, 16-bit
// length, type) and its payload. A record never crosses a block; fewer than a header's bytes at a block's end are
// left as padding.
constexpr size_t k_blockSize = 32768;
constexpr size_t k_headerSize = 7;
constexpr uint32_t k_crcMaskDelta = 0xa282ead8u;
constexpr uint32_t k_castagnoli = 0x82f63b78u;

/// A logical record is one full record, or a first, any number of middles and a last.
enum class RecordType : uint8_t
{
    Zero,
    Full,
    First,
    Middle,
    Last
};

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < table.size(); ++byte)
    {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ k_castagnoli : crc >> 1;
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> k_crcTable = MakeCrcTable();

/// CRC-32C, kept open so that it can grow byte by byte.
class Crc
{
public:
    void Add(uint8_t byte) { m_state = k_crcTable[(m_state ^ byte) & 0xff] ^ (m_state >> 8); }
    uint32_t Value() const { return ~m_state; }

private:
    uint32_t m_state = ~0u;
};

struct Header
{
    uint32_t crc;
    size_t length;
    RecordType type;
};

uint8_t Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

Header ReadHeader(std::string_view bytes)
{
    const uint32_t masked =
        Byte(bytes, 0) | Byte(bytes, 1) << 8 | Byte(bytes, 2) << 16 | uint32_t(Byte(bytes, 3)) << 24;
    const uint32_t rotated = masked - k_crcMaskDelta;
    return {(rotated >> 17) | (rotated << 15), size_t(Byte(bytes, 4) | Byte(bytes, 5) << 8), RecordType(bytes[6])};
}

/// Whether the checksum is that of the type and the first `length` bytes of `payload`, for some length: then the
/// record was written whole and its length is what was damaged.
bool MatchesSomePrefix(const Header& header, std::string_view payload)
{
    Crc crc;
    crc.Add(static_cast<uint8_t>(header.type));
    if (crc.Value() == header.crc)
        return true;
    return std::ranges::any_of(payload, [&](char byte) {
        crc.Add(static_cast<uint8_t>(byte));
        return crc.Value() == header.crc;
    });
}

bool IsIntact(const Header& header, std::string_view payload)
{
    Crc crc;
    crc.Add(static_cast<uint8_t>(header.type));
    for (const char byte : payload)
        crc.Add(static_cast<uint8_t>(byte));
    return crc.Value() == header.crc;
}

/// Whether a record of that type may come next, within a logical record or not.
bool FollowsOn(RecordType type, bool inFragments)
{
    return type == RecordType::Full || type == RecordType::First ? !inFragments : inFragments;
}

} // namespace

LogCondition ReadLog(std::string_view bytes, const std::function<void(std::string_view)>& record)
{
    // A power cut may leave the end of a file zeroed, or as it was preallocated: a record that runs into such a tail
    // was cut short there, not damaged.
    const size_t zeroTail = bytes.find_last_not_of('\0') + 1;
    std::string logical;
    bool inFragments = false;
    for (size_t offset = 0; offset < bytes.size();)
    {
        const size_t blockLeft = k_blockSize - offset % k_blockSize;
        if (blockLeft < k_headerSize)
        {
            offset += blockLeft;
            continue;
        }

        const std::string_view rest = bytes.substr(offset);
        if (rest.size() < k_headerSize || offset >= zeroTail)
            return LogCondition::CutShort;
        const Header header = ReadHeader(rest);
        const size_t end = k_headerSize + header.length;
        if (header.type == RecordType::Zero || header.type > RecordType::Last || end > blockLeft)
            return offset + k_headerSize > zeroTail ? LogCondition::CutShort : LogCondition::Damaged;
        if (end > rest.size())
            return MatchesSomePrefix(header, rest.substr(k_headerSize)) ? LogCondition::Damaged
                                                                        : LogCondition::CutShort;
        const std::string_view payload = rest.substr(k_headerSize, header.length);
        if (!IsIntact(header, payload))
            return offset + end > zeroTail ? LogCondition::CutShort : LogCondition::Damaged;
        if (!FollowsOn(header.type, inFragments))
            return LogCondition::Damaged;

        if (header.type == RecordType::Full || header.type == RecordType::First)
            logical.clear();
        logical.append(payload);
        inFragments = header.type == RecordType::First || header.type == RecordType::Middle;
        if (!inFragments && record)
            record(logical);
        offset += end;
    }
    return inFragments ? LogCondition::CutShort : LogCondition::Whole;
}
} // namespace ZR
