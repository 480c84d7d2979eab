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
/// A header begins with the checksum, of this size, and ends in the type, with which the checksummed bytes begin.
constexpr size_t k_checksumSize = 4;
constexpr size_t k_typeAt = k_headerSize - 1;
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

/// Whether one bit flipped among the first `before` bytes of a record, in its checksum, its type or its payload, makes
/// the checksum that of what it holds. The checksum is linear in the bits: a bit flipped in the payload changes it by
/// what that bit alone, followed by zeros to the record's end, gives, which tells where the bit lies. A flipped bit in
/// the length is `MatchesSomePrefix`'s to find.
bool HasABitFlippedBefore(std::string_view record, size_t before)
{
    const Header header = ReadHeader(record);
    Crc crc;
    for (const char byte : record.substr(k_typeAt))
        crc.Add(static_cast<uint8_t>(byte));
    const uint32_t found = crc.Value();

    std::string stored(record.substr(0, k_headerSize));
    for (size_t bit = 0; bit < 8 * k_checksumSize; ++bit)
    {
        stored[bit / 8] ^= static_cast<char>(1 << (bit % 8));
        if (ReadHeader(stored).crc == found)
            return true;
        stored[bit / 8] ^= static_cast<char>(1 << (bit % 8));
    }

    std::array<uint32_t, 8> flips{};
    for (size_t bit = 0; bit < flips.size(); ++bit)
        flips[bit] = k_crcTable[1u << bit];
    const uint32_t difference = found ^ header.crc;
    for (size_t at = record.size(); at-- > k_typeAt;)
    {
        if (at < before && std::ranges::find(flips, difference) != flips.end())
            return true;
        for (uint32_t& flip : flips)
            flip = k_crcTable[flip & 0xff] ^ (flip >> 8);
    }
    return false;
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
            return IsCutByZeroTail(header, rest.substr(0, blockLeft))
                       ? std::optional(Stopped(true, true, header.type, payload))
                       : k_damaged;
        if (!FollowsOn(header.type))
            return k_damaged;

        Append(header.type, payload);
        m_offset = end;
        return std::nullopt;
    }

    /// Whether the zeros that the file ends in break into the record at the offset, in `block` with the rest of its
    /// block, as a power cut leaves them, where the file's length reached the disk and what was written from a page of
    /// it on did not. Never where the record's checksum is that of some other length within its block: its length was
    /// damaged, and the zeros after it are its own. Otherwise they do:
    /// - where they run on past the record's end, over where the next header or block begins, which a flipped bit
    ///   never zeroes;
    /// - where they end with it and their run begins at a page within it, whatever its checksum says. A bit flipped
    ///   in the checksum, type or payload of a record whose own zeros at its end begin at a page, about one record in
    ///   4096, is taken for a cut too: the cut loses only the change that the record holds, where setting the copy
    ///   aside would go back to the snapshot;
    /// - where they end with it and their run begins before the page from which the file is zero, within it, the
    ///   record's own bytes before that page being zeros, unless its checksum is that of a bit flipped before the page.
    ///
    /// What the bytes cannot tell apart in the last case: a bit flipped from one to zero after the page is what a power
    /// cut leaves, and is taken for one, as is a record in which more than one bit flipped; a power cut whose lost
    /// bytes change the checksum as a bit flipped before the page would is taken for damage, about once in
    /// 2^32 / (8 x the bytes before the page).
    bool IsCutByZeroTail(const Header& header, std::string_view block) const
    {
        const size_t end = m_offset + k_headerSize + header.length;
        if (m_zeroTail >= end || MatchesSomePrefix(header, block.substr(k_headerSize)))
            return false;
        if (end < m_bytes.size() || m_zeroTail % k_pageSize == 0)
            return true;
        const size_t zeroPage = (m_zeroTail + k_pageSize - 1) / k_pageSize * k_pageSize;
        return zeroPage < end && !HasABitFlippedBefore(block.substr(0, end - m_offset), zeroPage - m_offset);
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
