#include "ipc/channel/channel.h"
#include "ipc/channel/nngdialer.h"
#include "ipc/channel/pairprotocol.h"
#include "platform/runtimefolder.h"

#include <gmock/gmock.h>
#include <nng/nng.h>
#include <nng/protocol/pair0/pair.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using testing::ElementsAre;

std::string Greeted(std::initializer_list<std::string_view> messages)
{
    std::string bytes(IPC::Pair::k_greeting);
    for (const std::string_view message : messages)
        bytes += IPC::Pair::Frame(message);
    return bytes;
}

TEST(PairProtocol, FramesAMessageAsTypeAndBigEndianLength)
{
    EXPECT_EQ(IPC::Pair::Frame("hi"), std::string("\1\0\0\0\0\0\0\0\2hi", 11));
    EXPECT_EQ(IPC::Pair::Frame(std::string(0x1234, 'a')).substr(0, 9), std::string("\1\0\0\0\0\0\0\x12\x34", 9));
}

struct DecoderCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> messages; ///< "(too long)" for one passed over.
    bool isIntact;
};

class PairDecoding : public testing::TestWithParam<DecoderCase>
{
};

TEST_P(PairDecoding, SplitsMessagesInAnyPieces)
{
    constexpr size_t k_max = 10;
    for (const size_t piece : {size_t(1), size_t(3), GetParam().bytes.size()})
    {
        IPC::Pair::Decoder decoder(k_max);
        const std::string& bytes = GetParam().bytes;
        bool isIntact = true;
        for (size_t at = 0; at < bytes.size() && isIntact; at += piece)
        {
            const std::string_view part = std::string_view(bytes).substr(at, piece);
            isIntact = decoder.Feed({reinterpret_cast<const uint8_t*>(part.data()), part.size()});
        }
        std::vector<std::string> messages;
        for (const IPC::Pair::Message& message : decoder.GetMessages())
            messages.push_back(message.isTooLong ? "(too long)" : message.bytes);
        EXPECT_EQ(messages, GetParam().messages) << "in pieces of " << piece;
        EXPECT_EQ(isIntact, GetParam().isIntact) << "in pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PairDecoding,
    testing::Values(
        DecoderCase{"Messages", Greeted({"abc", "", "0123456789"}), {"abc", "", "0123456789"}, true},
        DecoderCase{"GreetingOnly", Greeted({}), {}, true},
        DecoderCase{"AnotherProtocol", std::string("\0SP\0\0\x11\0\0", 8) + IPC::Pair::Frame("a"), {}, false},
        DecoderCase{"NotAGreeting", "GET / HTTP/1.1\r\n", {}, false},
        DecoderCase{"TooLongThenAnother", Greeted({"01234567890", "ok"}), {"(too long)", "ok"}, true},
        DecoderCase{"UnknownType", Greeted({"a"}) + std::string("\2\0\0\0\0\0\0\0\1b", 10), {"a"}, false},
        DecoderCase{
            "HugeLength", Greeted({}) + std::string("\1\xff\xff\xff\xff\xff\xff\xff\xff", 9), {"(too long)"}, true}),
    [](const auto& info) { return info.param.name; });

std::string SocketPath() { return (Platform::GetRuntimeFolder() / "Tevoran").string(); }

/// A connection that does only what a test tells it.
class RawPeer
{
public:
    RawPeer() : m_socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SocketPath();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_isConnected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { Close(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool IsConnected() const { return m_isConnected; }
    void Write(std::string_view bytes) const
    {
        EXPECT_EQ(send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    void Close()
    {
        if (m_socket >= 0)
            close(m_socket);
        m_socket = -1;
    }
    /// Whether the other side has closed the connection, after reading what it sent.
    bool IsClosedByListener() const
    {
        for (char buffer[256];;)
        {
            pollfd descriptor{m_socket, POLLIN, 0};
            if (poll(&descriptor, 1, 0) <= 0)
                return false;
            if (recv(m_socket, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
    }

private:
    int m_socket;
    bool m_isConnected = false;
};

bool Within(std::chrono::seconds limit, const std::function<bool()>& condition)
{
    for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;)
        if (condition())
            return true;
    return false;
}

std::optional<std::string> ReceiveWithin(IPC::Channel& channel, std::chrono::seconds limit)
{
    std::optional<std::string> message;
    Within(limit, [&] { return (message = channel.Receive()).has_value(); });
    return message;
}

size_t CountDescriptors() { return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {})); }

/// A sender that the listener answers, its reply read back.
void ExpectServed(IPC::Channel& listener)
{
    IPC::Channel sender;
    ASSERT_TRUE(sender.Dial());
    ASSERT_TRUE(sender.Send("ping"));
    EXPECT_EQ(ReceiveWithin(listener, 30s), "ping");
    EXPECT_EQ(listener.Answer("pong"), IPC::Channel::Delivery::Sent);
    EXPECT_EQ(ReceiveWithin(sender, 30s), "pong");
}

struct Storm
{
    const char* name;
    int connections;
    std::string bytes;
};

class BareConnections : public testing::TestWithParam<Storm>
{
};

/// However many connections came and went without a word, or with the greeting alone, the next sender is answered.
TEST_P(BareConnections, LeaveTheNextSenderServed)
{
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    const size_t descriptors = CountDescriptors();
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < GetParam().connections; ++i)
        {
            RawPeer peer;
            ASSERT_TRUE(peer.IsConnected());
            if (!GetParam().bytes.empty())
                peer.Write(GetParam().bytes);
        }
        ExpectServed(listener);
    }
    EXPECT_TRUE(Within(30s, [&] { return !listener.Receive() && CountDescriptors() <= descriptors; }))
        << "connections that have gone are kept";
}

INSTANTIATE_TEST_SUITE_P(Storms, BareConnections,
                         testing::Values(Storm{"OneWithoutAByte", 1, ""},
                                         Storm{"OneAfterTheGreeting", 1, std::string(IPC::Pair::k_greeting)},
                                         Storm{"ManyWithoutAByte", 1000, ""},
                                         Storm{"ManyAfterTheGreeting", 300, std::string(IPC::Pair::k_greeting)},
                                         Storm{"ManyWithHalfAGreeting", 300, std::string("\0SP", 3)}),
                         [](const auto& info) { return info.param.name; });

/// Senders in processes of their own, each of which sends its commands at once; they all leave together while the
/// listener is still serving them.
TEST(Channel, StaysUpWhenPipelinedSendersLeaveAtOnce)
{
    constexpr int k_senders = 50;
    constexpr int k_commands = 5;
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    for (int round = 0; round < 5; ++round)
    {
        int leave[2];
        ASSERT_EQ(pipe(leave), 0);
        std::vector<pid_t> senders;
        for (int i = 0; i < k_senders; ++i)
        {
            const pid_t sender = fork();
            if (sender == 0)
            {
                close(leave[1]);
                RawPeer peer;
                peer.Write(Greeted({"a", "b", "c", "d", "e"}));
                char byte = 0;
                [[maybe_unused]] const ssize_t none = read(leave[0], &byte, 1);
                _exit(0);
            }
            senders.push_back(sender);
        }
        close(leave[0]);

        for (int i = 0; i < k_senders * k_commands; ++i)
        {
            ASSERT_TRUE(ReceiveWithin(listener, 30s)) << "every command that came is served, " << i;
            listener.Answer("reply");
            if (i == k_senders)
                close(leave[1]);
        }
        for (const pid_t sender : senders)
            waitpid(sender, nullptr, 0);
    }
    ExpectServed(listener);
}

/// One process that holds connections open, greeting or not, holds only a few of the instance's descriptors, and
/// another process is still served.
TEST(Channel, BoundsTheConnectionsThatOneProcessHolds)
{
    constexpr int k_held = 40;
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    const size_t descriptors = CountDescriptors();

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t hog = fork();
    if (hog == 0)
    {
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (int i = 0; i < k_held; ++i)
        {
            peers.push_back(std::make_unique<RawPeer>());
            if (i % 2 == 0)
                peers.back()->Write(IPC::Pair::k_greeting);
        }
        const char done = 1;
        [[maybe_unused]] const ssize_t written = write(ready[1], &done, 1);
        pause();
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    close(ready[1]);

    for (int i = 0; i < 10; ++i)
        listener.Receive();
    EXPECT_LE(CountDescriptors(), descriptors + 8);
    ExpectServed(listener);

    kill(hog, SIGKILL);
    waitpid(hog, nullptr, 0);
}

/// Processes of their own, each of which runs `work` until the test lets them go by closing a pipe, or for a minute
/// at most; they are gone when the object is.
class OtherProcesses
{
public:
    OtherProcesses(int count, const std::function<void()>& work)
    {
        int pipeEnds[2];
        EXPECT_EQ(pipe(pipeEnds), 0);
        for (int i = 0; i < count; ++i)
        {
            const pid_t process = fork();
            if (process == 0)
            {
                close(pipeEnds[1]);
                for (const auto end = std::chrono::steady_clock::now() + 1min;
                     !IsLetGo(pipeEnds[0]) && std::chrono::steady_clock::now() < end;)
                    work();
                _exit(0);
            }
            m_processes.push_back(process);
        }
        close(pipeEnds[0]);
        m_letGo = pipeEnds[1];
    }
    ~OtherProcesses()
    {
        LetGo();
        for (const pid_t process : m_processes)
            waitpid(process, nullptr, 0);
    }

    /// Whether every one of them still works.
    bool AreAtWork() const
    {
        return std::ranges::all_of(m_processes, [](pid_t process) { return waitpid(process, nullptr, WNOHANG) == 0; });
    }
    void LetGo()
    {
        if (m_letGo >= 0)
            close(m_letGo);
        m_letGo = -1;
    }

private:
    static bool IsLetGo(int end)
    {
        pollfd descriptor{end, POLLIN, 0};
        return poll(&descriptor, 1, 0) != 0;
    }

    std::vector<pid_t> m_processes;
    int m_letGo = -1;
};

/// A listener that answers every message on a thread of its own, as the instance does.
class ServingListener
{
public:
    ServingListener()
    {
        EXPECT_TRUE(m_channel.Listen());
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested())
                if (const std::optional<std::string> message = m_channel.Receive())
                    m_channel.Answer("answer to " + *message);
        });
    }

private:
    IPC::Channel m_channel;
    std::jthread m_thread;
};

/// A connection that is closed as soon as it is made; it does not wait for a listener that has no room.
void ConnectAndClose()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    SocketPath().copy(address.sun_path, sizeof address.sun_path - 1);
    const int end = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    connect(end, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(end);
}

/// Connections that come and go without end do not keep the listener from a sender that has come meanwhile.
TEST(Channel, ServesASenderDuringAChurnOfConnections)
{
    ServingListener listener;
    OtherProcesses churn(3, ConnectAndClose);
    IPC::Channel sender;
    // While connections stream in, the backlog of the listener's socket may be full for a moment.
    ASSERT_TRUE(Within(30s, [&] { return sender.Dial() && sender.Send("ping"); }));
    EXPECT_EQ(ReceiveWithin(sender, 90s), "answer to ping");
    EXPECT_TRUE(churn.AreAtWork()) << "answered only once the churn had ended";
}

/// Turned away for want of room, the sender's command was never read, so the dialer sends it again.
TEST(Channel, DialerTriesAgainWhenTurnedAway)
{
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    std::vector<std::unique_ptr<RawPeer>> held;
    for (int i = 0; i < 8; ++i)
    {
        held.push_back(std::make_unique<RawPeer>());
        held.back()->Write(IPC::Pair::k_greeting);
    }
    listener.Receive();

    NNGDialer dialer;
    ASSERT_TRUE(dialer.Connect());
    std::atomic<int> result = 1;
    std::thread sending([&] { result = dialer.SendMessage(4, std::string(1, '\0')); });
    std::optional<std::string> command;
    for (int i = 0; i < 5 && !command; ++i)
        command = listener.Receive();
    EXPECT_FALSE(command) << "served beyond the bound";
    held.clear();

    command = ReceiveWithin(listener, 30s);
    EXPECT_EQ(command, std::string("\4\0\0\0\0", 5));
    listener.Answer(IPC::k_endMarker);
    sending.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ReceiveWithin(listener, 1s)) << "sent once only";
}

TEST(Channel, ClosesAConnectionThatNeverGreets)
{
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    RawPeer silent;
    RawPeer halfway;
    halfway.Write("\0SP\0");
    EXPECT_TRUE(Within(30s, [&] { return !listener.Receive() && silent.IsClosedByListener(); }));
    EXPECT_TRUE(halfway.IsClosedByListener());
}

/// The bytes of a command too long to take are passed over, and the sender's next command comes whole.
TEST(Channel, PassesOverACommandTooLongToTake)
{
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    IPC::Channel sender;
    ASSERT_TRUE(sender.Dial());
    std::thread sending([&] {
        EXPECT_TRUE(sender.Send(std::string(IPC::k_maxCommandBytes + 1, 'x')));
        EXPECT_TRUE(sender.Send(std::string(IPC::k_maxCommandBytes, 'y')));
    });
    EXPECT_EQ(ReceiveWithin(listener, 30s), "");
    EXPECT_TRUE(listener.WasTooLong());
    const std::optional<std::string> whole = ReceiveWithin(listener, 30s);
    sending.join();
    EXPECT_FALSE(listener.WasTooLong());
    EXPECT_EQ(whole, std::string(IPC::k_maxCommandBytes, 'y'));
    EXPECT_EQ(listener.Answer("taken"), IPC::Channel::Delivery::Sent);
    EXPECT_EQ(ReceiveWithin(sender, 30s), "taken");
}

/// The pair protocol as the messaging library that other programs use speaks it, both ways.
class ReferencePeer
{
public:
    ReferencePeer()
    {
        EXPECT_EQ(nng_pair0_open(&m_socket), 0);
        nng_socket_set_ms(m_socket, NNG_OPT_RECVTIMEO, 30000);
        nng_socket_set_ms(m_socket, NNG_OPT_SENDTIMEO, 30000);
    }
    ~ReferencePeer() { nng_close(m_socket); }

    bool Dial() { return nng_dial(m_socket, IPC::GetAddress().c_str(), nullptr, 0) == 0; }
    bool Listen() { return nng_listen(m_socket, IPC::GetAddress().c_str(), nullptr, 0) == 0; }
    bool Send(std::string message) { return nng_send(m_socket, message.data(), message.size(), 0) == 0; }
    std::optional<std::string> Receive()
    {
        char* bytes = nullptr;
        size_t size = 0;
        if (nng_recv(m_socket, &bytes, &size, NNG_FLAG_ALLOC) != 0)
            return {};
        std::string message(bytes, size);
        nng_free(bytes, size);
        return message;
    }

private:
    nng_socket m_socket = NNG_SOCKET_INITIALIZER;
};

TEST(Channel, SpeaksPairWithTheLibraryThatOtherProgramsUse)
{
    {
        IPC::Channel listener;
        ASSERT_TRUE(listener.Listen());
        // The library's dial waits for the greeting, which the listener gives while it receives.
        std::vector<std::optional<std::string>> replies;
        std::thread sending([&] {
            ReferencePeer sender;
            ASSERT_TRUE(sender.Dial());
            ASSERT_TRUE(sender.Send(std::string("\4\0\0\0\0", 5)));
            replies = {sender.Receive(), sender.Receive()};
        });
        EXPECT_EQ(ReceiveWithin(listener, 30s), std::string("\4\0\0\0\0", 5));
        for (const std::string_view reply : {std::string_view("done"), IPC::k_endMarker})
            EXPECT_EQ(listener.Answer(reply), IPC::Channel::Delivery::Sent);
        sending.join();
        EXPECT_THAT(replies, ElementsAre("done", std::string(IPC::k_endMarker)));
    }

    ReferencePeer listener;
    ASSERT_TRUE(listener.Listen());
    IPC::Channel sender;
    ASSERT_TRUE(sender.Dial());
    ASSERT_TRUE(sender.Send("question"));
    EXPECT_EQ(listener.Receive(), "question");
    ASSERT_TRUE(listener.Send("answer"));
    EXPECT_EQ(ReceiveWithin(sender, 30s), "answer");
}
} // namespace
