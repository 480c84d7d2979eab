/*
 * Collects state updates into datagrams and keeps track of those not yet acknowledged. Small
 * entries share the open datagram until it is full, large ones go out as a group of their own, and
 * TakeQueue closes the open datagram and hands over everything queued.
 */
#include "multiplayer/updateoutbox.h"

#include "zrframework/zrlog.h"

namespace Multiplayer
{
UDPPacketHeader UpdateOutbox::NewHeader(PacketType type)
{
    UDPPacketHeader header{.sequence = m_sequence++, .type = type};
    m_received.Stamp(header);
    return header;
}

void UpdateOutbox::Append(std::string_view entry)
{
    if (!m_open || m_open->entries.size() + entry.size() > k_maxBodyBytes)
        StartDatagram();
    m_open->entries += entry;
}

void UpdateOutbox::StartDatagram()
{
    if (m_open)
    {
        // Stamped again because more may have been received since the datagram was opened.
        m_received.Stamp(m_open->header);
        Queue(MakeDatagram(m_open->header, m_open->entries));
    }
    m_open = OpenDatagram{NewHeader(StateUpdate), {}};
}

void UpdateOutbox::QueueAlone(std::string_view entry)
{
    if (entry.size() < sizeof(uint32_t))
        return;

    // Queues the earlier entries first, which keeps the order, and leaves an empty open datagram
    // whose header the group can use.
    StartDatagram();
    const std::string_view type = entry.substr(0, sizeof(uint32_t));
    const std::vector<Network::Packet> group = MakeGroup(m_open->header, type, entry.substr(type.size()));
    if (group.empty())
        QZWARNING("An update of %zu bytes is too large to be shared", entry.size());

    m_sendQueue.insert(m_sendQueue.end(), group.begin(), group.end());
    // The group has used up the old header's sequence number, so the open datagram needs a new
    // one.
    m_open->header = NewHeader(StateUpdate);
}

std::deque<Network::Packet> UpdateOutbox::TakeQueue()
{
    if (m_open)
        StartDatagram();
    return std::exchange(m_sendQueue, {});
}

void UpdateOutbox::Acknowledge(const UDPPacketHeader& header)
{
    std::erase_if(m_unacknowledged, [&](const Network::Packet& packet) {
        const auto datagram = ParseDatagram(packet);
        return datagram && Acknowledges(header, datagram->header.sequence);
    });
}

void UpdateOutbox::ExpireUnacknowledged()
{
    for (; m_unacknowledged.size() > k_ackWindow; m_unacknowledged.pop_front())
    {
        auto datagram = ParseDatagram(m_unacknowledged.front());
        // Read as a signed number, so a count of 255 is -1 and is not sent again.
        if (datagram && static_cast<int8_t>(datagram->header.retries) > 0)
        {
            --datagram->header.retries;
            // Only the retry count differs; the sequence number stays the same.
            Queue(MakeDatagram(datagram->header, datagram->body));
        }
    }
}
} // namespace Multiplayer
