#pragma once

#include "statesync/istateprocessor.h"
#include "statesync/publishing.h"
#include "statesync/valuefield.h"

#include <functional>
#include <optional>
#include <vector>

namespace ZRSerialisation
{
class Serialiser;
}

namespace StateSync
{
struct EntryPayload
{
    /// Reads the whole payload, and only then changes the world state, if there is one.
    std::function<void(WorldState*, ZRSerialisation::Serialiser&)> apply;
    bool startsWithSlot = false;
    /// The length of every payload of the type, slot included, or 0 where it varies.
    size_t fixedBytes = 0;
    /// Where the payload is a mask of one bit per user, the field that holds it: a sender may change its own bit only.
    std::optional<ValueField> userMask;
};

struct EntryType
{
    enum Scope
    {
        Global,
        User
    };

    IStateProcessor::Types type;
    const char* name;
    Scope scope;
    EntryPayload payload;
    Publishing publishing;
};

/// One row an entry: how it is read, and how a client publishes it. The names and their order make up the processor
/// hash, so a change to them shuts out every existing peer.
std::vector<EntryType> DescribeEntryTypes();
} // namespace StateSync
