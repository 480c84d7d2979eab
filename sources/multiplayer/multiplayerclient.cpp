/*
 * Runs the client's end of a session one frame at a time. `Update` takes in the waiting packets
 * and applies them to the borrowed world state, then sends the outbox's queue or writes it to the
 * recording, and last lays the user's own unacknowledged changes over the world state again. The
 * state decides which of these steps run, and a silent server can end the session midway through a
 * frame. The sockets live from `Init` to `Deinit`, the outbox as long as the client.
 */
#include "multiplayer/multiplayerclient.h"

#include "configsettings/configmanager.h"
#include "multiplayer/clientlink.h"
#include "multiplayer/updateoutbox.h"
#include "statesync/stateprocessorregister.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"

#include <algorithm>

using namespace Multiplayer;
using StateSync::k_userSlotCount;
using StateSync::WorldState;

namespace
{
// Compared with `>`, so a silence of exactly 5 still counts as alive.
constexpr int64_t k_serverTimeoutSeconds = 5;

/// Whether the user sees an entry of this type before the server has sent it back.
bool IsReplayed(uint32_t type)
{
    // The lookup comes first, so a type without a processor yields true before its publishing row
    // is asked for.
    return !StateProcessorRegister::Find(type) || !StateProcessorRegister::GetPublishing(type).Has(StateSync::Awaited);
}

// `limit` caps how many entries are applied; callers that hold exactly one entry, or want only the
// leading one, pass 1.
void ApplyEntries(WorldState* world, std::string_view entries, size_t limit = SIZE_MAX)
{
    ForEachEntry(
        entries, [=](const ZR::FileHandle& stream) { StateProcessorRegister::ProcessState(world, stream, false); },
        limit);
}

// An ungrouped datagram holds whole entries and is applied at once. A grouped one holds a piece of
// a single entry, which waits in `updateGroups` until the rest has come.
void ProcessUpdate(const Datagram& datagram, ClientLink& link, WorldState* world)
{
    if (!datagram.IsGrouped())
        return ApplyEntries(world, datagram.body);

    // Each `TakeWord` shortens `piece`. Only audio has its slot read here, so that two speakers'
    // groups stay apart; other types share slot 0 of their type.
    std::string_view piece = datagram.body;
    const auto type = TakeWord(piece);
    const auto slot = type == IStateProcessor::UserAudioBuffer ? TakeWord(piece) : 0;
    if (!type || !StateProcessorRegister::Find(*type) || !slot || *slot >= k_userSlotCount)
        return;

    // The words taken off above, which every piece repeats. They are put back once, in front of
    // the joined pieces, because the processor expects a complete entry.
    const std::string_view lead = datagram.body.substr(0, datagram.body.size() - piece.size());
    if (auto joined = link.updateGroups[{*type, *slot}].Add(datagram.header, piece))
        ApplyEntries(world, joined->insert(0, lead), 1);
}
} // namespace

MultiplayerClient::MultiplayerClient(WorldState* worldState)
    : m_worldState(worldState), m_outbox(std::make_unique<UpdateOutbox>())
{
}

// Defined here because the header only forward-declares `UpdateOutbox` and `ClientLink`, and
// `unique_ptr` needs the complete types to delete them.
MultiplayerClient::~MultiplayerClient() = default;

void MultiplayerClient::Init()
{
    if (m_link)
        return;

    m_link = std::make_unique<ClientLink>();
    m_link->udp.Start();
    m_outbox->Reset();

    m_state = Discovering;
    m_userSlot = -1;
    m_time = 0;
    m_worldState->Reset();
}

// Leaves the state as it is, so call `Disconnect` first; the methods that use the sockets test
// `m_link`.
void MultiplayerClient::Deinit() { m_link.reset(); }

void MultiplayerClient::DiscoverLocalServers()
{
    // Cleared before the link is tested, so the list is empty even when no request can go out.
    m_discoveredServers.clear();
    if (!m_link)
        return;

    Network::Packet request = MakeDatagram(NewUDPPacketHeader(DiscoveryRequest));
    request.SetAddress(m_link->serverPort, Network::k_broadcastAddress);
    request.SetBroadcast();
    m_link->udp.Send(std::move(request));
}

std::vector<ServerInfo> MultiplayerClient::GetLocalServerList() const
{
    std::vector<ServerInfo> servers;
    for (const auto& [address, server] : m_discoveredServers)
        servers.push_back(server);
    return servers;
}

// A refused code leaves the state and the server as they were, so the caller learns the outcome
// from `GetState`.
void MultiplayerClient::Connect(ServerInfo server, const std::string& accessCode)
{
    m_areMenusDirty = {true, true};
    m_isMuted = true;
    if (server.accessCode.empty() || server.accessCode == accessCode)
    {
        m_serverInfo = std::move(server);
        m_state = Connected;
        // Starts the timeout afresh. With the time of an earlier session, the first
        // `SendOrTimeOut` could give up before the server had a chance to answer.
        m_lastHeard = GetSessionSeconds();
        m_outbox->Reset();
    }
    Print(LogInfo, "%lu\n", static_cast<unsigned long>(m_serverInfo.address));
}

// Closes the sockets but keeps the link object, so `Init` still does nothing until `Deinit` has
// been called.
void MultiplayerClient::Disconnect()
{
    m_serverInfo = {};
    m_state = Off;
    m_userSlot = -1;
    if (m_link)
    {
        m_link->udp.Close();
        m_link->tcp.Close();
    }
    m_areMenusDirty = {true, true};
    m_isMuted = false;
}

// `m_time` is not reset, so the stamps in the recording go on from the last `Init` or `SetTime`.
void MultiplayerClient::Record(ZR::FileHandle file)
{
    m_state = Recording;
    m_recordingFile = std::move(file);
    m_userSlot = 0;
    m_recordedProjects.clear();
}

void MultiplayerClient::Update(float elapsedSeconds)
{
    m_time += elapsedSeconds;
    if (m_state == Off)
        return;

    // Before the sending step, so that these values leave in the same frame.
    if (m_state == Connected)
        RefreshIdentity();
    Receive();

    // A paused client keeps sending and can still time out. In the other states the queue is
    // emptied all the same: a recording stores each datagram without its prefix, and while
    // discovering the datagrams are dropped.
    if (m_state == Connected || m_state == Paused)
        SendOrTimeOut();
    else
        for (const Network::Packet& datagram : m_outbox->TakeQueue())
            if (m_state == Recording && datagram.length >= k_prefixBytes)
                WriteRecordedUpdate(ViewOf(datagram).substr(k_prefixBytes));

    m_outbox->ExpireUnacknowledged();
    // The state is tested anew because `SendOrTimeOut` may just have disconnected. The replay
    // comes after `Receive`, so that it covers what this frame's snapshots wrote.
    if (m_state == Connected)
        ReplayUnacknowledged();
    else
        m_outbox->ForgetUnacknowledged();
}

// Published every connected frame, so a changed setting needs no notification of its own.
void MultiplayerClient::RefreshIdentity()
{
    UpdateUserName(ConfigManager::GetStringVariable("avatarName"));
    UpdateUserAffiliation(ConfigManager::GetStringVariable("avatarAffiliation"));
    UpdateUserColor(ConfigManager::GetIntVariable("avatarColorARGB"));
    UpdateIsMuted();
    UpdateUserAvatarInfo(ConfigManager::GetStringVariable("avatarGlbURL"),
                         static_cast<uint8_t>(ConfigManager::GetIntVariable("avatarGlbVersion")));
}

void MultiplayerClient::Receive()
{
    m_worldState->m_arrivedDrawingNodes.clear();
    if (!m_link)
        return;

    // Only what is there now, so that a flood cannot hold up the frame for good.
    for (uint32_t i = 0, count = m_link->udp.GetReceivedCount(); i < count; ++i)
        ProcessUDPPacket(m_link->udp.PopReceived(), i == 0);
    for (uint32_t count = m_link->tcp.GetReceivedCount(); count > 0; --count)
        ProcessTCPPacket(m_link->tcp.PopReceived());
    // Comes last, so that pieces received in this frame can still complete their groups.
    m_link->snapshots.DropStaleGroups();
}

void MultiplayerClient::ProcessUDPPacket(Network::Packet packet, bool isFirstOfFrame)
{
    const auto datagram = ParseDatagram(packet);
    if (!datagram)
        return;

    const UDPPacketHeader& header = datagram->header;
    // Handled before the sender is checked, since replies come from servers the user has not
    // joined.
    if (header.type == DiscoveryReply)
        return ProcessDiscoveryReply(ZR::FileHandle::ViewOf(datagram->body), packet.address);
    if (packet.address != m_serverInfo.address)
        return;

    // Any parsed datagram from the joined server, whatever its type, refreshes the slots and puts
    // off the timeout.
    m_clientSlots = header.clientSlots;
    m_lastHeard = GetSessionSeconds();
    // Returns before `RecordReceived`, so the sequence of an update is not noted there.
    if (header.type == StateUpdate)
        return ProcessUpdate(*datagram, *m_link, m_worldState);

    if (header.type != StateSnapshot)
        return m_outbox->RecordReceived(header.sequence);

    // The server takes an acknowledged snapshot for the base of its deltas. Its acknowledgements count only with the
    // snapshot that shows what they acknowledge: a keep-alive's would end the replay of the user's own changes while
    // the world still holds an older snapshot.
    if (ProcessSnapshot(header, packet, isFirstOfFrame))
    {
        m_outbox->Acknowledge(header);
        m_outbox->RecordReceived(header.sequence);
    }
}

void MultiplayerClient::ProcessTCPPacket(Network::Packet packet)
{
    if (!m_link->messages.Add(packet, [this](std::string_view entry) { ApplyEntries(m_worldState, entry, 1); }))
        m_link->tcp.DropConnections();
}

void MultiplayerClient::ProcessDiscoveryReply(ZR::FileHandle body, uint32_t address)
{
    ServerInfo server;
    server.address = address;
    try
    {
        ZRSerialisation::Serialiser(std::move(body), ZRSerialisation::Serialiser::Reading)(
            server.name, server.accessCode, server.procHash);
    }
    catch (const std::exception&)
    {
        return;
    }

    // The first reply from an address wins; a repeated one changes nothing.
    if (!m_discoveredServers.emplace(address, server).second)
        return;

    Print(LogInfo, "C: Discovered ServerInfo: %s (%s)", server.name.c_str(), ip2str(address).c_str());
    // A recording relies on slot 0, so it keeps it.
    if (m_state != Recording)
        m_userSlot = -1;
}

// Returns false for a snapshot that must not be acknowledged. The caller has parsed the packet, so
// the prefix is known to be there.
bool MultiplayerClient::ProcessSnapshot(const UDPPacketHeader& header, const Network::Packet& packet,
                                        bool isFirstOfFrame)
{
    std::string_view piece = ViewOf(packet).substr(k_prefixBytes);
    const auto slot = TakeWord(piece);
    const auto number = TakeWord(piece);
    // Testing `number` covers `slot` too: a body too short for the first word has no second. Slot
    // 0 is not a connected user's, so valid slots run from 1 to `k_userSlotCount` - 1.
    if (!number || *slot == 0 || *slot >= k_userSlotCount)
        return false;

    // True for the first snapshot after joining and when the slot changes, so TCP is not
    // reconnected for each snapshot.
    if (static_cast<int>(*slot) != m_userSlot)
        TakeSlot(*slot);
    return m_link->snapshots.Receive(header, *number, piece, !isFirstOfFrame, *m_worldState);
}

void MultiplayerClient::TakeSlot(uint32_t slot)
{
    // Each slot has a TCP port of its own: slot 3 connects to `k_firstSlotPort` + 3.
    m_showTCPWarning = !m_link->tcp.Connect(m_serverInfo.address, static_cast<uint16_t>(k_firstSlotPort + slot));
    m_userSlot = static_cast<int>(slot);
    // Follows the assignment of the slot, which `BeginEntry` reads. Published here and not every
    // frame, so that the setting does not override an emotion chosen later.
    UpdateAvatarEmotion(static_cast<uint8_t>(ConfigManager::GetIntVariable("avatarEmotion")));
}

void MultiplayerClient::SendOrTimeOut()
{
    if (GetSessionSeconds() - m_lastHeard > k_serverTimeoutSeconds)
    {
        // Copied because `Disconnect` clears `m_serverInfo`, which the message still needs.
        const ServerInfo lost = m_serverInfo;
        Disconnect();
        Deinit();
        Print(LogInfo, "C: Lost connection with %s (%s)", lost.name.c_str(), ip2str(lost.address).c_str());
        return;
    }

    const std::deque<Network::Packet> queue = m_outbox->TakeQueue();
    for (const Network::Packet& datagram : queue)
    {
        SendToServer(datagram);
        m_outbox->AwaitAcknowledgement(datagram);
    }
    // With nothing queued, a keep-alive goes out instead. It is not kept for acknowledgement, as
    // it holds no change to replay.
    if (queue.empty())
        SendToServer(MakeDatagram(NewUDPPacketHeader(KeepAlive)));
}

void MultiplayerClient::SendToServer(Network::Packet packet)
{
    if (!m_link || m_serverInfo.address == 0)
        return;

    packet.SetAddress(m_link->serverPort, m_serverInfo.address);
    m_link->udp.Send(std::move(packet));
}

// Snapshots lag behind the user's own changes, which would flicker back until the server has seen them.
void MultiplayerClient::ReplayUnacknowledged()
{
    for (const Network::Packet& packet : m_outbox->GetUnacknowledged())
    {
        const auto datagram = ParseDatagram(packet);
        std::string_view entries = datagram ? datagram->body : "";
        // A datagram opened and sent without entries carries only acknowledgements.
        const auto type = TakeWord(entries);
        // `type` is empty if parsing failed, which guards the use of `datagram`. A grouped
        // datagram is skipped because its piece is not a whole entry.
        if (type && !datagram->IsGrouped() && IsReplayed(*type))
            ApplyEntries(m_worldState, datagram->body, 1);
    }
}

// Each record is the time, the byte count and the bytes: 40 bytes of entries are preceded by
// `m_time` and the number 40, so a reader knows where the next record starts.
void MultiplayerClient::WriteRecordedUpdate(std::string_view entries)
{
    ZRSerialisation::Serialiser writer(m_recordingFile, ZRSerialisation::Serialiser::Writing);
    writer.WriteDouble(m_time);
    writer.WriteUInt(static_cast<uint32_t>(entries.size()));
    writer.WriteBytes(entries.data(), entries.size());
}

UDPPacketHeader MultiplayerClient::NewUDPPacketHeader(PacketType type) { return m_outbox->NewHeader(type); }

ZR::FileHandle MultiplayerClient::CreateUpdatePacket(IStateProcessor::Types type)
{
    const ZR::FileHandle datagram = ConstructPacketBody(m_outbox->GetPacketBuffer(), NewUDPPacketHeader(StateUpdate));
    ZRSerialisation::Write(datagram, type);
    return datagram;
}

void MultiplayerClient::PushUpdatePacket(Network::Packet& packet)
{
    // A recording may run without sockets, so the port then comes from `GetServerPort`.
    packet.SetAddress(m_link ? m_link->serverPort : GetServerPort(), m_serverInfo.address);
    if (m_state != Off)
        m_outbox->Queue(packet);
}

void MultiplayerClient::WritePendingPacketFragments(ZR::FileHandle& file, bool startsWithEntry)
{
    // The minimum keeps the seek inside a file shorter than the prefix. With the 34 byte prefix, a
    // 100 byte file leaves an entry of 66.
    file.Seek(std::min(startsWithEntry ? 0 : k_prefixBytes, file.GetSize()));
    std::string entry(file.GetRemaining(), '\0');
    if (m_state != Off && file.Read(entry.data(), entry.size()))
        PublishLargeEntry(entry);
}

// While recording, a large entry is written at once, whereas smaller ones wait in the outbox for
// the next `Update`.
void MultiplayerClient::PublishLargeEntry(std::string_view entry)
{
    if (m_state != Recording)
        return m_outbox->QueueAlone(entry);

    m_outbox->StartDatagram();
    WriteRecordedUpdate(entry);
}
