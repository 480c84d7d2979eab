#include "zrframework/zrleveldb/logcheck.h"

#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <array>
#include <cstdint>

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
constexpr std::string_view k_manifestPrefix = "MANIFEST-";
constexpr const char* k_current = "CURRENT";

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

LogCondition Inspect(const boost::filesystem::path& file)
{
    const std::optional<std::string> bytes = ZR::ReadWholeFile(file);
    return bytes ? InspectLog(*bytes) : LogCondition::Damaged;
}

/// The MANIFEST that CURRENT names, or nothing where CURRENT is not well-formed, which LevelDB refuses itself.
boost::filesystem::path FindManifest(const boost::filesystem::path& folder)
{
    const std::optional<std::string> current = ZR::ReadWholeFile(folder / k_current);
    if (!current || !current->starts_with(k_manifestPrefix) || !current->ends_with('\n'))
        return {};
    const std::string name = current->substr(0, current->size() - 1);
    return name.find('/') == std::string::npos ? folder / name : boost::filesystem::path();
}

/// A table, a write-ahead log or a MANIFEST: what a folder that LevelDB has written to holds besides CURRENT.
bool IsDataFile(const boost::filesystem::path& file)
{
    const boost::filesystem::path extension = file.extension();
    return extension == ".ldb" || extension == ".sst" || extension == ".log" ||
           file.filename().string().starts_with(k_manifestPrefix);
}
} // namespace

LogCondition InspectLog(std::string_view bytes)
{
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
        if (rest.size() < k_headerSize)
            return LogCondition::CutShort;
        const Header header = ReadHeader(rest);
        const size_t end = k_headerSize + header.length;
        if (header.type == RecordType::Zero || header.type > RecordType::Last || end > blockLeft)
            return LogCondition::Damaged;
        if (end > rest.size())
            return MatchesSomePrefix(header, rest.substr(k_headerSize)) ? LogCondition::Damaged
                                                                        : LogCondition::CutShort;
        if (!IsIntact(header, rest.substr(k_headerSize, header.length)) || !FollowsOn(header.type, inFragments))
            return LogCondition::Damaged;

        inFragments = header.type == RecordType::First || header.type == RecordType::Middle;
        offset += end;
    }
    return inFragments ? LogCondition::CutShort : LogCondition::Whole;
}

LogCondition InspectLogs(const boost::filesystem::path& folder)
{
    LogCondition worst = LogCondition::Whole;
    bool holdsData = false;
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator file(folder, error), end; !error && file != end; file.increment(error))
    {
        holdsData = holdsData || IsDataFile(file->path());
        if (file->path().extension() == ".log")
            worst = std::max(worst, Inspect(file->path()));
    }
    if (error)
        return LogCondition::Damaged;

    boost::system::error_code ignored;
    if (!boost::filesystem::exists(folder / k_current, ignored))
        return holdsData ? LogCondition::Damaged : worst;
    if (const boost::filesystem::path manifest = FindManifest(folder); !manifest.empty())
        if (!boost::filesystem::exists(manifest, ignored) || Inspect(manifest) != LogCondition::Whole)
            return LogCondition::Damaged;
    return worst;
}
} // namespace ZR
