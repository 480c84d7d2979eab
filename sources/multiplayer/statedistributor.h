#pragma once

#include "multiplayer/connectedclient.h"
#include "multiplayer/snapshot.h"

#include <deque>

class PacketManager;

namespace StateSync
{
class WorldState;
}

namespace Multiplayer
{
/// Sends each client, once per tick, the change since the snapshot it last acknowledged, and everyone's voice.
class StateDistributor
{
public:
    /// Numbers the world state as the next snapshot and queues it on `udp` for every client.
    void Distribute(StateSync::WorldState& world, ClientTable& clients, uint32_t clientSlots, PacketManager& udp);

private:
    const Snapshot* FindBase(const ConnectedClient& client) const;
    std::map<const Snapshot*, SnapshotPayload> EncodeForEachBase(const Snapshot& snapshot,
                                                                 const ClientTable& clients) const;
    void SendClientState(ConnectedClient& client, const SnapshotPayload& payload, uint32_t clientSlots,
                         PacketManager& udp);

    uint32_t m_snapshotNumber = 0;
    std::deque<Snapshot> m_history; ///< Consecutive, ending with the last one sent.
    bool m_hasWarnedOfSize = false;
};
} // namespace Multiplayer
