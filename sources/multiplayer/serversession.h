#pragma once

#include "multiplayer/connectedclient.h"
#include "multiplayer/drawingnodequeue.h"
#include "multiplayer/multiplayerserver.h"
#include "multiplayer/statedistributor.h"
#include "multiplayer/tcpmessages.h"
#include "network/tcppacketmanager.h"
#include "network/udppacketmanager.h"
#include "statesync/worldstate.h"

#include <array>
#include <memory>
#include <mutex>

namespace Multiplayer
{
/// The work of a `MultiplayerServer`, without its thread and its clock: the sockets, the clients and the world state
/// that counts. `Open`, `Tick` and `Close` are for one thread at a time; the getters and the setter for any.
class ServerSession
{
public:
    /// Starts from a default world state. Clients of an earlier run keep their slots until they time out. False if the
    /// UDP port cannot be bound; a slot whose TCP port cannot be bound only goes without images.
    bool Open(const std::string& name, uint16_t port);
    void Close();

    /// Applies what has arrived and sends everyone the result. `now` is in whole seconds.
    void Tick(float dt, int64_t now);

    std::string GetName() const;
    std::string GetAccessCode() const;
    void SetAccessCode(const std::string& code);
    std::vector<MultiplayerServer::ClientInfo> GetClientInfo() const;

private:
    struct SlotStream
    {
        explicit SlotStream(uint16_t port) : tcp(port) {}

        TCPPacketManager tcp;
        MessageAssembler messages;
    };

    void ProcessUDPPacket(const Network::Packet& packet, int64_t now);
    void ProcessTCPPacket(const Network::Packet& chunk, uint32_t slot);
    void ProcessUpdate(const Datagram& datagram, ConnectedClient& client, int64_t now);
    void ApplyEntries(std::string_view entries, uint32_t slot, size_t limit = SIZE_MAX);
    /// Refuses one that would make the world state too large for a snapshot.
    void ApplyEntry(const ZR::FileHandle& stream, uint32_t slot);
    void AnswerDiscovery(const Network::Packet& request);
    void Reply(const Network::Packet& request, Network::Packet reply);

    /// Null if the sender is new and there is no free slot.
    ConnectedClient* FindOrAdmit(const Network::Packet& packet);
    void DropSilentClients(int64_t now);
    bool IsTaken(uint32_t slot) const { return slot < StateSync::k_userSlotCount && (m_slots >> slot & 1); }

    void Spin(float dt);
    void RelaySupplementalImage(uint32_t joinedSlots);
    void ResetSessionState();
    void ClearEvents();

    std::unique_ptr<UDPPacketManager> m_udp;
    std::array<std::unique_ptr<SlotStream>, StateSync::k_userSlotCount> m_streams;

    mutable std::mutex m_lock; ///< For the name, the code and changes to what `GetClientInfo` reads.
    std::string m_name;
    std::string m_accessCode;
    ClientTable m_clients;
    uint32_t m_slots = 0;

    StateSync::WorldState m_world;
    StateDistributor m_distributor;
    DrawingNodeQueue m_drawingNodes;
    bool m_hasRefusedOversized = false;
    std::string m_lastImageName;
    /// What was last relayed: a new image under the same name, as the room's TV picture always has, goes out too.
    ZR::FileHandle m_lastImage;
};
} // namespace Multiplayer
