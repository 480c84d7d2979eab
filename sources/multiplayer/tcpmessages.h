#pragma once

#include "network/packet.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Multiplayer
{
constexpr uint64_t k_maxTCPMessageBytes = 256 << 20;

/// Cuts the chunks that a `TCPPacketManager` receives into messages, separately for each connection.
class MessageAssembler
{
public:
    /// Calls `onEntry` for each message that the chunk completes. False for an impossible size, after which nothing on
    /// that connection can be trusted to be a message's start; the rest of it is ignored.
    bool Add(const Network::Packet& chunk, const std::function<void(std::string_view entry)>& onEntry);

private:
    struct Stream
    {
        std::string bytes;
        bool isBroken = false;
    };

    std::map<uint16_t, Stream> m_streams; ///< By the peer's port; only those inside a message.
};

/// The entry for an image; a handle without a file counts as empty.
std::string MakeSupplementalImageEntry(const std::string& name, const ZR::FileHandle& image);

/// The entry as one message, in chunks for `PacketManager::Send`. None, with a warning, if it is too large.
std::vector<Network::Packet> MakeTCPMessage(std::string_view entry);
} // namespace Multiplayer
