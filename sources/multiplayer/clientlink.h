#pragma once

#include "multiplayer/datagram.h"
#include "multiplayer/sessionsettings.h"
#include "multiplayer/snapshotreceiver.h"
#include "multiplayer/tcpmessages.h"
#include "network/tcppacketmanager.h"
#include "network/udppacketmanager.h"

#include <map>
#include <utility>

namespace Multiplayer
{
/// A client's sockets, and what is half received on them.
class ClientLink
{
public:
    const uint16_t serverPort = GetServerPort();
    UDPPacketManager udp{GetClientPort()};
    TCPPacketManager tcp{k_firstClientPort, k_lastClientPort};

    SnapshotReceiver snapshots;
    MessageAssembler messages;
    /// By entry type and, for audio, the speaker's slot.
    std::map<std::pair<uint32_t, uint32_t>, GroupAssembler> updateGroups;
};
} // namespace Multiplayer
