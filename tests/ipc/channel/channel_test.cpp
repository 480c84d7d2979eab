#include "ipc/channel/channel.h"
#include "ipc/channel/nngdialer.h"
#include "ipc/channel/pairprotocol.h"
#include "ipc/channel/request.h"
#include "platform/runtimefolder.h"

#include <gmock/gmock.h>
#include <nng/nng.h>
#include <nng/protocol/pair0/pair.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using testing::ElementsAre;

template <class Messages = std::initializer_list<std::string_view>>
std::string Greeted(const Messages& messages)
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
    /// As much of `bytes` as it takes, waiting for room.
    ssize_t Send(std::string_view bytes) const { return send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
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
    /// What the listener sends until it closes the connection, or until nothing has come for 30 s.
    std::string ReadUntilClosed() const
    {
        std::string bytes;
        for (char buffer[4096];;)
        {
            pollfd descriptor{m_socket, POLLIN, 0};
            const ssize_t received = poll(&descriptor, 1, 30000) > 0 ? recv(m_socket, buffer, sizeof buffer, 0) : 0;
            if (received <= 0)
                return bytes;
            bytes.append(buffer, size_t(received));
        }
    }
    /// Whether the listener has greeted, which it does once it has taken the connection.
    bool IsGreeted() const
    {
        std::string greeting(IPC::Pair::k_greeting.size(), '\0');
        pollfd descriptor{m_socket, POLLIN, 0};
        return poll(&descriptor, 1, 30000) > 0 &&
               recv(m_socket, greeting.data(), greeting.size(), MSG_WAITALL) == ssize_t(greeting.size()) &&
               greeting == IPC::Pair::k_greeting;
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

/// A listener that serves every message on a thread of its own, as the instance does; by default it answers once.
/// It listens at once and serves from `Start`: a process that a test forks while another thread runs may inherit a
/// lock that it then never gets.
class ServingListener
{
public:
    using Serve = std::function<void(IPC::Channel& channel, const std::string& message)>;

    explicit ServingListener(Serve serve = [](IPC::Channel& channel,
                                              const std::string& message) { channel.Answer("answer to " + message); })
        : m_serve(std::move(serve))
    {
        EXPECT_TRUE(m_channel.Listen());
    }

    void Start()
    {
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested())
                if (const std::optional<std::string> message = m_channel.Receive())
                    m_serve(m_channel, *message);
        });
    }
    /// Once the message being served has been, after which the test may use the channel itself.
    IPC::Channel& Stop()
    {
        m_thread = {};
        return m_channel;
    }

private:
    Serve m_serve;
    IPC::Channel m_channel;
    std::jthread m_thread;
};

/// Waits without spinning; false if `condition` is still not met after `limit`.
bool Eventually(std::chrono::seconds limit, const std::function<bool()>& condition)
{
    return Within(limit, [&] { return condition() || (std::this_thread::sleep_for(10ms), false); });
}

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
    listener.Start();
    IPC::Channel sender;
    // While connections stream in, the backlog of the listener's socket may be full for a moment.
    ASSERT_TRUE(Within(30s, [&] { return sender.Dial() && sender.Send("ping"); }));
    EXPECT_EQ(ReceiveWithin(sender, 90s), "answer to ping");
    EXPECT_TRUE(churn.AreAtWork()) << "answered only once the churn had ended";
}

/// Writes all of `bytes` on a connection of its own and closes it, as a sender that does not wait for the answers;
/// true if the listener took them.
bool SendAndLeave(const std::string& bytes)
{
    RawPeer peer;
    for (std::string_view rest = bytes; peer.IsConnected();)
    {
        if (rest.empty())
            return true;
        const ssize_t sent = peer.Send(rest);
        if (sent <= 0)
            return false;
        rest.remove_prefix(size_t(sent));
    }
    return false;
}

/// Senders that connect, send many long commands and leave at once, again and again, leave no more waiting than the
/// listener bounds: the rest waits with the system, nothing is dropped, and a sender that comes meanwhile has its turn.
TEST(Channel, BoundsWhatSendersThatHaveGoneLeaveWaiting)
{
    constexpr size_t k_commandsPerConnection = 15;
    const std::string flood = Greeted(std::vector(k_commandsPerConnection, std::string(65000, 'f')));
    std::atomic<size_t> served = 0;
    std::atomic<size_t> mostWaiting = 0;
    ServingListener listener([&](IPC::Channel& channel, const std::string& message) {
        // As a command that waits for a frame.
        std::this_thread::sleep_for(10ms);
        mostWaiting = std::max(mostWaiting.load(), channel.GetWaitingBytes());
        ++served;
        channel.Answer("answer to " + message.substr(0, 4));
    });

    // Counted by the flooding processes, in memory that they share with the test.
    auto* const connections = static_cast<std::atomic<size_t>*>(
        mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(connections, MAP_FAILED);
    new (connections) std::atomic<size_t>(0);
    {
        OtherProcesses floods(2, [&] {
            if (SendAndLeave(flood))
                ++*connections;
        });
        listener.Start();
        ASSERT_TRUE(Eventually(60s, [&] { return served > 200; }));
        IPC::Channel sender;
        ASSERT_TRUE(Within(30s, [&] { return sender.Dial() && sender.Send("ping"); }));
        EXPECT_EQ(ReceiveWithin(sender, 90s), "answer to ping");
        EXPECT_TRUE(floods.AreAtWork()) << "answered only once the flood had ended";
    }
    EXPECT_LE(mostWaiting, size_t(8 << 20)) << "what waits is not bounded";
    const size_t sent = *connections * k_commandsPerConnection + 1;
    EXPECT_TRUE(Eventually(120s, [&] { return served >= sent; }));

    // Once every connection that wrote its commands, and the sender's, has gone, the listener has read all they sent:
    // nothing is left to serve.
    IPC::Channel& channel = listener.Stop();
    const int departures = int(*connections) + 1;
    const auto haveAllGone = [&] {
        channel.KeepUp();
        return channel.GetDepartureCount() >= departures;
    };
    EXPECT_TRUE(Within(120s, haveAllGone)) << channel.GetDepartureCount() << " of " << departures << " have gone";
    EXPECT_FALSE(channel.Receive()) << "a command is left";
    EXPECT_EQ(served, sent) << "every command that the system held is served, once";
    munmap(connections, sizeof(std::atomic<size_t>));
}

/// A sender with one command is served after at most one more of another that sends many at once.
TEST(Channel, TakesCommandsFromEverySenderInTurn)
{
    std::mutex mutex;
    std::vector<std::string> served;
    ServingListener listener([&](IPC::Channel& channel, const std::string& message) {
        std::this_thread::sleep_for(10ms);
        const std::lock_guard lock(mutex);
        served.push_back(message);
        channel.Answer("answer to " + message);
    });
    listener.Start();
    const auto count = [&] {
        const std::lock_guard lock(mutex);
        return served.size();
    };
    RawPeer many;
    many.Write(Greeted(std::vector<std::string>(100, "many")));
    ASSERT_TRUE(Eventually(60s, [&] { return count() > 0; }));

    IPC::Channel one;
    ASSERT_TRUE(one.Dial() && one.Send("one"));
    const auto sent = ptrdiff_t(count());
    EXPECT_EQ(ReceiveWithin(one, 90s), "answer to one");
    const std::lock_guard lock(mutex);
    const auto after = std::ranges::find(served, "one") - served.begin() - sent;
    EXPECT_LE(after, 3) << "served after " << after << " more commands of the other sender";
}

/// Connections of another process, each of which sends a command and reads nothing, until the object is gone.
class NonReaders
{
public:
    explicit NonReaders(std::vector<std::string> connections)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(m_leave), 0);
        m_process = fork();
        if (m_process == 0)
        {
            std::vector<std::unique_ptr<RawPeer>> peers;
            for (const std::string& bytes : connections)
            {
                peers.push_back(std::make_unique<RawPeer>());
                peers.back()->Send(bytes);
            }
            const char done = 1;
            [[maybe_unused]] const ssize_t written = write(ready[1], &done, 1);
            char byte = 0;
            close(m_leave[1]);
            [[maybe_unused]] const ssize_t none = read(m_leave[0], &byte, 1);
            _exit(0);
        }
        char done = 0;
        EXPECT_EQ(read(ready[0], &done, 1), 1);
        close(ready[0]);
        close(ready[1]);
        close(m_leave[0]);
    }
    ~NonReaders()
    {
        close(m_leave[1]);
        waitpid(m_process, nullptr, 0);
    }

private:
    pid_t m_process = 0;
    int m_leave[2] = {-1, -1};
};

/// What the listener did with each answer, by the message it answered.
class Deliveries
{
public:
    void Add(const std::string& message, IPC::Channel::Delivery delivery)
    {
        const std::lock_guard lock(m_mutex);
        m_deliveries.emplace_back(message, delivery);
    }
    size_t Count()
    {
        const std::lock_guard lock(m_mutex);
        return m_deliveries.size();
    }
    std::vector<IPC::Channel::Delivery> Of(const std::string& message)
    {
        const std::lock_guard lock(m_mutex);
        std::vector<IPC::Channel::Delivery> found;
        for (const auto& [answered, delivery] : m_deliveries)
            if (answered == message)
                found.push_back(delivery);
        return found;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, IPC::Channel::Delivery>> m_deliveries;
};

/// Each answer is longer than the system holds for a peer, so that one that does not read leaves some of it unsent.
ServingListener::Serve AnswerLongly(Deliveries& deliveries)
{
    return [&deliveries](IPC::Channel& channel, const std::string& message) {
        deliveries.Add(message, channel.Answer(std::string(1 << 20, 'r')));
    };
}

/// A reader beside senders that never read gets its answer without the listener waiting for theirs to be taken.
TEST(Channel, AnswersAReaderBesideSendersThatNeverRead)
{
    using Delivery = IPC::Channel::Delivery;
    Deliveries deliveries;
    ServingListener listener(AnswerLongly(deliveries));
    const NonReaders nonReaders(std::vector(8, Greeted({"unread"})));
    listener.Start();
    ASSERT_TRUE(Eventually(60s, [&] { return deliveries.Count() == 8; }));

    IPC::Channel reader;
    ASSERT_TRUE(reader.Dial() && reader.Send("read"));
    EXPECT_EQ(ReceiveWithin(reader, 90s), std::string(1 << 20, 'r'));
    EXPECT_THAT(deliveries.Of("unread"), testing::Each(Delivery::Sent)) << "waited for senders that do not read";
    EXPECT_THAT(deliveries.Of("read"), ElementsAre(Delivery::Sent));
}

/// A connection whose answers are not read is closed once they pass 4 MiB; the answers after that go nowhere.
TEST(Channel, ClosesAConnectionThatLeavesTooMuchUnread)
{
    using Delivery = IPC::Channel::Delivery;
    Deliveries deliveries;
    ServingListener listener(AnswerLongly(deliveries));
    const NonReaders nonReader({Greeted({"unread", "unread", "unread", "unread", "unread", "unread"})});
    listener.Start();
    ASSERT_TRUE(Eventually(60s, [&] { return deliveries.Count() == 6; }));
    EXPECT_THAT(deliveries.Of("unread"), ElementsAre(Delivery::Sent, Delivery::Sent, Delivery::Sent, Delivery::Sent,
                                                     Delivery::Failed, Delivery::SenderGone));
}

/// A sender that breaks the protocol after a command still gets what it is owed for that command before the
/// connection closes.
TEST(Channel, AnswersWhatCameBeforeABreachOfTheProtocol)
{
    ServingListener listener([](IPC::Channel& channel, const std::string& message) {
        channel.Answer("answer to " + message);
        channel.Answer(IPC::k_endMarker);
    });
    listener.Start();
    RawPeer peer;
    peer.Write(Greeted({"ping"}) + std::string("\2garbage!", 9));
    EXPECT_EQ(peer.ReadUntilClosed(), Greeted({std::string_view("answer to ping"), IPC::k_endMarker}));
}

/// An instance stuck in a command, which neither replies nor comes back to its socket, is given up after the time,
/// and the connection with it.
TEST(Request, GivesUpOnAnInstanceStuckInACommand)
{
    const auto show = [](const std::string&) {};
    std::atomic<bool> isReleased = false;
    ServingListener stuck([&](IPC::Channel&, const std::string&) {
        for (const auto end = std::chrono::steady_clock::now() + 60s;
             !isReleased && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(10ms);
    });
    stuck.Start();
    IPC::Channel sender;
    ASSERT_TRUE(sender.Dial());
    const int departures = sender.GetDepartureCount();
    EXPECT_EQ(IPC::Request(sender, "ping", {.forRoom = 1s, .forAnswer = 1s, .forGreeting = 1s}, show),
              IPC::RequestOutcome::Unanswered);
    EXPECT_GT(sender.GetDepartureCount(), departures) << "the connection was kept";
    isReleased = true;
}

struct HeldByTheSender
{
    const char* name;
    /// Connections of the sender's process beside its own and the one whose command runs long.
    int others;
};

class BehindALongCommand : public testing::TestWithParam<HeldByTheSender>
{
};

/// A command that waits behind another sender's, which sends nothing for longer than the time, is waited for while
/// the instance goes on coming to its socket, as it does between the replies of a long command: whether it greets
/// another connection of the sender's or, holding as many of its process as it takes, turns that away.
TEST_P(BehindALongCommand, IsWaitedForWhileTheInstanceServes)
{
    std::atomic<bool> isLongRunning = false;
    ServingListener listener([&](IPC::Channel& channel, const std::string& message) {
        if (message == "long")
        {
            isLongRunning = true;
            for (const auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;)
            {
                channel.KeepUp();
                std::this_thread::sleep_for(10ms);
            }
        }
        channel.Answer(IPC::k_endMarker);
    });
    listener.Start();
    IPC::Channel other;
    ASSERT_TRUE(other.Dial() && other.Send("long"));
    ASSERT_TRUE(Eventually(30s, [&] { return isLongRunning.load(); }));
    std::vector<std::unique_ptr<RawPeer>> held;
    for (int i = 0; i < GetParam().others; ++i)
    {
        held.push_back(std::make_unique<RawPeer>());
        held.back()->Write(IPC::Pair::k_greeting);
        ASSERT_TRUE(held.back()->IsGreeted());
    }

    IPC::Channel sender;
    ASSERT_TRUE(sender.Dial());
    EXPECT_EQ(
        IPC::Request(sender, "short", {.forRoom = 1s, .forAnswer = 1s, .forGreeting = 30s}, [](const std::string&) {}),
        IPC::RequestOutcome::Answered);
}

INSTANTIATE_TEST_SUITE_P(Request, BehindALongCommand,
                         testing::Values(HeldByTheSender{"WithRoomForAnother", 0},
                                         HeldByTheSender{"WithoutRoomForAnother",
                                                         int(Platform::PeerBounds::k_maxPeersPerProcess) - 2}),
                         [](const auto& info) { return info.param.name; });

/// Each reply gives the instance the time again, so a long command that reports its progress is waited for.
TEST(Request, WaitsAsLongAsRepliesCome)
{
    ServingListener reporting([](IPC::Channel& channel, const std::string&) {
        for (int i = 0; i < 30; ++i)
        {
            channel.Answer("working");
            std::this_thread::sleep_for(100ms);
        }
        channel.Answer(IPC::k_endMarker);
    });
    reporting.Start();
    IPC::Channel sender;
    ASSERT_TRUE(sender.Dial());
    int replies = 0;
    EXPECT_EQ(IPC::Request(sender, "ping", {.forRoom = 1s, .forAnswer = 2s}, [&](const std::string&) { ++replies; }),
              IPC::RequestOutcome::Answered);
    EXPECT_EQ(replies, 30);
}

/// An instance that has no room for another sender for the whole time is said to be full.
TEST(Channel, DialerSaysThatAnInstanceWithoutRoomIsFull)
{
    ServingListener listener;
    listener.Start();
    std::vector<std::unique_ptr<RawPeer>> held;
    for (int i = 0; i < 8; ++i)
    {
        held.push_back(std::make_unique<RawPeer>());
        held.back()->Write(IPC::Pair::k_greeting);
        ASSERT_TRUE(held.back()->IsGreeted());
    }

    NNGDialer dialer;
    ASSERT_TRUE(dialer.Connect());
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dialer.SendMessage(4, std::string(1, '\0')), -1);
    const auto tried = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Tevoran is full: it serves as many senders as it takes. Try again later.\n");
    EXPECT_GE(tried, 10s) << "the dialer tries for 10 s";
}

/// Fills the listener's queue of new connections with connections that were closed at once, which stay in it until
/// the listener takes them; false if it did not fill.
bool FillQueueOfNewConnections()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    SocketPath().copy(address.sun_path, sizeof address.sun_path - 1);
    for (int made = 0;; ++made)
    {
        const int end = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int result = connect(end, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const int error = errno;
        close(end);
        if (result != 0)
            return error == EAGAIN && made > 0;
    }
}

/// Whether the thread is waiting in a connect, as the system reports.
bool IsInConnect(pid_t thread)
{
    std::ifstream calls("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long call = -1;
    return calls >> call && call == SYS_connect;
}

/// A dialer that finds the instance's queue of new connections full waits in it for room, neither giving up at once
/// nor taking the instance for one that does not run, and once 10 s have passed without any says that it is full.
TEST(Channel, DialerWaitsForRoomInAFullQueueOfNewConnections)
{
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    ASSERT_TRUE(FillQueueOfNewConnections());
    {
        NNGDialer dialer;
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(dialer.Connect());
        const auto tried = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR: Tevoran is full: it serves as many senders as it takes. Try again later.\n");
        EXPECT_GE(tried, 10s) << "the dialer waits for 10 s";
    }

    NNGDialer dialer;
    std::atomic<pid_t> dialling = 0;
    std::atomic<int> isConnected = -1;
    std::thread connecting([&] {
        dialling = gettid();
        isConnected = dialer.Connect();
    });
    EXPECT_TRUE(Eventually(30s, [&] { return isConnected != -1 || (dialling != 0 && IsInConnect(dialling)); }));
    EXPECT_EQ(isConnected, -1) << "gave up while the queue was full";
    EXPECT_TRUE(Within(60s, [&] {
        listener.Receive();
        return isConnected != -1;
    }));
    connecting.join();
    EXPECT_EQ(isConnected, 1);

    std::thread sending([&] { EXPECT_EQ(dialer.SendMessage(4, std::string(1, '\0')), 0); });
    EXPECT_EQ(ReceiveWithin(listener, 30s), std::string("\4\0\0\0\0", 5));
    listener.Answer(IPC::k_endMarker);
    sending.join();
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

/// Turned away, the dialer connects again; where the queue of new connections is full then, it waits in that connect
/// for room and is taken as soon as there is some, rather than fail the connect and try again only after a pause.
TEST(Channel, DialerConnectingAgainWaitsForRoomInAFullQueue)
{
    IPC::Channel listener;
    ASSERT_TRUE(listener.Listen());
    std::vector<std::unique_ptr<RawPeer>> held;
    for (int i = 0; i < int(Platform::PeerBounds::k_maxPeersPerProcess); ++i)
    {
        held.push_back(std::make_unique<RawPeer>());
        held.back()->Write(IPC::Pair::k_greeting);
    }
    listener.Receive();
    NNGDialer dialer;
    ASSERT_TRUE(dialer.Connect());
    ASSERT_TRUE(FillQueueOfNewConnections());

    std::atomic<pid_t> sender = 0;
    std::atomic<int> result = 1;
    std::thread sending([&] {
        sender = gettid();
        result = dialer.SendMessage(4, std::string(1, '\0'));
    });
    // One pass takes the dialer's connection, first in the queue, and turns it away with the few behind it.
    listener.KeepUp();
    ASSERT_TRUE(FillQueueOfNewConnections());
    EXPECT_TRUE(Eventually(30s, [&] { return result != 1 || (sender != 0 && IsInConnect(sender)); }));
    EXPECT_EQ(result, 1) << "gave up while the queue was full";

    held.clear();
    EXPECT_TRUE(Within(60s, [&] {
        if (const std::optional<std::string> command = listener.Receive())
        {
            EXPECT_EQ(*command, std::string("\4\0\0\0\0", 5));
            listener.Answer(IPC::k_endMarker);
        }
        return result != 1;
    }));
    sending.join();
    EXPECT_EQ(result, 0);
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

/// A reply longer than the dialer takes is passed over and said, the replies after it are shown, and the command
/// counts as failed once its end marker has come.
TEST(Channel, DialerFailsWhereAReplyIsTooLongToTake)
{
    ReferencePeer listener;
    ASSERT_TRUE(listener.Listen());
    std::thread serving([&] {
        EXPECT_EQ(listener.Receive(), std::string("\4\0\0\0\0", 5));
        for (std::string reply :
             {std::string(IPC::k_maxReplyBytes + 1, 'r'), std::string("after", 6), std::string(IPC::k_endMarker)})
            EXPECT_TRUE(listener.Send(std::move(reply)));
    });
    NNGDialer dialer;
    ASSERT_TRUE(dialer.Connect());
    testing::internal::CaptureStdout();
    EXPECT_EQ(dialer.SendMessage(4, std::string(1, '\0')), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "after\nERROR: Tevoran sent a reply longer than 4 MiB, which was not read.\n");
    serving.join();
}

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
