#include "zrframework/zrleveldb/logcheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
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
/// A file reaches the disk in pages of this size: a power cut may leave zeros from one of them to the end of the file,
/// where its length reached the disk and what was written there did not.
constexpr size_t k_pageSize = 4096;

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

bool IsZeros(std::string_view bytes) { return bytes.find_first_not_of('\0') == std::string_view::npos; }

LogReading CutShort(bool endsInZeros = false, bool reportedByLevelDB = false)
{
    return {LogCondition::CutShort, endsInZeros, reportedByLevelDB};
}

constexpr LogReading k_damaged{LogCondition::Damaged};

/// Reads a log as LevelDB's reader does at its end, where a record that the file ends before was being written when
/// the writer stopped. Within the file it is stricter: any record that LevelDB's writer never writes is damage, also
/// one that LevelDB's reader would pass over with the rest of its block.
class LogReader
{
public:
    LogReader(std::string_view bytes, const std::function<void(std::string_view)>& record)
        : m_bytes(bytes), m_record(record), m_zeroTail(bytes.find_last_not_of('\0') + 1)
    {
    }

    LogReading Read()
    {
        while (m_offset < m_bytes.size())
            if (const std::optional<LogReading> end = ReadPhysicalRecord())
                return *end;
        return m_inFragments ? Stopped() : LogReading{};
    }

private:
    /// Reads the record at the offset and moves past it, or returns how the log ends there.
    std::optional<LogReading> ReadPhysicalRecord()
    {
        const size_t blockLeft = k_blockSize - m_offset % k_blockSize;
        if (blockLeft < k_headerSize)
        {
            m_offset += blockLeft;
            return std::nullopt;
        }

        const std::string_view rest = m_bytes.substr(m_offset);
        if (rest.size() < k_headerSize)
            return Stopped(IsZeros(rest));
        const Header header = ReadHeader(rest);
        const std::string_view after = rest.substr(k_headerSize);
        // A zeroed header stands where nothing was written, when only zeros follow it. LevelDB reports it where it
        // breaks into a record in fragments.
        if (header.type == RecordType::Zero && header.length == 0)
            return IsZeros(after) ? std::optional(Stopped(true, m_inFragments)) : k_damaged;
        // LevelDB's reader takes a record that runs past the end of the file, where the file ends in its block, for
        // one that the writer was writing when it stopped, whatever its type and length say. A checksum of fewer bytes
        // than the file holds of the record is that of a record whose length was damaged.
        if (header.length > after.size() && rest.size() <= blockLeft)
            return MatchesSomePrefix(header, after) ? k_damaged : StoppedPastEnd(header.type, after);
        const size_t end = m_offset + k_headerSize + header.length;
        if (header.type > RecordType::Last || k_headerSize + header.length > blockLeft)
            return k_damaged;
        // The record is all in the file: its checksum says whether it is what was written, zeros at its end or not,
        // unless the zeros that end the file break into it.
        const std::string_view payload = after.substr(0, header.length);
        if (header.type == RecordType::Zero || !IsIntact(header, payload))
            return IsCutByZeroTail(end) && !MatchesSomePrefix(header, after.substr(0, blockLeft - k_headerSize))
                       ? std::optional(Stopped(true, true, header.type, payload))
                       : k_damaged;
        if (!FollowsOn(header.type))
            return k_damaged;

        Append(header.type, payload);
        m_offset = end;
        return std::nullopt;
    }

    /// Whether the zeros that the file ends in begin within the record that ends at `end` as a power cut leaves them,
    /// where the file's length reached the disk and what was written at its end did not: on past the record's end, over
    /// where the next header or block begins, which a flipped bit never zeroes, or from a page of the file on. Zeros
    /// that begin elsewhere and end with the record may be its own bytes; where its checksum is that of some other
    /// length within its block, its length was damaged and the zeros after it are its own too. A bit flipped in a
    /// record whose own bytes end in zeros from a page on cannot be told from a power cut there, and is taken for one:
    /// about one such record in 4096.
    bool IsCutByZeroTail(size_t end) const
    {
        return m_zeroTail < end && (end < m_bytes.size() || m_zeroTail % k_pageSize == 0);
    }

    /// How the log ends where the writer stopped in a record, with what the file holds of it as written: its whole
    /// fragments, and the bytes of the last one, of that type, before the zeros that end the file.
    LogReading Stopped(bool endsInZeros = false, bool reportedByLevelDB = false, RecordType type = RecordType::Zero,
                       std::string_view last = {}) const
    {
        LogReading reading = CutShort(endsInZeros, reportedByLevelDB);
        last = last.substr(0, m_zeroTail - std::min(m_zeroTail, m_offset + k_headerSize));
        if (type == RecordType::Full || type == RecordType::First)
            reading.unfinished = last;
        else if (m_inFragments)
            reading.unfinished =
                type == RecordType::Middle || type == RecordType::Last ? m_logical + std::string(last) : m_logical;
        return reading;
    }

    /// How the log ends in a record that runs past the end of the file, of which it holds `last`.
    LogReading StoppedPastEnd(RecordType type, std::string_view last) const
    {
        LogReading reading = Stopped(false, false, type, last);
        reading.endsInForeignRecord = type != RecordType::Zero && (type > RecordType::Last || !FollowsOn(type));
        return reading;
    }

    /// Whether a record of that type may come next, within a logical record or not. LevelDB's writer once left an
    /// empty first fragment at the end of a block and began the record anew in the next one.
    bool FollowsOn(RecordType type) const
    {
        if (type == RecordType::Full || type == RecordType::First)
            return !m_inFragments || m_logical.empty();
        return m_inFragments;
    }

    void Append(RecordType type, std::string_view payload)
    {
        if (type == RecordType::Full || type == RecordType::First)
            m_logical.clear();
        m_logical.append(payload);
        m_inFragments = type == RecordType::First || type == RecordType::Middle;
        if (!m_inFragments && m_record)
            m_record(m_logical);
    }

    const std::string_view m_bytes;
    const std::function<void(std::string_view)>& m_record;
    /// Where the zeros that the file ends in begin: 0 where it holds nothing else.
    const size_t m_zeroTail;
    size_t m_offset = 0;
    std::string m_logical;
    bool m_inFragments = false;
};
} // namespace

LogReading ReadLog(std::string_view bytes, const std::function<void(std::string_view)>& record)
{
    return LogReader(bytes, record).Read();
}
} // namespace ZR
