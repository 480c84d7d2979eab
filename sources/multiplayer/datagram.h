#pragma once

#include "multiplayer/wireformat.h"
#include "network/packet.h"
#include "zrframework/zrserialisation.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What client and server have in common over UDP: building and checking datagrams, groups, acknowledgements.
namespace Multiplayer
{
constexpr size_t k_protocolIdBytes = 4;
constexpr size_t k_prefixBytes = k_protocolIdBytes + sizeof(UDPPacketHeader);
constexpr size_t k_maxBodyBytes = s_maxPacketSize - k_prefixBytes;

/// The most that the datagrams of one group may carry.
constexpr size_t k_maxJoinedBytes = 8 << 20;

/// How many sequences one header can acknowledge, and so how many of anything are worth remembering.
constexpr size_t k_ackWindow = 33;

/// The values, serialised one after another.
template <class... Values>
std::string Pack(const Values&... values)
{
    const ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    (ZRSerialisation::Write(file, values), ...);
    return std::string(file.GetView());
}

/// Takes a word off the front of `bytes`; nothing if they are too few.
std::optional<uint32_t> TakeWord(std::string_view& bytes);

inline std::string_view ViewOf(const Network::Packet& packet)
{
    return {reinterpret_cast<const char*>(packet.data.get()), packet.length};
}

bool IsProtocolId(std::string_view id);

struct Datagram
{
    UDPPacketHeader header;
    std::string_view body; ///< Inside the packet.

    bool IsGrouped() const { return header.groupSize > 1; }
};

/// Nothing for a packet of another protocol, of an impossible size or with an impossible place in its group.
std::optional<Datagram> ParseDatagram(const Network::Packet& packet);

/// Stamps the header with the time. The body, given in two parts, must fit.
Network::Packet MakeDatagram(UDPPacketHeader header, std::string_view body = {}, std::string_view moreBody = {});

/// As many datagrams as `payload` needs, each of whose bodies begins with `lead`; none if the payload is too large. No
/// cut falls inside the word at offset `wholeWord` of the payload.
std::vector<Network::Packet> MakeGroup(UDPPacketHeader header, std::string_view lead, std::string_view payload,
                                       size_t wholeWord = 0);

/// Collects the pieces of one group at a time, in any order.
class GroupAssembler
{
public:
    /// The joined pieces, once this was the last one missing. A piece of another group discards those held.
    std::optional<std::string> Add(const UDPPacketHeader& header, std::string_view piece);

    /// Whether pieces of the group of `header` are held.
    bool IsCollecting(const UDPPacketHeader& header) const;
    size_t GetHeldBytes() const { return m_heldBytes; }

private:
    uint32_t m_sequence = 0;
    uint16_t m_groupSize = 0;
    std::map<uint16_t, std::string> m_pieces;
    size_t m_heldBytes = 0;
};

/// A sender's unfinished groups, one for each entry type, in bounds that no sender can stretch: a group that has not
/// finished a few seconds after its first piece is dropped, and so are the oldest whenever they hold more than twice
/// the largest group.
class UpdateGroups
{
public:
    static constexpr int64_t k_timeoutSeconds = 2;
    static constexpr size_t k_maxHeldBytes = 2 * k_maxJoinedBytes;

    /// The joined pieces of a group of this entry type, once this was the last one missing. `now` is in seconds.
    std::optional<std::string> Add(uint32_t type, const UDPPacketHeader& header, std::string_view piece, int64_t now);
    /// Drops the groups that have taken longer than the timeout.
    void DropExpired(int64_t now);

    size_t GetHeldBytes() const { return m_heldBytes; }

private:
    struct Group
    {
        GroupAssembler pieces;
        int64_t begun = 0;
    };

    using Groups = std::map<uint32_t, Group>;

    /// Never the end: a single group is smaller than the bound.
    Groups::iterator FindOldestBesides(uint32_t type);
    void Drop(Groups::iterator group);

    Groups m_groups;
    size_t m_heldBytes = 0;
};

/// The latest sequences received from a peer.
class ReceivedSequences
{
public:
    void Record(uint32_t sequence);
    /// Fills `ack` and `ackBitfield`.
    void Stamp(UDPPacketHeader& header) const;

private:
    uint32_t m_highest = 0;
    std::deque<uint32_t> m_latest;
};

/// Whether the sender of `header` says that it has received `sequence`.
bool Acknowledges(const UDPPacketHeader& header, uint32_t sequence);

/// Calls `apply` with a stream at each entry of `entries`, up to the first one that is damaged or of an unknown type.
/// False if there was such a one.
template <class Apply>
bool ForEachEntry(std::string_view entries, Apply apply, size_t limit = SIZE_MAX)
try
{
    for (const ZR::FileHandle stream = ZR::FileHandle::ViewOf(entries); stream.GetRemaining() > 0 && limit > 0; --limit)
        apply(stream);
    return true;
}
catch (const std::exception&)
{
    return false;
}
} // namespace Multiplayer
