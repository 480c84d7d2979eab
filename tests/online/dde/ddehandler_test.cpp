/*
 * Plays the part of an outside program that hands links to the running application through a local
 * Unix socket, and checks what the application does with them. A sender introduces itself with a
 * service and a topic, then sends its links as zero-terminated texts. The handler acts while the
 * application is stepped, so each test sends, steps a few frames and then looks at the
 * acknowledgements, the callback, the dialogs or the backend's journal. Backend replies and
 * message boxes are faked, while the socket is real.
 */
#include "online/dde/ddehandler.h"

#include "audio/audiorecorder.h"
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "platform/runtimefolder.h"
#include "statesync/stateprocessorregister.h"
#include "support/application/apptest.h"
#include "support/base/logcapture.h"
#include "support/data/fakebackend.h"
#include "support/platform/scripteddialogs.h"

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testing::ElementsAre;

namespace
{
/// A program that hands over a link, as a browser's helper would.
class LinkSender
{
public:
    // The service and the topic must go out before any link, since the handler decides by them
    // whether to listen to this sender.
    explicit LinkSender(const std::string& service = "Tevoran", const std::string& topic = "Tevoran_DDE")
        : m_socket(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, SocketPath().c_str());
        m_isConnected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        Send(service);
        Send(topic);
    }
    ~LinkSender() { close(m_socket); }

    static std::string SocketPath() { return (Platform::GetRuntimeFolder() / "Tevoran_DDE").string(); }
    bool IsConnected() const { return m_isConnected; }
    // The terminating zero is sent along, as it alone separates one text from the next in the
    // stream. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal
    // that would end the test program.
    void Send(const std::string& text) { send(m_socket, text.c_str(), text.size() + 1, MSG_NOSIGNAL); }
    /// The acknowledgement, or nothing once the other end has closed.
    std::optional<char> Receive()
    {
        char byte = 0;
        // Blocks until a byte comes or the connection closes, so the application has to be stepped
        // first; both run from the same test thread.
        return recv(m_socket, &byte, 1, 0) == 1 ? std::optional(byte) : std::nullopt;
    }

private:
    int m_socket;
    bool m_isConnected = false;
};

class Links : public CSharpCallback
{
public:
    void PerformVoidCallbackStringArg(const std::string& text) override { received.push_back(text); }
    std::vector<std::string> received;
};

class LaunchLinks : public AppTest
{
protected:
    LaunchLinks() { Handler().SetExhibraLinkCallback(&m_links); }
    // m_links is destroyed before the AppTest base, so the handler must let go of the pointer
    // here.
    ~LaunchLinks() override { Handler().SetExhibraLinkCallback(nullptr); }

    DDEHandler& Handler() { return *GetCore().GetDDEHandler(); }

    LogCapture m_log;
    Links m_links;
};
} // namespace

TEST_F(LaunchLinks, AnExhibraLinkReachesTheHostOnceTheCheckIsOn)
{
    struct stat status
    {
    };
    ASSERT_EQ(stat(LinkSender::SocketPath().c_str(), &status), 0);
    // Only the owner may read from or write to the socket.
    EXPECT_EQ(status.st_mode & 0777, 0600);

    LinkSender sender;
    ASSERT_TRUE(sender.IsConnected());
    sender.Send("open::exhibra::some/entry");
    sender.Send("open::exhibra::other/entry");
    Step(2);
    // Both links are acknowledged with a byte of value 1 although the check is off, so an
    // acknowledgement does not mean that a link is delivered. One link is held until the check is
    // on; the other is dropped.
    EXPECT_EQ(sender.Receive(), '\1');
    EXPECT_EQ(sender.Receive(), '\1');
    EXPECT_TRUE(m_links.received.empty()) << "the check is off";

    Handler().SetExhibraCheckEnabled(true);
    Step(3);
    EXPECT_THAT(m_links.received, ElementsAre("open::exhibra::some/entry")) << "the second came while one waited";
    EXPECT_THAT(m_log.GetText(), testing::HasSubstr("connecting to DDE"));
}

TEST_F(LaunchLinks, AnAccessCodeIsLookedUpAndAnUnknownOneToldOfInABox)
{
    ScriptedDialogs user;
    FakeBackend backend;
    backend.PointAt("backendURL", "rooms", FakeBackend::Scheme::Http);
    const auto lookedUp = [&] {
        std::vector<std::string> targets;
        for (const Json::Value& request : backend.Journal())
            targets.push_back(request["target"].asString());
        return targets;
    };

    LinkSender sender;
    // One has nothing after its separator, one has no separator and one has a single colon instead
    // of two, so none leads to a lookup.
    for (const char* ignored : {"a::", "plain", "one:two"})
        sender.Send(ignored);
    Step(2);
    EXPECT_TRUE(lookedUp().empty());

    sender.Send("join::AB12CD");
    Step(2);
    EXPECT_THAT(lookedUp(), ElementsAre("/rooms/serverApp/findPrivateInstance/AB12CD/")) << "no such room there";
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].caption, "Invalid Access Code");
    EXPECT_EQ(user.messages[0].text, "Could not find a server with access code: AB12CD");
    Step(2);
    EXPECT_EQ(user.messages.size(), 1u) << "done once";
}

TEST_F(LaunchLinks, JoiningARoomEndsTheNarrationRecordingAndTheVoiceMemo)
{
    FakeBackend backend;
    backend.PointAt("backendURL", "rooms", FakeBackend::Scheme::Http);
    // The reply names this machine as the room's address and repeats the program's own processor
    // hash, so the join can go through to a connected state.
    backend.Plan("findPrivateInstance", 200,
                 R"({"instance_id": "i-7", "public_ip": "127.0.0.1", "region": "eu", "usercount": 1, "proc_hash": ")" +
                     StateProcessorRegister::GetProcessorHash() + R"("})");
    NarrationPlayer& player = *GetCore().GetNarrationPlayer();
    player.RecordWithCountdown("tour");
    ASSERT_TRUE(StepUntil([&] { return player.GetState() == NarrationPlayer::Recording; }));
    AudioRecorder& recorder = *GetCore().GetAudioRecorder();
    recorder.StartRecording();
    // Both recordings must be running before the link is sent, or the checks that the join stops
    // them would prove nothing.
    ASSERT_TRUE(recorder.GetIsRecording());

    LinkSender sender;
    sender.Send("join::AB12CD");
    Step(2);
    EXPECT_NE(player.GetState(), NarrationPlayer::Recording);
    EXPECT_FALSE(recorder.GetIsRecording());
    // Stopping the memo keeps its file on disk.
    EXPECT_TRUE(fs::exists(recorder.GetCurrentFilePath()));
    EXPECT_EQ(GetCore().GetMultiplayerClient()->GetState(), MultiplayerClient::Connected)
        << "the recording's link to the client is gone, so the room is joined";

    // After the join the player needs some more frames to reach Recorded, and the take is saved
    // only from there.
    Step(10);
    ASSERT_EQ(player.GetState(), NarrationPlayer::Recorded) << "the take stopped by the join waits to be saved";
    player.SaveRecording();
    EXPECT_THAT(player.GetRecordingNames(), testing::Contains("tour"));
}

TEST_F(LaunchLinks, ASenderOfAnotherTopicIsTurnedAway)
{
    LinkSender stranger("Tevoran", "Other");
    Step(2);
    // No acknowledgement comes, because the handler has closed the connection.
    EXPECT_EQ(stranger.Receive(), std::nullopt);
    EXPECT_THAT(m_log.GetText(), testing::HasSubstr("connecting to DDE"));

    Handler().SetExhibraCheckEnabled(true);
    // This goes to a connection that is already closed; even with the check on, the link must not
    // reach the callback.
    stranger.Send("open::exhibra::x/y");
    Step(2);
    EXPECT_TRUE(m_links.received.empty());
}
