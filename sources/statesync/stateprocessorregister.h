#pragma once

#include "statesync/istateprocessor.h"
#include "statesync/publishing.h"

#include <string>

/// The processors of all entry types. The table is process-wide and never changes, so any thread may use it.
class StateProcessorRegister
{
public:
    StateProcessorRegister();

    /// Applies the entry at the stream's position and marks the world state dirty. With `divertGlobal`, a global entry
    /// is only stepped over. An unknown type or a damaged payload throws `std::exception` and changes nothing; the
    /// rest of the stream cannot be read then.
    static void ProcessState(StateSync::WorldState* worldState, ZR::FileHandle stream, bool divertGlobal);

    /// The fingerprint of the set of entry types, in 64 hexadecimal digits. Peers must agree on it.
    static std::string GetProcessorHash();

#ifndef SWIG
    /// `ProcessState` for a server: it steps over a global entry while another user presents, and over one that names
    /// neither the sender's slot nor slot 0. Of a mask of one bit per user it takes the sender's bit alone.
    static void ProcessClientState(StateSync::WorldState* worldState, ZR::FileHandle stream, uint32_t senderSlot);

    /// Null for an unknown type.
    static IStateProcessor* Find(uint32_t type);

    /// Whether the payload of this type begins with a user slot.
    static bool CarriesSlot(uint32_t type);

    /// How a client publishes entries of this type. An unknown type throws `std::out_of_range`.
    static const StateSync::Publishing& GetPublishing(uint32_t type);

    /// The length of every payload of this type, slot included, or 0 where it varies or the type is unknown.
    static size_t GetPayloadBytes(uint32_t type);
#endif
};
