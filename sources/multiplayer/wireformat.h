#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <cstdint>
#include <vector>

// The framing of datagrams and TCP messages; docs/protocol.md describes it.

/// The first four bytes of every datagram. A host may replace it, before a session, to keep installations apart.
extern const char* qz_protocol_id;

/// For the host to read. Voices are scrambled with the setting "audioKey", whose default this is.
extern const char* s_audioEncryptionKey;

constexpr int s_maxPacketSize = 1400;

enum PacketType : uint8_t
{
    KeepAlive = 100,
    DiscoveryRequest,
    DiscoveryReply,
    StateSnapshot,
    StateUpdate
};

#pragma pack(push, 1)
struct UDPPacketHeader
{
    uint32_t sequence = 0;    ///< Shared by the datagrams of a group.
    uint32_t ack = 0;         ///< The highest sequence received from the peer.
    uint32_t ackBitfield = 0; ///< Bit i: `ack` - 1 - i was received too.
    PacketType type{};
    uint8_t retries = 0;      ///< How often a datagram that is taken for lost may be sent again.
    int64_t time = 0;         ///< Seconds since 1970.
    uint32_t clientSlots = 0; ///< From the server: bit n is set while slot n is taken.
    uint16_t groupID = 0;
    uint16_t groupSize = 1; ///< 0 means 1.
};
#pragma pack(pop)

struct TCPPacketHeader
{
    uint64_t dataSize = 0; ///< Of the whole message, this header included; 0 for a keep-alive.
};

/// Writes the protocol id and the header, stamped with the time, to the front of `body`, which must have room for
/// them. The result is a window onto `body`, positioned after them.
ZR::FileHandle ConstructPacketBody(std::vector<char>& body, UDPPacketHeader header);

/// Reads four bytes and tells whether they are the protocol id.
bool TevoranPrefix(ZR::FileHandle& file);
