#pragma once

#include "multiplayer/datagram.h"
#include "statesync/worldvalues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Multiplayer
{
/// The bytes of the server's world state at one tick.
struct Snapshot
{
    uint32_t number = 0;
    std::string image;  ///< `StateSync::WorldValues`.
    std::string record; ///< The state-buffer record.
};

/// The longest state-buffer record that a whole snapshot can carry: a group holds the slot and the number, then the
/// base number and both parts, each after its length.
constexpr size_t k_maxSnapshotRecordBytes =
    k_maxJoinedBytes - k_prefixBytes - 5 * sizeof(uint32_t) - sizeof(StateSync::WorldValues);

/// What a `StateSnapshot` carries after the slot and the number: the snapshot, or the way to it from an earlier one.
struct SnapshotPayload
{
    /// The whole snapshot if there is no base, or if it is too unlike this one.
    static SnapshotPayload Encode(const Snapshot& snapshot, const Snapshot* base);

    std::string bytes;
    size_t recordLengthOffset = 0; ///< Where the second part's length lies; no datagram may end inside it.
};

/// A received payload, taken apart.
struct SnapshotParts
{
    /// Nothing if it is cut short.
    static std::optional<SnapshotParts> Parse(std::string_view payload);

    /// Nothing if a script does not apply or a part has an impossible size. `base` is null for whole parts.
    std::optional<Snapshot> Decode(uint32_t number, const Snapshot* base) const;

    uint32_t baseNumber = 0; ///< 0: the parts are whole.
    std::string_view image;
    std::string_view record;
};
} // namespace Multiplayer
