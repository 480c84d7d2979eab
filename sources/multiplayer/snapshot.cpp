/*
 * Converts snapshots to and from the payload that travels between server and client. A payload is
 * a base number, then the image and the record, each after its length; with a base number of 0 the
 * parts are whole, otherwise they are deltas against that earlier snapshot. Encoding chooses
 * between the two forms, while decoding happens in two steps, so that the caller can read the base
 * number and look up the base before it asks for the snapshot.
 */
#include "multiplayer/snapshot.h"

#include "multiplayer/bdelta.h"
#include "multiplayer/datagram.h"
#include "statesync/worldvalues.h"

namespace Multiplayer
{
namespace
{
constexpr int64_t k_maxRecordGrowthForDelta = 5000;

std::span<const uint8_t> BytesOf(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// `delta_encode` or `delta_apply` over strings.
template <class Function>
std::optional<std::string> RunDelta(Function function, std::string_view first, std::string_view second)
{
    std::vector<uint8_t> result;
    if (function(BytesOf(first), BytesOf(second), result) != BDELTA_OK)
        return std::nullopt;
    return std::string(result.begin(), result.end());
}

SnapshotPayload Join(uint32_t baseNumber, std::string_view image, std::string_view record)
{
    SnapshotPayload payload;
    payload.bytes = Pack(baseNumber, static_cast<uint32_t>(image.size())).append(image);
    // Taken before the record's length is appended: after an image part of 100 bytes it is 4 + 4 +
    // 100 = 108.
    payload.recordLengthOffset = payload.bytes.size();
    payload.bytes.append(Pack(static_cast<uint32_t>(record.size()))).append(record);
    return payload;
}

std::optional<std::string_view> TakePart(std::string_view& bytes)
{
    const auto length = TakeWord(bytes);
    if (!length || *length > bytes.size())
        return std::nullopt;

    const std::string_view part = bytes.substr(0, *length);
    bytes.remove_prefix(part.size());
    return part;
}
} // namespace

SnapshotPayload SnapshotPayload::Encode(const Snapshot& snapshot, const Snapshot* base)
{
    // The difference counts in both directions: from a record of 1000 bytes, one of 6000 still
    // goes as a delta and one of 6001 goes whole.
    if (base && std::abs(std::ssize(snapshot.record) - std::ssize(base->record)) <= k_maxRecordGrowthForDelta)
    {
        const auto image = RunDelta(delta_encode, base->image, snapshot.image);
        const auto record = RunDelta(delta_encode, base->record, snapshot.record);
        // One base number covers both parts, so if either delta fails, both parts go whole.
        if (image && record)
            return Join(base->number, *image, *record);
    }
    return Join(0, snapshot.image, snapshot.record);
}

std::optional<SnapshotParts> SnapshotParts::Parse(std::string_view payload)
{
    const auto baseNumber = TakeWord(payload);
    const auto image = TakePart(payload);
    const auto record = TakePart(payload);
    if (!baseNumber || !image || !record)
        return std::nullopt;
    // The parts are views into the payload, which must outlive them.
    return SnapshotParts{*baseNumber, *image, *record};
}

std::optional<Snapshot> SnapshotParts::Decode(uint32_t number, const Snapshot* base) const
{
    auto newImage = base ? RunDelta(delta_apply, base->image, image) : std::string(image);
    auto newRecord = base ? RunDelta(delta_apply, base->record, record) : std::string(record);
    // The image must have exactly this size because the receiver copies that many bytes over its
    // world values.
    if (!newImage || newImage->size() != sizeof(StateSync::WorldValues) || !newRecord ||
        newRecord->size() > k_maxJoinedBytes)
        return std::nullopt;
    return Snapshot{number, std::move(*newImage), std::move(*newRecord)};
}
} // namespace Multiplayer
