#pragma once

#include "multiplayer/datagram.h"

#include <deque>
#include <map>
#include <string>

namespace Multiplayer
{
struct PendingSnapshotAck
{
    uint32_t sequence;
    uint32_t snapshotNumber;
};

/// What a server knows of one client.
struct ConnectedClient
{
    /// The header of the next datagram for this client. Does not advance `outgoingSequence`.
    UDPPacketHeader MakeHeader(PacketType type, uint32_t clientSlots) const;

    /// Takes note of a datagram from this client and of what it acknowledges.
    void Hear(const UDPPacketHeader& header, int64_t now);

    uint32_t address = 0;
    uint16_t port = 0;
    uint32_t slot = 0;
    std::string name;

    int64_t lastHeard = 0;
    int loss = 0; ///< In percent.
    uint32_t outgoingSequence = 0;
    ReceivedSequences received;

    uint32_t acknowledgedSnapshot = 0;          ///< 0 for none.
    std::deque<PendingSnapshotAck> pendingAcks; ///< Oldest first.
    UpdateGroups updateGroups;
};

/// By the UDP port in bits 32 to 47 and the address below.
using ClientTable = std::map<uint64_t, ConnectedClient>;
} // namespace Multiplayer
