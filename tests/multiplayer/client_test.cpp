/*
 * Runs a multiplayer client offline, while recording into memory, and in a session with a server
 * the test plays over loopback UDP, then drives the outbox, the snapshot receiver and the drawing
 * node queue without a socket. Many checks compare packed bytes, so a stray write shows wherever
 * it lands. A session test builds the server first, lets it join the client, reads the sequence
 * number of the client's datagram and answers with snapshots that acknowledge that number or the
 * one before it. The client's world after each delivered answer is the result. The settings are
 * shared by the whole process, so each set-up writes again those it depends on.
 */
#include "configsettings/configmanager.h"
#include "foundation/records/drawingnode.h"
#include "multiplayer/drawingnodequeue.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/snapshotreceiver.h"
#include "multiplayer/updateoutbox.h"
#include "network/udppacketmanager.h"
#include "statesync/sectiontypes.h"
#include "statesync/stateprocessorregister.h"

#include <gmock/gmock.h>

#include <chrono>
#include <map>
#include <thread>

using namespace Multiplayer;
using namespace StateSync;

namespace
{
// As constructed, the client is offline and its updates go straight into `world`; after
// StartRecording the same calls go into `recording` and leave `world` as it was.
struct Client : testing::Test
{
    Client()
    {
        ConfigManager::m_variables.SetInt("localUDP", 0);
        ConfigManager::m_variables.SetInt("serverUDP", 80);
        world.Reset();
    }

    void StartRecording()
    {
        client.Init();
        client.Record(recording);
    }

    /// The entries of all records, joined.
    std::string FinishRecording()
    {
        // This update writes out what the calls before it have gathered, stamped with the time
        // passed. 0.5 has an exact form in float and double, so the time read back can be compared
        // for equality.
        client.Update(0.5f);
        std::string entries, record;
        double time = 0;
        // The recording was written through this same handle, so it has to be rewound first. Each
        // pass reads one time and one string, and the loop's step then appends the string.
        for (recording.Seek(0); recording.GetRemaining() > 0; entries += record)
            ZRSerialisation::Serialiser(recording, ZRSerialisation::Serialiser::Reading)(time, record);
        EXPECT_EQ(time, 0.5);
        return entries;
    }

    // Both passes of the replay test call this, so their results can differ only by the path the
    // values took. The inputs include a string longer than its field, a text of several datagrams
    // and a map that outgrows one.
    void WriteOneOfEachKind()
    {
        std::vector<glm::vec4> planes(3, glm::vec4(1.f));
        client.UpdateCutplanes(planes);
        client.UpdateROI({glm::vec3(1.f), glm::vec3(2.f)}, true, false);
        client.UpdateHandleTransforms(glm::mat4(2.f), glm::mat4(3.f));
        client.UpdateConfetti({1.5, true});
        // Six characters more than the world keeps: the stored hash is cut to its first 64.
        client.UpdateMultiTrackingHash(std::string(70, 'h'));
        client.UpdateOpenedProject("brain");
        client.UpdateToolNames("pen", "ruler");
        client.UpdateShaderUniforms(std::string(5000, 'u'));
        client.UpdateLabels({{{1, 2, 3}, "soma", 0.5f}});
        client.UpdateRasterPalette(Raster::ConstructEmpty(Raster::RGBA8, {256, 1, 1}));
        client.UpdateSelectedMesh("");

        // 200 pairs of two four-byte ints are 1600 bytes, while a full datagram has 1400.
        std::map<int, int> tooLargeForADatagram;
        for (int i = 0; i < 200; ++i)
            tooLargeForADatagram[i] = i;
        client.UpdateCountingPointColorMap(tooLargeForADatagram);
    }

    // Declared before the client, which holds its address, so that it is constructed first and
    // destroyed last.
    WorldState world;
    MultiplayerClient client{&world};
    ZR::FileHandle recording = ZR::FileHandle::CreateInMemory();
};

// Copies the world's fixed values and its packed sections, so a snapshot stays as it was when the
// test changes the world afterwards and can still serve as the base of a delta.
Snapshot SnapshotOf(const WorldState& world, uint32_t number)
{
    return {number, std::string(world.m_values.GetView()), Pack(world.m_buffer)};
}

// Nodes differ in x alone, so x tells which node came out of a queue or snapshot.
Records::DrawingNode PointAt(float x)
{
    return {.position = {x, 0, 0}, .strokeId = 4, .command = Records::NodeCommand::AddPoint};
}

// Builds a whole section, one node for each user slot, with default nodes in the slots not named.
// {{2, PointAt(1)}} fills index 2 and leaves the rest empty, and {} is the section without any
// node. A slot must be below k_userSlotCount, as it is used as an index unchecked; of two nodes
// for one slot the later stays.
std::vector<Records::DrawingNode> DrawingPointsOf(
    std::initializer_list<std::pair<uint32_t, Records::DrawingNode>> nodes)
{
    std::vector<Records::DrawingNode> section(k_userSlotCount);
    for (const auto& [slot, node] : nodes)
        section[slot] = node;
    return section;
}
} // namespace

// The first pass stores offline and keeps the packed result. The second records the same calls,
// which must leave the world untouched, and then replays the entries into it. Equal bytes at the
// end mean that recording and replay lose nothing the direct path stores.
TEST_F(Client, RecordingReplaysToWhatTheSameCallsStoreOffline)
{
    WriteOneOfEachKind();
    EXPECT_FALSE(world.m_isDirty);
    EXPECT_EQ(world.m_buffer.GetSlot(Sections::SecondToolNames)[0], "ruler");
    EXPECT_EQ(std::string(world.Values().multiTrackingHash), std::string(64, 'h'));
    const std::string offline = Pack(world);

    StartRecording();
    const std::string defaults = Pack(world);
    WriteOneOfEachKind();
    const std::string entries = FinishRecording();
    EXPECT_EQ(Pack(world), defaults);
    EXPECT_THAT(client.GetRecordedProjects(), testing::ElementsAre("brain"));

    EXPECT_TRUE(
        ForEachEntry(entries, [&](auto stream) { StateProcessorRegister::ProcessState(&world, stream, false); }));
    // Compared inside EXPECT_TRUE, so a failure does not print two whole packed worlds.
    EXPECT_TRUE(Pack(world) == offline);
}

// Offline, the first group of calls must not change one byte of the packed world, while the
// hardware type is stored in slot 0.
TEST_F(Client, OfflineWritersLeaveSessionValuesAlone)
{
    const std::string defaults = Pack(world);
    client.UpdateIsRoomOn(false);
    client.UpdateUserName("Ada");
    client.UpdateRoiMask({});
    client.UpdateLeftRadialSelection(3);
    client.SetIsNarrationPlaying(true);
    client.UpdateShaderVariant(1);
    client.UpdateHeadTransform(glm::mat4(1.f));
    EXPECT_TRUE(Pack(world) == defaults);

    client.UpdateHardwareType(2);
    EXPECT_EQ(world.Values().hardwareTypes[0], 2);
    // Pausing changes where the head transform goes: the call that had to leave the world alone
    // above must now be found in slot 0.
    client.Pause();
    client.UpdateHeadTransform(glm::mat4(1.f));
    EXPECT_TRUE(world.Values().headTransforms[0] == glm::mat4(1.f));
}

// Entries are expected in the order of the calls, each reduced to what a recording may hold: muted
// sound keeps its length but not its samples, and an image keeps its name but not its content.
TEST_F(Client, RecordsSilenceWhenMutedAndNoImageBytes)
{
    StartRecording();
    const std::vector<short> samples(1354, -7);
    client.SetIsMuted(true);
    // The length is in bytes, not samples: 1354 shorts of two bytes are 2708.
    client.UpdateAudioBuffer(samples.data(), 2708, 2.0);
    client.UpdateSupplementalImage("slide", ZR::FileHandle::CopyOf("pixels"));
    client.UpdateAreMenusOpen(0b1010, true);

    // The sound is 2708 zero bytes in place of the samples of -7, and the image's name is followed
    // by a size of 0. The menu flag lands in the lowest bit, so 0b1010 with true becomes 0b1011.
    EXPECT_EQ(FinishRecording(), Pack(400, 0, 2.0, std::string(2708, '\0'), 700, std::string("slide"), uint64_t{0}) +
                                     Pack(254, 0, 7, 220, 0b1011));
}

// One type names a value of either project, and the slot picks the entry it is stored or recorded
// under. The attached project's variant must therefore leave the loaded one's alone.
TEST_F(Client, PublishesAProjectsValueUnderThatProjectsEntry)
{
    const int loadedVariant = world.Values().shaderVariant;
    client.Publish(ProjectSlot::Attached, IStateProcessor::ShaderVariant, 4);
    EXPECT_EQ(world.Values().attachedShaderVariant, 4);
    EXPECT_EQ(world.Values().shaderVariant, loadedVariant);

    // Both refusals have to come before anything is written, which the unchanged bytes prove. The
    // first type has no entry of its own for a project; the second has a value of another size,
    // four bytes for one.
    const std::string before = Pack(world);
    EXPECT_THROW(client.Publish(ProjectSlot::Attached, IStateProcessor::HeadTransform, glm::mat4(2.f)),
                 std::invalid_argument);
    EXPECT_THROW(client.Publish(IStateProcessor::FrameHz, 3), std::logic_error) << "an int for a byte";
    EXPECT_TRUE(Pack(world) == before);

    StartRecording();
    client.Publish(ProjectSlot::Attached, IStateProcessor::FrameHz, uint8_t{3});
    client.Publish(ProjectSlot::Loaded, IStateProcessor::OpenedProject, std::string("brain"));
    EXPECT_EQ(FinishRecording(), Pack(249, uint8_t{3}) + Pack(500, std::string("brain")));
}

// The state is read right after Connect, with no update and no server to answer, so the client
// itself compares the codes. A wrong code leaves it discovering and muted; a server described
// without a code is joined whatever was typed.
TEST_F(Client, JoinsOnlyWithTheRightAccessCode)
{
    client.Init();
    client.Connect({.address = 1, .accessCode = "1234"}, "123");
    EXPECT_EQ(client.GetState(), MultiplayerClient::Discovering);
    EXPECT_TRUE(client.GetIsMuted());
    client.Connect({.address = 1}, "anything");
    EXPECT_EQ(client.GetState(), MultiplayerClient::Connected);
}

namespace
{
/// A server played by the test, one datagram at a time, for a client that joins it on this machine.
class ScriptedServer
{
public:
    // Not 0, the slot written offline, so a value stored under the wrong user is noticed.
    static constexpr uint32_t k_slot = 1;

    // Points the shared settings at this server's port. It has to run before the client connects,
    // or the client would send to whatever port an earlier test left there.
    ScriptedServer()
    {
        VariableConfigurations& settings = ConfigManager::m_variables;
        for (const char* name : {"localUDP", "avatarColorARGB", "avatarEmotion", "avatarGlbVersion"})
            settings.SetInt(name, 0);
        for (const char* name : {"avatarName", "avatarAffiliation", "avatarGlbURL"})
            settings.SetString(name, "");
        settings.SetInt("serverUDP", m_port);
        m_udp.Start();
        world.Reset();
    }

    /// Joins `client` and gives it the server's world.
    void Join(MultiplayerClient& client)
    {
        client.Init();
        client.Connect({.address = k_loopback}, "");
        // The client speaks first: the server learns where to send from the address and port of
        // this first datagram, so m_client must be filled before the snapshot goes out.
        client.Update(0);
        const Network::Packet first = Receive([](const Datagram&) { return true; });
        m_client = {first.address, first.port};
        SendSnapshot();
        // The snapshot is a group of datagrams, which a loaded machine may hand the client over several updates.
        for (int attempt = 0; attempt < 100 && client.GetUserId() != int(k_slot); ++attempt)
            Deliver(client);
        // The client takes its slot from the snapshot, so this also shows that the snapshot was
        // applied. A failed ASSERT leaves only this function, which is why callers wrap Join in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(client.GetUserId(), int(k_slot));
    }

    /// The sequence of the next datagram from the client that holds an entry of this type.
    uint32_t ReceiveEntry(IStateProcessor::Types type)
    {
        // The type is the first word of the body, and the pieces of a group repeat it. Datagrams
        // that do not match are used up on the way, so entries must be asked for in the order they
        // were sent.
        const Network::Packet packet = Receive([type](const Datagram& datagram) {
            std::string_view body = datagram.body;
            return datagram.header.type == StateUpdate && TakeWord(body) == uint32_t(type);
        });
        return ParseDatagram(packet)->header.sequence;
    }

    /// The world as it is now, acknowledging the client's datagrams up to `acknowledged`.
    void SendSnapshot(uint32_t acknowledged = 0)
    {
        // Encoded without a base, so the client can apply it whatever it received before. The
        // header is taken once, giving the whole group a single sequence number.
        const Snapshot snapshot{++m_snapshotNumber, std::string(world.m_values.GetView()), Pack(world.m_buffer)};
        const SnapshotPayload payload = SnapshotPayload::Encode(snapshot, nullptr);
        for (const Network::Packet& datagram :
             MakeGroup(NextHeader(StateSnapshot, acknowledged), Pack(k_slot, m_snapshotNumber), payload.bytes,
                       payload.recordLengthOffset))
            Send(datagram);
    }

    // Acknowledges without carrying any state, which sets it apart from a snapshot with the same
    // acknowledgement.
    void SendKeepAlive(uint32_t acknowledged) { Send(MakeDatagram(NextHeader(KeepAlive, acknowledged))); }

    /// How many datagrams came before the first one whose body holds `text`.
    size_t CountDatagramsBefore(std::string_view text)
    {
        // Datagrams that cannot be parsed are not counted. If the text never comes, the result is
        // the number of all the others, and Receive has already recorded a failure.
        size_t before = 0;
        Receive([&](const Datagram& datagram) {
            const bool isIt = datagram.body.find(text) != std::string_view::npos;
            before += !isIt;
            return isIt;
        });
        return before;
    }

    /// Lets the client take in what has been sent to it, in one update.
    void Deliver(MultiplayerClient& client)
    {
        // Gives the datagrams time to reach the client's socket, so that several sent in a row are
        // normally met by the same update.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        client.Update(0);
    }

    static constexpr uint32_t k_loopback = 0x7F000001;

    // Tests change this directly; the client learns of it with the next SendSnapshot.
    WorldState world;

private:
    UDPPacketHeader NextHeader(PacketType type, uint32_t acknowledged)
    {
        // The slots are a bit mask: slot 1 gives 1 << 1, which is 2.
        return {.sequence = m_sequence++, .ack = acknowledged, .type = type, .clientSlots = 1u << k_slot};
    }

    void Send(Network::Packet datagram)
    {
        // The port comes before the address here, the other way round from m_client.
        datagram.SetAddress(m_client.port, m_client.address);
        m_udp.Send(std::move(datagram));
    }

    // Waits up to about five seconds, 500 rounds of 10 ms, for a datagram that `wanted` accepts.
    // Every packet popped is gone, wanted or not, and one that does not parse is dropped without
    // asking `wanted`.
    template <class Wanted>
    Network::Packet Receive(Wanted wanted)
    {
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            for (uint32_t count = m_udp.GetReceivedCount(); count > 0; --count)
            {
                Network::Packet packet = m_udp.PopReceived();
                if (const auto datagram = ParseDatagram(packet); datagram && wanted(*datagram))
                    return packet;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // FAIL would not compile here, as it returns without a value; this records the failure and
        // lets the function return an empty packet.
        ADD_FAILURE() << "nothing came from the client";
        return {};
    }

    // Between 30000 and 49999, which fits 16 bits: a hash of 123456 leaves 3456 and gives port
    // 33456. It is declared before m_udp, whose initialiser reads it.
    uint16_t m_port = uint16_t(30000 + std::hash<std::thread::id>{}(std::this_thread::get_id()) % 20000);
    UDPPacketManager m_udp{m_port};
    struct
    {
        uint32_t address = 0;
        uint16_t port = 0;
    } m_client;
    uint32_t m_sequence = 1;
    uint32_t m_snapshotNumber = 0;
};
} // namespace

// 0.0.0.0 is this machine, where the server listens, and so is 127.0.0.0, to which the address would wrap. Whatever the
// client sent there would come before what it sends, from the same socket, once it has joined the server.
TEST(ClientInASession, SendsNothingToAnAddressThatWasRefused)
{
    ScriptedServer server;
    WorldState world;
    MultiplayerClient client(&world);
    client.Init();
    std::string text = "127.0.0.256";
    client.Connect({.address = str2ip(text)}, "");
    for (int frame = 0; frame < 3; ++frame)
        client.Update(0.1f);

    // The name marks the join: it is set only after the refused address has had three updates, so
    // a datagram sent during those cannot hold it and would be counted.
    ConfigManager::m_variables.SetString("avatarName", "joined");
    client.Connect({.address = ScriptedServer::k_loopback}, "");
    client.Update(0);
    EXPECT_EQ(server.CountDatagramsBefore("joined"), 0u);
    client.Disconnect();
    client.Deinit();
}

// The server answers a keep-alive at once, acknowledging what it has applied, while the snapshot before it, sent
// earlier, may reach the client in the same frame: until a snapshot shows the user's change, the user still sees it.
TEST(ClientInASession, SeesItsOwnChangeUntilASnapshotThatHoldsItArrives)
{
    ScriptedServer server;
    WorldState world;
    MultiplayerClient client(&world);
    ASSERT_NO_FATAL_FAILURE(server.Join(client));

    const glm::mat4 placement = glm::scale(glm::mat4(1), glm::vec3(0.25f));
    client.UpdateProjectTransform(placement);
    client.Update(0);
    const uint32_t sent = server.ReceiveEntry(IStateProcessor::ProjectTransformation);
    EXPECT_EQ(world.Values().projectTransformation, placement);

    // The snapshot lacks the change and says so by acknowledging one number less; the keep-alive
    // then acknowledges the change itself. A client that dropped its pending change on any
    // acknowledgement would fall back to the older transform here.
    server.SendSnapshot(sent - 1);
    server.SendKeepAlive(sent);
    server.Deliver(client);
    EXPECT_EQ(world.Values().projectTransformation, placement) << "a keep-alive's acknowledgement shows no state";

    // Now the snapshot both holds and acknowledges the change, which ends the client's own claim.
    // It is delivered by itself, so the next one, with another value and the same acknowledgement,
    // must win.
    server.world.Values().projectTransformation = placement;
    server.SendSnapshot(sent);
    server.Deliver(client);
    server.world.Values().projectTransformation = glm::mat4(2);
    server.SendSnapshot(sent);
    server.Deliver(client);
    EXPECT_EQ(world.Values().projectTransformation, glm::mat4(2)) << "once the server has shown it, it has the say";
    client.Disconnect();
    client.Deinit();
}

// The user's own head is drawn from the headset, never from the session, so its entry waits for the server.
TEST(ClientInASession, SeesWhatItAwaitsOnlyOnceTheServerHasIt)
{
    ScriptedServer server;
    WorldState world;
    MultiplayerClient client(&world);
    ASSERT_NO_FATAL_FAILURE(server.Join(client));

    const glm::mat4 head = glm::translate(glm::mat4(1), glm::vec3(1, 2, 3));
    client.UpdateHeadTransform(head);
    client.Update(0);
    const uint32_t sent = server.ReceiveEntry(IStateProcessor::HeadTransform);
    // A change of the project transform would be laid over this snapshot again; the user's own
    // head must not be.
    server.SendSnapshot(sent - 1);
    server.Deliver(client);
    EXPECT_NE(world.Values().headTransforms[ScriptedServer::k_slot], head) << "not replayed while unacknowledged";

    server.world.Values().headTransforms[ScriptedServer::k_slot] = head;
    server.SendSnapshot(sent);
    server.Deliver(client);
    EXPECT_EQ(world.Values().headTransforms[ScriptedServer::k_slot], head);
    client.Disconnect();
    client.Deinit();
}

// Every mesh follows the session's transforms each frame, so a mesh just made or moved would show the older transform
// until the server sent the new one back.
TEST(ClientInASession, SeesItsOwnMeshTransformsAtOnceAndUntilASnapshotHoldsThem)
{
    ScriptedServer server;
    WorldState world;
    MultiplayerClient client(&world);
    ASSERT_NO_FATAL_FAILURE(server.Join(client));

    const std::map<std::string, glm::mat4> moved{{"a.obj", glm::mat4(2)}, {"b.obj", glm::mat4(3)}};
    for (const auto& [name, transform] : moved)
        client.UpdateMeshTransforms(name, transform);
    // No update has run yet, so the values can only have come from the calls themselves.
    EXPECT_EQ(world.m_buffer.GetSlot(Sections::IndependentMeshTransforms), moved) << "before anything is sent";

    client.Update(0);
    const uint32_t sent = server.ReceiveEntry(IStateProcessor::IndependentMeshTransforms);
    // `sent` belongs to the first of the two entries, so acknowledging one less leaves both
    // pending. The server's world has neither mesh, and both must be laid over its snapshot.
    server.SendSnapshot(sent - 1);
    server.Deliver(client);
    EXPECT_EQ(world.m_buffer.GetSlot(Sections::IndependentMeshTransforms), moved)
        << "each sent alone, the second behind a datagram without entries";
    client.Disconnect();
    client.Deinit();
}

// The small entry has to be closed off in a datagram of its own before the large one is split. At
// 1362 bytes a piece, the 5000 characters need four pieces, found at places 1 to 4 of the queue.
TEST(UpdateOutbox, GroupNeverStartsBehindOtherEntries)
{
    UpdateOutbox outbox;
    outbox.Append(Pack(206, 3));
    outbox.QueueAlone(Pack(502, std::string(5000, 'u')));

    const auto queue = outbox.TakeQueue();
    ASSERT_EQ(queue.size(), 6u);
    EXPECT_EQ(ParseDatagram(queue[0])->body, Pack(206, 3));
    for (uint16_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ViewOf(queue[1 + i]).substr(4, 4), Pack(1));
        // Every piece carries its index, the group's size and the entry's type, in that order,
        // with the type as the start of the body.
        EXPECT_EQ(ViewOf(queue[1 + i]).substr(30, 8), Pack(i, uint16_t{4}, 502));
    }
}

// First come three inputs that must be refused: a delta whose base was not received, an image one
// byte too long and a record cut short. None may touch the target. Then the same delta is accepted
// once its base has been applied.
TEST(SnapshotReceiver, AppliesDeltasOnlyToTheirBaseAndKeepsUnseenStrokes)
{
    WorldState server, target;
    server.Reset();
    target.Reset();
    server.m_buffer.SetSlot(Sections::WhiteboardStrokes, {WhiteboardStroke{}});
    const Snapshot first = SnapshotOf(server, 1);
    server.Values().skyboxID = 4;
    const Snapshot second = SnapshotOf(server, 2);

    SnapshotReceiver receiver;
    const auto receive = [&](const Snapshot& snapshot, const Snapshot* base) {
        return receiver.Receive({}, snapshot.number, SnapshotPayload::Encode(snapshot, base).bytes, true, target);
    };
    EXPECT_FALSE(receive(second, &first));
    EXPECT_FALSE(receive({1, first.image + "x", first.record}, nullptr));
    EXPECT_FALSE(receive({1, first.image, first.record.substr(0, 300)}, nullptr));
    EXPECT_FALSE(target.m_isDirty);

    EXPECT_TRUE(receive(first, nullptr));
    EXPECT_TRUE(receive(second, &first));
    EXPECT_EQ(int{target.Values().skyboxID}, 4);
    // Both snapshots hold the same single stroke, and both were received as if the frame had not
    // ended, so the first one's stroke is kept beside the second's: 1 + 1 = 2.
    EXPECT_EQ(target.m_buffer.GetSlot(Sections::WhiteboardStrokes).size(), 2u);
}

TEST(DrawingNodeQueue, HandsOutEachUsersNodesOnePerTickInTheOrderTheyCame)
{
    WorldState world;
    world.Reset();
    DrawingNodeQueue queue;
    // Collects after each entry, because the section has one place per slot and the sender's next
    // node would overwrite the one before it.
    const auto receive = [&](uint32_t sender, uint32_t slot, const Records::DrawingNode& node) {
        const std::string entry = Pack(IStateProcessor::DrawingPoints, slot, node);
        StateProcessorRegister::ProcessClientState(&world, ZR::FileHandle::ViewOf(entry), sender);
        queue.Collect(world.m_buffer);
    };
    // Empties the section after reading it, so a node seen in a later tick must have been released
    // by that tick.
    const auto tick = [&] {
        queue.Release(world.m_buffer);
        auto nodes = world.m_buffer.GetSlot(Sections::DrawingPoints);
        world.m_buffer.SetSlot(Sections::DrawingPoints, DrawingPointsOf({}));
        return nodes;
    };

    for (const float x : {1.f, 2.f, 3.f})
        receive(2, 2, PointAt(x));
    receive(5, 5, PointAt(9));
    // User 5 writes to user 2's slot; no tick below hands this node out.
    receive(5, 2, PointAt(8));
    EXPECT_EQ(world.m_buffer.GetSlot(Sections::DrawingPoints), DrawingPointsOf({})) << "held until the tick";

    EXPECT_EQ(tick(), DrawingPointsOf({{2, PointAt(1)}, {5, PointAt(9)}}));
    EXPECT_EQ(tick(), DrawingPointsOf({{2, PointAt(2)}}));
    // User 2 still has one node waiting in slot 2, and the next tick releases both, one from each
    // slot.
    receive(2, 0, PointAt(7));
    EXPECT_EQ(tick(), DrawingPointsOf({{0, PointAt(7)}, {2, PointAt(3)}})) << "a narration's slot 0 has its own queue";
    EXPECT_EQ(tick(), DrawingPointsOf({}));

    receive(3, 3, PointAt(1));
    queue.Forget(3);
    EXPECT_EQ(tick(), DrawingPointsOf({})) << "a slot set free takes nothing to its next user";

    // Runs one past the limit, from 0 to k_maxNodesPerUser, so the node at 0 is pushed out and the
    // one at 1 comes first.
    for (size_t i = 0; i <= DrawingNodeQueue::k_maxNodesPerUser; ++i)
        receive(6, 6, PointAt(float(i)));
    EXPECT_EQ(queue.GetPendingCount(6), DrawingNodeQueue::k_maxNodesPerUser);
    EXPECT_EQ(tick()[6], PointAt(1)) << "the oldest is dropped";
}

TEST(SnapshotReceiver, KeepsTheDrawingNodesOfEverySnapshotOfTheFrameOnce)
{
    WorldState server, target;
    server.Reset();
    target.Reset();
    SnapshotReceiver receiver;
    // Receive is told the opposite, whether an earlier snapshot of this frame came before. The
    // snapshot is returned to serve as the base of the next delta.
    const auto receive = [&](uint32_t number, const Snapshot* base, bool isFirstOfFrame) {
        const Snapshot snapshot = SnapshotOf(server, number);
        EXPECT_TRUE(
            receiver.Receive({}, number, SnapshotPayload::Encode(snapshot, base).bytes, !isFirstOfFrame, target));
        return snapshot;
    };

    server.m_buffer.SetSlot(Sections::DrawingPoints, DrawingPointsOf({{3, PointAt(1)}, {7, PointAt(5)}}));
    const Snapshot first = receive(1, nullptr, true);
    server.m_buffer.SetSlot(Sections::DrawingPoints, DrawingPointsOf({{3, PointAt(2)}}));
    const Snapshot second = receive(2, &first, false);
    // The same snapshot again is accepted, but its node must not be added twice.
    receive(2, &first, false);
    server.m_buffer.SetSlot(Sections::DrawingPoints, DrawingPointsOf({}));
    // An empty section replaces the one in the target, yet the nodes that arrived earlier in the
    // frame stay in their list, ordered by snapshot and then by slot.
    receive(3, &second, false);

    const std::vector<std::pair<uint32_t, Records::DrawingNode>> expected = {
        {3, PointAt(1)}, {7, PointAt(5)}, {3, PointAt(2)}};
    std::vector<std::pair<uint32_t, Records::DrawingNode>> arrived;
    for (const ArrivedDrawingNode& node : target.m_arrivedDrawingNodes)
        arrived.emplace_back(node.slot, node.node);
    EXPECT_EQ(arrived, expected);
    EXPECT_EQ(target.m_buffer.GetSlot(Sections::DrawingPoints), DrawingPointsOf({})) << "the section holds the last";
}
