/*
 * Builds the headers a server sends to one client and evaluates those that come back: MakeHeader
 * reports what Hear has recorded.
 */
#include "multiplayer/connectedclient.h"

#include <algorithm>
#include <bit>

namespace Multiplayer
{
UDPPacketHeader ConnectedClient::MakeHeader(PacketType type, uint32_t clientSlots) const
{
    UDPPacketHeader header{.sequence = outgoingSequence, .type = type, .clientSlots = clientSlots};
    received.Stamp(header);
    return header;
}

void ConnectedClient::Hear(const UDPPacketHeader& header, int64_t now)
{
    lastHeard = now;
    // Each clear bit counts as a lost datagram: 8 clear bits of 32 give 25. Sequences the client
    // has not had the chance to receive count too.
    loss = 100 * std::popcount(~header.ackBitfield) / 32;
    received.Record(header.sequence);

    const auto isAcknowledged = [&](const PendingSnapshotAck& ack) { return Acknowledges(header, ack.sequence); };
    const auto oldest = std::ranges::find_if(pendingAcks, isAcknowledged);
    if (oldest != pendingAcks.end() && header.type != KeepAlive)
        acknowledgedSnapshot = oldest->snapshotNumber;
    std::erase_if(pendingAcks, isAcknowledged);
}
} // namespace Multiplayer
