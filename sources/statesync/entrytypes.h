#pragma once

#include "statesync/istateprocessor.h"

#include <functional>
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
};

/// The names and their order make up the processor hash, so a change here shuts out every existing peer.
std::vector<EntryType> DescribeEntryTypes();
} // namespace StateSync
