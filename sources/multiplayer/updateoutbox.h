#pragma once

#include "multiplayer/datagram.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace Multiplayer
{
/// A client's datagrams, from their first entry until the server acknowledges them.
class UpdateOutbox
{
public:
    /// Forgets every datagram and sequence, for a new session.
    void Reset() { *this = {}; }

    /// Advances the sequence counter.
    UDPPacketHeader NewHeader(PacketType type);
    void RecordReceived(uint32_t sequence) { m_received.Record(sequence); }

    /// Adds an entry of at most `k_maxBodyBytes` to the open datagram, or to a new one if it does not fit.
    void Append(std::string_view entry);
    /// Queues the open datagram, if there is one, and opens a new one.
    void StartDatagram();
    /// Queues an entry of any size in datagrams of its own.
    void QueueAlone(std::string_view entry);
    void Queue(Network::Packet datagram) { m_sendQueue.push_back(std::move(datagram)); }

    /// Empties the queue, with the open datagram as the last of it.
    std::deque<Network::Packet> TakeQueue();

    void AwaitAcknowledgement(Network::Packet datagram) { m_unacknowledged.push_back(std::move(datagram)); }
    void Acknowledge(const UDPPacketHeader& header);
    /// Gives up on what no header can acknowledge any more, and queues again what asks for retries.
    void ExpireUnacknowledged();
    void ForgetUnacknowledged() { m_unacknowledged.clear(); }
    /// Oldest first.
    const std::deque<Network::Packet>& GetUnacknowledged() const { return m_unacknowledged; }

    /// Memory for a datagram that the client's caller fills.
    std::vector<char>& GetPacketBuffer() { return m_packetBuffer; }

private:
    struct OpenDatagram
    {
        UDPPacketHeader header;
        std::string entries;
    };

    uint32_t m_sequence = 0;
    ReceivedSequences m_received;
    std::optional<OpenDatagram> m_open; ///< From the first entry on there is always one.
    std::deque<Network::Packet> m_sendQueue;
    std::deque<Network::Packet> m_unacknowledged;
    std::vector<char> m_packetBuffer = std::vector<char>(s_maxPacketSize);
};
} // namespace Multiplayer
