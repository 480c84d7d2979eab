/*
 * Builds, checks, splits and rejoins the datagrams that both sides exchange. MakeGroup cuts a
 * payload into datagrams with one sequence and numbered places; ParseDatagram checks those places,
 * and GroupAssembler relies on that when it counts pieces. UpdateGroups holds one assembler for
 * each entry type and bounds their total by age and size. ReceivedSequences writes
 * acknowledgements into outgoing headers, and Acknowledges reads them at the other end.
 */
#include "multiplayer/datagram.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace Multiplayer
{
namespace
{
// Headers are copied to and from the wire as they lie in memory, so their size and byte order are
// part of the protocol.
static_assert(k_prefixBytes == 34 && std::endian::native == std::endian::little);

// A snapshot's datagrams, which repeat two words, carry the least.
constexpr size_t k_maxGroupSize = k_maxJoinedBytes / (k_maxBodyBytes - 2 * sizeof(uint32_t)) + 2;
// No single group can reach the limit of UpdateGroups, so evicting the other groups is enough to
// get below it.
static_assert(k_maxGroupSize * k_maxBodyBytes < UpdateGroups::k_maxHeldBytes);

std::string_view GetProtocolId() { return qz_protocol_id ? qz_protocol_id : ""; }
} // namespace

std::optional<uint32_t> TakeWord(std::string_view& bytes)
{
    uint32_t word = 0;
    if (bytes.size() < sizeof word)
        return std::nullopt;

    std::memcpy(&word, bytes.data(), sizeof word);
    bytes.remove_prefix(sizeof word);
    return word;
}

// An id shorter than its field is padded with zeros, so the comparison stops at the first one.
bool IsProtocolId(std::string_view id) { return id.substr(0, id.find('\0')) == GetProtocolId(); }

std::optional<Datagram> ParseDatagram(const Network::Packet& packet)
{
    const std::string_view bytes = ViewOf(packet);
    if (bytes.size() < k_prefixBytes || bytes.size() > s_maxPacketSize ||
        !IsProtocolId(bytes.substr(0, k_protocolIdBytes)))
        return std::nullopt;

    Datagram datagram{.header = {}, .body = bytes.substr(k_prefixBytes)};
    UDPPacketHeader& header = datagram.header;
    std::memcpy(&header, bytes.data() + k_protocolIdBytes, sizeof header);
    // With every place below the group size, a group is complete as soon as that many different
    // places are held.
    if (datagram.IsGrouped() && (header.groupID >= header.groupSize || header.groupSize > k_maxGroupSize))
        return std::nullopt;
    return datagram;
}

Network::Packet MakeDatagram(UDPPacketHeader header, std::string_view body, std::string_view moreBody)
{
    if (body.size() + moreBody.size() > k_maxBodyBytes)
        throw std::length_error("The body does not fit into a datagram");

    char bytes[s_maxPacketSize];
    // The copy returns how many characters it wrote, and the fill pads from there to the end of
    // the field.
    std::fill(bytes + GetProtocolId().copy(bytes, k_protocolIdBytes), bytes + k_protocolIdBytes, '\0');
    header.time = std::time(nullptr);
    std::memcpy(bytes + k_protocolIdBytes, &header, sizeof header);

    char* end = std::ranges::copy(body, bytes + k_prefixBytes).out;
    end = std::ranges::copy(moreBody, end).out;
    return {bytes, static_cast<uint16_t>(end - bytes)};
}

std::vector<Network::Packet> MakeGroup(UDPPacketHeader header, std::string_view lead, std::string_view payload,
                                       size_t wholeWord)
{
    if (k_prefixBytes + lead.size() + payload.size() > k_maxJoinedBytes)
        return {};

    std::vector<std::string_view> pieces;
    // An empty payload still yields one datagram, which carries just the lead.
    for (size_t start = 0; pieces.empty() || start < payload.size(); start += pieces.back().size())
    {
        size_t end = start + k_maxBodyBytes - lead.size();
        // A cut inside the word moves back to its start, and the next piece then begins with the
        // whole word. With a word at offset 1000, a cut due at 1002 is made at 1000.
        if (end > wholeWord && end < wholeWord + sizeof(uint32_t))
            end = wholeWord;
        pieces.push_back(payload.substr(start, end - start));
    }

    std::vector<Network::Packet> group;
    header.groupSize = static_cast<uint16_t>(pieces.size());
    for (const std::string_view piece : pieces)
    {
        header.groupID = static_cast<uint16_t>(group.size());
        group.push_back(MakeDatagram(header, lead, piece));
    }
    return group;
}

std::optional<std::string> GroupAssembler::Add(const UDPPacketHeader& header, std::string_view piece)
{
    if (!IsCollecting(header))
        m_pieces.clear(), m_heldBytes = 0;
    m_sequence = header.sequence;
    m_groupSize = header.groupSize;

    std::string& held = m_pieces[uint16_t{header.groupID}];
    // A repeated piece replaces the held one and is counted once. If it is shorter, the unsigned
    // difference wraps and the sum still comes out right.
    m_heldBytes += piece.size() - held.size();
    held = piece;
    if (m_pieces.size() < m_groupSize)
        return std::nullopt;

    std::string joined;
    joined.reserve(m_heldBytes);
    // The map is ordered by place, so the pieces join correctly in whatever order they arrived.
    for (const auto& [id, bytes] : std::exchange(m_pieces, {}))
        joined += bytes;
    m_heldBytes = 0;
    return joined;
}

bool GroupAssembler::IsCollecting(const UDPPacketHeader& header) const
{
    return !m_pieces.empty() && header.sequence == m_sequence && header.groupSize == m_groupSize;
}

std::optional<std::string> UpdateGroups::Add(uint32_t type, const UDPPacketHeader& header, std::string_view piece,
                                             int64_t now)
{
    const auto group = m_groups.try_emplace(type).first;
    // This must be asked before Add, after which the new group counts as being collected. Later
    // pieces do not renew the time.
    if (!group->second.pieces.IsCollecting(header))
        group->second.begun = now;

    // Add may discard an older group as well as store a piece, so the total is corrected by the
    // whole difference.
    m_heldBytes -= group->second.pieces.GetHeldBytes();
    std::optional<std::string> joined = group->second.pieces.Add(header, piece);
    m_heldBytes += group->second.pieces.GetHeldBytes();
    if (joined)
    {
        Drop(group);
        return joined;
    }

    while (m_heldBytes > k_maxHeldBytes)
        Drop(FindOldestBesides(type));
    return std::nullopt;
}

void UpdateGroups::DropExpired(int64_t now)
{
    for (auto group = m_groups.begin(); group != m_groups.end();)
        if (now - group->second.begun > k_timeoutSeconds)
            Drop(group++);
        else
            ++group;
}

UpdateGroups::Groups::iterator UpdateGroups::FindOldestBesides(uint32_t type)
{
    auto oldest = m_groups.end();
    for (auto group = m_groups.begin(); group != m_groups.end(); ++group)
        if (group->first != type && (oldest == m_groups.end() || group->second.begun < oldest->second.begun))
            oldest = group;
    return oldest;
}

void UpdateGroups::Drop(Groups::iterator group)
{
    m_heldBytes -= group->second.pieces.GetHeldBytes();
    m_groups.erase(group);
}

void ReceivedSequences::Record(uint32_t sequence)
{
    m_highest = std::max(m_highest, sequence);
    m_latest.push_back(sequence);
    // The window holds the highest sequence and the 32 that the bit field can name.
    if (m_latest.size() > k_ackWindow)
        m_latest.pop_front();
}

void ReceivedSequences::Stamp(UDPPacketHeader& header) const
{
    header.ack = m_highest;
    header.ackBitfield = 0;
    // Bit 0 stands for the sequence just below the highest. With a highest of 10, sequence 7 sets
    // bit 2; 10 itself wraps to a huge number and is left out, since ack already names it.
    for (const uint32_t sequence : m_latest)
        if (const uint32_t bit = m_highest - sequence - 1; bit < 32)
            header.ackBitfield |= 1u << bit;
}

bool Acknowledges(const UDPPacketHeader& header, uint32_t sequence)
{
    // The inverse of Stamp. A sequence above ack wraps to a large number and counts as not
    // acknowledged.
    const uint32_t bit = header.ack - sequence - 1;
    return sequence == header.ack || (bit < 32 && (header.ackBitfield >> bit & 1));
}
} // namespace Multiplayer
