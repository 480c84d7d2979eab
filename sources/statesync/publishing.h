#pragma once

#include "statesync/istateprocessor.h"

#include <cstdint>
#include <optional>

namespace StateSync
{
/// Which of the two open projects a value belongs to: the one loaded first, or the one attached beside it.
enum class ProjectSlot : uint8_t
{
    Loaded,
    Attached
};

/// How a client publishes an entry where it departs from the common rule, which is: silent during a narration,
/// stored for slot 0 while offline, and sent along with other entries.
enum PublishTrait : unsigned
{
    Common = 0,
    Live = 1,          ///< Goes on during a narration that is watched in a session.
    Unconditional = 2, ///< Goes on during any narration.
    SessionOnly = 4,   ///< Is not stored while offline.
    OwnSlot = 8,       ///< Is stored for the user's own slot, if there is one.
    NarratorSlot = 16, ///< Is sent for slot 0.
    Large = 32,        ///< Is sent in datagrams of its own.
    SeenAtOnce = 64,   ///< In a session, is stored in the user's own world state as it is sent, for what follows it.
    Awaited = 128      ///< Is shown to its sender only once the server sends it back, not replayed before.
};

/// How one entry type is published.
struct Publishing
{
    unsigned traits = Common;
    /// The entry that carries the same value for the attached project, if it has one.
    std::optional<IStateProcessor::Types> attached;

    bool Has(PublishTrait trait) const { return traits & trait; }
};
} // namespace StateSync
