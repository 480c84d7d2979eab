/*
 * Keeps the shared world state of a session and its clients, each of which holds one slot, a bit
 * in m_slots. A tick takes in the UDP and TCP packets that have arrived, applies their entries to
 * the world, drops silent clients, sends the result to those who remain and clears what may be
 * sent only once. The ticking thread alone changes the world and the client map while the session
 * is open. m_lock guards the name, the access code and the client details that other threads may
 * ask for.
 */
#include "multiplayer/serversession.h"

#include "foundation/records/drawingnode.h"
#include "foundation/records/maskstroke.h"
#include "foundation/records/whiteboardstroke.h"
#include "multiplayer/sessionsettings.h"
#include "multiplayer/snapshot.h"
#include "statesync/stateprocessorregister.h"
#include "zrframework/zrlog.h"

#include <glm/gtc/matrix_transform.hpp>

#include <bit>

using namespace StateSync;

namespace Multiplayer
{
namespace
{
// Both limits are compared with whole seconds and must be exceeded: a client silent for 10 seconds
// stays, and at 11 it is dropped.
constexpr int64_t k_inactiveAfterSeconds = 1;
constexpr int64_t k_clientTimeoutSeconds = 10;
constexpr float k_spinRadiansPerSecond = -0.5f;
constexpr uint32_t k_nobody = 0;

// Puts the stream back where it was, because the processor that reads the entry next expects to
// find the type in front.
uint32_t PeekEntryType(const ZR::FileHandle& stream)
{
    const size_t start = stream.Tell();
    uint32_t type = 0;
    ZRSerialisation::Read(stream, type);
    stream.Seek(start);
    return type;
}
} // namespace

bool ServerSession::Open(const std::string& name, uint16_t port)
{
    auto udp = std::make_unique<UDPPacketManager>(port);
    // Tested before any member changes, so a port that cannot be bound leaves the session as it
    // was.
    if (!udp->IsOpen())
        return false;

    m_udp = std::move(udp);
    m_udp->Start();
    for (uint32_t slot = 0; slot < k_userSlotCount; ++slot)
    {
        m_streams[slot] = std::make_unique<SlotStream>(static_cast<uint16_t>(k_firstSlotPort + slot));
        // Nobody may connect to a slot until a client holds it. The loop below lifts this for
        // clients kept since before the last Close, which does not clear them. Listening starts
        // after both, so no connection is taken under the wrong rule.
        m_streams[slot]->tcp.AcceptOnlyFrom(k_nobody);
    }
    for (auto& [key, client] : m_clients)
    {
        // Snapshots are numbered from 0 again.
        client.acknowledgedSnapshot = 0;
        client.pendingAcks.clear();
        m_streams[client.slot]->tcp.AcceptOnlyFrom(client.address);
    }
    for (const auto& stream : m_streams)
        stream->tcp.Listen();

    m_distributor = {};
    m_world.Reset();
    m_world.m_buffer.SetRecordLimit(k_maxSnapshotRecordBytes);
    m_hasRefusedOversized = false;
    m_drawingNodes.Clear();

    std::lock_guard lock(m_lock);
    m_name = name;
    return true;
}

void ServerSession::Close()
{
    m_udp.reset();
    m_streams = {};
}

void ServerSession::Tick(float dt, int64_t now)
{
    const uint32_t previousSlots = m_slots;
    // A presenter dropped in the last tick is noticed here. This must come before the packets are
    // read: a client admitted from them could get the same slot, and would then pass for the
    // presenter.
    if (const uint32_t presenter = m_world.Values().GetPresenter(); presenter != 0 && !IsTaken(presenter))
        m_world.Values().narrationMenuState = 0;

    // The count is taken once, so packets that arrive during the loop wait for the next tick and
    // cannot prolong this one. UDP goes before TCP because a client gets its slot from a datagram,
    // and TCP data for a free slot is thrown away.
    for (uint32_t count = m_udp->GetReceivedCount(); count > 0; --count)
        ProcessUDPPacket(m_udp->PopReceived(), now);
    for (uint32_t slot = 0; slot < k_userSlotCount; ++slot)
        for (uint32_t count = m_streams[slot]->tcp.GetReceivedCount(); count > 0; --count)
            ProcessTCPPacket(m_streams[slot]->tcp.PopReceived(), slot);

    // Comes after the packets, so that a client heard in this tick is not dropped for its earlier
    // silence. It also means that a freed slot is given out in the next tick at the earliest,
    // where it shows up as newly joined.
    DropSilentClients(now);
    for (auto& [key, client] : m_clients)
        client.updateGroups.DropExpired(now);
    if (m_world.Values().spinData)
        Spin(dt);

    // The collected nodes must be in the buffer before Distribute sends it, and ClearEvents must
    // wait until it has.
    m_drawingNodes.Release(m_world.m_buffer);
    m_distributor.Distribute(m_world, m_clients, m_slots, *m_udp);
    RelaySupplementalImage(m_slots & ~previousSlots);

    // True only in the tick in which the last client leaves, so an empty session is not reset
    // again and again.
    if (previousSlots != 0 && m_slots == 0)
        ResetSessionState();
    ClearEvents();
}

void ServerSession::ProcessUDPPacket(const Network::Packet& packet, int64_t now)
{
    const auto datagram = ParseDatagram(packet);
    if (!datagram)
        return;
    // Answered before FindOrAdmit, so that looking for servers does not take up a slot.
    if (datagram->header.type == DiscoveryRequest)
        return AnswerDiscovery(packet);

    ConnectedClient* client = FindOrAdmit(packet);
    if (!client)
        return;
    {
        // GetClientInfo may be reading this client's details on another thread.
        std::lock_guard lock(m_lock);
        client->Hear(datagram->header, now);
    }

    if (datagram->header.type == StateUpdate)
        ProcessUpdate(*datagram, *client, now);
    else if (datagram->header.type == KeepAlive)
    {
        Reply(packet, MakeDatagram(client->MakeHeader(KeepAlive, m_slots)));
        // Raised after the header is made, so this reply still carries the current number.
        ++client->outgoingSequence;
    }
}

void ServerSession::ProcessTCPPacket(const Network::Packet& chunk, uint32_t slot)
{
    SlotStream& stream = *m_streams[slot];
    // The chunk has been taken from the queue in any case; for a free slot it ends here. Each
    // finished message is applied as one entry. When Add returns false, the slot's connections are
    // dropped.
    if (IsTaken(slot) && !stream.messages.Add(chunk, [&](std::string_view entry) { ApplyEntries(entry, slot, 1); }))
        stream.tcp.DropConnections();
}

void ServerSession::ProcessUpdate(const Datagram& datagram, ConnectedClient& client, int64_t now)
{
    if (!datagram.IsGrouped())
        return ApplyEntries(datagram.body, client.slot);

    std::string_view piece = datagram.body;
    // Each piece of a group starts with the entry type. It is taken off and checked before the
    // piece is stored, so pieces of an unknown type take no memory. Once Add returns the joined
    // text, the type is put in front again, as ApplyEntry needs it there.
    const auto type = TakeWord(piece);
    if (!type || !StateProcessorRegister::Find(*type))
        return;
    if (const auto joined = client.updateGroups.Add(*type, datagram.header, piece, now))
        ApplyEntries(Pack(*type) + *joined, client.slot, 1);
}

void ServerSession::ApplyEntries(std::string_view entries, uint32_t slot, size_t limit)
{
    ForEachEntry(
        entries, [&](const ZR::FileHandle& stream) { ApplyEntry(stream, slot); }, limit);
}

void ServerSession::ApplyEntry(const ZR::FileHandle& stream, uint32_t slot)
{
    // Read ahead of the processing, which moves the stream past the type; it is needed below for
    // the warning and for the drawing points.
    const uint32_t type = PeekEntryType(stream);
    try
    {
        StateProcessorRegister::ProcessClientState(&m_world, stream, slot);
    }
    catch (const StateBuffer::LimitExceeded&)
    {
        // Past the limit no snapshot could be sent, and every client would stop following. The entry has been read
        // whole, so the next one can be.
        if (!std::exchange(m_hasRefusedOversized, true))
            QZWARNING("S: Refused an entry of type %u from slot %u, which would make the world state too large to be "
                      "sent",
                      type, slot);
        return;
    }
    if (type == IStateProcessor::DrawingPoints)
        m_drawingNodes.Collect(m_world.m_buffer);
}

void ServerSession::AnswerDiscovery(const Network::Packet& request)
{
    const std::string rest = Pack(GetAccessCode(), StateProcessorRegister::GetProcessorHash());
    // The name is cut to the space left after the code, the hash and four bytes kept for Pack.
    // With a limit of 1000 bytes and a rest of 100, that leaves 896. Without this test the
    // subtraction could wrap around to a huge length; when there is no space, no reply is sent.
    if (rest.size() + sizeof(uint32_t) > k_maxBodyBytes)
        return;

    const std::string name = GetName().substr(0, k_maxBodyBytes - sizeof(uint32_t) - rest.size());
    Reply(request, MakeDatagram({.type = DiscoveryReply, .groupSize = 0}, Pack(name), rest));
}

void ServerSession::Reply(const Network::Packet& request, Network::Packet reply)
{
    reply.SetAddress(request.port, request.address);
    m_udp->Send(std::move(reply));
}

ConnectedClient* ServerSession::FindOrAdmit(const Network::Packet& packet)
{
    // The port sits above the 32 bits of the address, so two clients behind one address are told
    // apart by their ports.
    const uint64_t key = uint64_t{packet.port} << 32 | packet.address;
    if (const auto known = m_clients.find(key); known != m_clients.end())
        return &known->second;

    const std::string address = ip2str(packet.address);
    // Finds the lowest free slot by counting the ones from bit 0 up. The "| 1" makes slot 0 look
    // taken, so it is never given out, and 0 can stand for "no presenter". With slots 1 and 2
    // taken, m_slots is 6; 6 | 1 = 7 has three ones, so slot 3 is next and m_slots becomes 14.
    const uint32_t slot = std::countr_one(m_slots | 1);
    if (slot == k_userSlotCount)
    {
        QZWARNING("S: Could not connect client, all slots full: IP: %s Port: %d", address.c_str(), packet.port);
        return nullptr;
    }

    m_slots |= 1u << slot;
    m_streams[slot]->tcp.AcceptOnlyFrom(packet.address);
    Print(LogInfo, "S: Connected client: IP: %s Port: %d Slot: %u", address.c_str(), packet.port, slot);
    Print(LogGraphics, "Bit field: %u", m_slots);

    std::lock_guard lock(m_lock);
    ConnectedClient& client = m_clients[key];
    client.address = packet.address;
    client.port = packet.port;
    client.slot = slot;
    return &client;
}

void ServerSession::DropSilentClients(int64_t now)
{
    for (auto it = m_clients.begin(); it != m_clients.end();)
    {
        const ConnectedClient& client = it->second;
        const int64_t silence = now - client.lastHeard;
        // Set anew for each client in every tick, so the mark goes away as soon as the client is
        // heard again.
        m_world.Values().inactiveUsers[client.slot] = silence > k_inactiveAfterSeconds;
        if (silence <= k_clientTimeoutSeconds)
        {
            ++it;
            continue;
        }

        Print(LogInfo, "S: Lost connection with client: IP: %s Port: %d Slot: %u", ip2str(client.address).c_str(),
              client.port, client.slot);
        m_slots &= ~(1u << client.slot);
        Print(LogGraphics, "Bit field: %u", m_slots);

        // Leaves nothing behind for the next holder of the slot, who would otherwise get unsent
        // data or the start of a message meant for or sent by this client.
        SlotStream& stream = *m_streams[client.slot];
        stream.tcp.AcceptOnlyFrom(k_nobody);
        stream.tcp.DropConnections();
        stream.tcp.ClearSendQueue();
        stream.messages = {};
        m_drawingNodes.Forget(client.slot);

        // The map is changed under the lock because GetClientInfo may be walking it. The erase
        // comes last, since client refers to the element that it destroys.
        std::lock_guard lock(m_lock);
        it = m_clients.erase(it);
    }
}

void ServerSession::Spin(float dt)
{
    glm::mat4 placement = m_world.Values().projectTransformation;
    const glm::vec3 position(placement[3]);
    // Without its translation the project turns about its own position instead of the origin of
    // the world; the position is put back by the matrix on the left. At 0.02 seconds a tick the
    // angle is -0.01 radians, a full turn in about 12.6 seconds.
    placement[3] = {0.f, 0.f, 0.f, placement[3].w};

    const glm::mat4 translation = glm::translate(glm::mat4(1.f), position);
    m_world.Values().projectTransformation =
        glm::rotate(translation, k_spinRadiansPerSecond * dt, {0.f, 0.f, 1.f}) * placement;
}

void ServerSession::RelaySupplementalImage(uint32_t joinedSlots)
{
    // A new name or another file goes to every taken slot, an unchanged image only to those who
    // have just joined. The last image is remembered even if there is nobody to send it to.
    const bool hasChanged = m_world.m_supplementalImageName != m_lastImageName ||
                            m_world.m_supplementalImage.GetFile() != m_lastImage.GetFile();
    const uint32_t recipients = hasChanged ? m_slots : joinedSlots;
    m_lastImageName = m_world.m_supplementalImageName;
    m_lastImage = m_world.m_supplementalImage;
    if (recipients == 0 || !m_world.m_supplementalImage.Valid())
        return;

    // A newer image replaces one that a slow reader has not begun, which would otherwise wait for it without end.
    const auto chunks = MakeTCPMessage(MakeSupplementalImageEntry(m_lastImageName, m_world.m_supplementalImage));
    for (uint32_t slot = 0; slot < k_userSlotCount; ++slot)
        if (recipients >> slot & 1)
            m_streams[slot]->tcp.SendLatest(chunks);
}

// Clears the project, its shader and color settings, the drawing points and the image, so that the
// next clients do not start with them. Other values, such as the project's transformation, stay
// until Open resets the world.
void ServerSession::ResetSessionState()
{
    for (const auto section : {Sections::OpenedProject, Sections::AttachedProject, Sections::ShaderUniforms,
                               Sections::AttachedShaderUniforms})
        m_world.m_buffer.SetStringSlot(section, "");

    WorldValues& values = m_world.Values();
    values.shaderVariant = values.attachedShaderVariant = -1;
    values.colorPalette = values.attachedColorPalette = -1;
    values.colorMatrix = values.attachedColorMatrix = glm::ivec4(-1);

    m_drawingNodes.Clear();
    m_world.m_supplementalImageName.clear();
    m_world.m_supplementalImage = ZR::FileHandle::CreateInMemory();
}

// Strokes and drawing points travel in exactly one snapshot.
void ServerSession::ClearEvents()
{
    m_world.m_buffer.SetSlot(Sections::WhiteboardStrokes, {});
    // Unlike the strokes, this list is not emptied but refilled with default nodes, so it always
    // has one for each slot.
    m_world.m_buffer.SetSlot(Sections::DrawingPoints, std::vector<Records::DrawingNode>(k_userSlotCount));
    m_world.m_buffer.SetSlot(Sections::MaskStrokes, {});
}

std::string ServerSession::GetName() const
{
    std::lock_guard lock(m_lock);
    return m_name;
}

std::string ServerSession::GetAccessCode() const
{
    std::lock_guard lock(m_lock);
    return m_accessCode;
}

void ServerSession::SetAccessCode(const std::string& code)
{
    std::lock_guard lock(m_lock);
    m_accessCode = code;
}

std::vector<MultiplayerServer::ClientInfo> ServerSession::GetClientInfo() const
{
    // Held for the whole copy, so the result is a consistent picture that the caller can keep
    // after the map has changed.
    std::lock_guard lock(m_lock);
    std::vector<MultiplayerServer::ClientInfo> infos;
    for (const auto& [key, client] : m_clients)
        infos.push_back({client.address, client.port, client.loss, client.name});
    return infos;
}
} // namespace Multiplayer
