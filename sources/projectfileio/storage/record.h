#pragma once

#include <bit>
#include <cstdint>

namespace ProjectIO
{
static_assert(std::endian::native == std::endian::little, "Records are stored as they lie in memory");

enum class RecordKind : int32_t
{
    Lz4 = 1,
    Raw = 2,
    /// Holds no voxels. It says that its frame shows the blocks of the one before, for when the index is rebuilt.
    RepeatedFrame = 3
};

/// What precedes a record's payload, laid out as on disk. `k_endTag` follows the payload.
struct RecordHeader
{
    static constexpr uint32_t k_startTag = 0x75677666;
    static constexpr uint32_t k_endTag = 0x46687869;
    static constexpr uint32_t k_maxPayloadSize = 0x40000000;

    uint32_t startTag = k_startTag;
    uint32_t payloadSize = 0;
    int32_t frame = 0;
    int32_t node = 0;
    RecordKind kind = RecordKind::Raw;

    bool HasValidSize() const { return payloadSize >= 1 && payloadSize <= k_maxPayloadSize; }
    uint64_t GetRecordSize() const { return sizeof(RecordHeader) + payloadSize + sizeof(k_endTag); }
};

static_assert(sizeof(RecordHeader) == 20);
} // namespace ProjectIO
