#include "online/ddelink.h"

#include "platform/runtimefolder.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using testing::ElementsAre;

const std::string k_names("Tevoran\0Tevoran_DDE\0", 20);

/// A connection to the launch link that does only what a test tells it.
class LinkPeer
{
public:
    LinkPeer() : m_socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (Platform::GetRuntimeFolder() / "Tevoran_DDE").string();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_isConnected = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LinkPeer() { close(m_socket); }
    LinkPeer(const LinkPeer&) = delete;
    LinkPeer& operator=(const LinkPeer&) = delete;

    bool IsConnected() const { return m_isConnected; }
    int GetSocket() const { return m_socket; }
    void Write(std::string_view bytes) const
    {
        EXPECT_EQ(send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    /// The acknowledgement if it has come, without waiting.
    std::optional<char> TakeAnswer() const
    {
        pollfd descriptor{m_socket, POLLIN, 0};
        char byte = 0;
        if (poll(&descriptor, 1, 0) <= 0 || recv(m_socket, &byte, 1, 0) != 1)
            return std::nullopt;
        return byte;
    }
    /// Whether the link has closed the connection, without waiting.
    bool IsClosedByLink() const
    {
        pollfd descriptor{m_socket, POLLIN, 0};
        char byte = 0;
        return poll(&descriptor, 1, 0) > 0 && recv(m_socket, &byte, 1, MSG_PEEK) == 0;
    }

private:
    int m_socket;
    bool m_isConnected = false;
};

/// Polls the link, a frame at a time, until the condition holds or the time is up.
bool PollUntil(DdeLink& link, std::vector<std::string>& texts, std::chrono::seconds limit,
               const std::function<bool()>& condition)
{
    for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;)
    {
        link.Poll([&](const std::string& text) { texts.push_back(text); });
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

size_t CountDescriptors() { return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {})); }

/// Lowers this process's limit of open descriptors while it lives.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = limit;
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_previous); }

private:
    rlimit m_previous{};
};

/// Reads `count` bytes from `descriptor`, running `meanwhile` until they have come.
void AwaitBytes(int descriptor, int count, const std::function<void()>& meanwhile)
{
    for (int got = 0; got < count;)
    {
        pollfd ready{descriptor, POLLIN, 0};
        char byte = 0;
        if (poll(&ready, 1, 10) > 0 && read(descriptor, &byte, 1) == 1)
            ++got;
        meanwhile();
    }
}

/// Opens connections in a process of its own, some naming both and some saying nothing, and holds them; the link's
/// socket holds only a few waiting, so it is served meanwhile.
class Hog
{
public:
    Hog(int connections, const std::function<void()>& meanwhile)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        m_process = fork();
        if (m_process == 0)
        {
            std::vector<std::unique_ptr<LinkPeer>> peers;
            for (int i = 0; i < connections; ++i)
            {
                peers.push_back(std::make_unique<LinkPeer>());
                if (i % 2 == 0)
                    send(peers.back()->GetSocket(), k_names.data(), k_names.size(), MSG_NOSIGNAL);
            }
            const char done = 1;
            [[maybe_unused]] const ssize_t written = write(ready[1], &done, 1);
            pause();
            _exit(0);
        }
        AwaitBytes(ready[0], 1, meanwhile);
        close(ready[0]);
        close(ready[1]);
    }
    ~Hog()
    {
        kill(m_process, SIGKILL);
        waitpid(m_process, nullptr, 0);
    }

private:
    pid_t m_process = -1;
};

/// Processes of their own that `work` runs in, each given its number; ended at the latest when it goes.
class Processes
{
public:
    Processes(int count, const std::function<void(int)>& work)
    {
        for (int i = 0; i < count; ++i)
        {
            const pid_t process = fork();
            if (process == 0)
            {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                work(i);
                _exit(0);
            }
            m_processes.push_back(process);
        }
    }
    ~Processes()
    {
        for (const pid_t process : m_processes)
            kill(process, SIGKILL);
        Wait();
    }
    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;

    /// Whether any of them is still running, without waiting.
    bool AreRunning() const
    {
        return std::ranges::any_of(m_processes,
                                   [](pid_t process) { return kill(process, 0) == 0 && !HasExited(process); });
    }
    void Wait()
    {
        for (const pid_t process : std::exchange(m_processes, {}))
            waitpid(process, nullptr, 0);
    }

private:
    static bool HasExited(pid_t process)
    {
        siginfo_t info{};
        return waitid(P_PID, id_t(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == process;
    }

    std::vector<pid_t> m_processes;
};

/// Bytes that processes write to one another, to say that they are ready or may go on.
class Signal
{
public:
    Signal() { EXPECT_EQ(pipe(m_ends), 0); }
    ~Signal()
    {
        close(m_ends[0]);
        close(m_ends[1]);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void Notify(int count = 1) const
    {
        for (int i = 0; i < count; ++i)
            [[maybe_unused]] const ssize_t written = write(m_ends[1], "!", 1);
    }
    void Await(int count = 1) const
    {
        AwaitBytes(m_ends[0], count, [] {});
    }
    /// Serves the link meanwhile.
    void Await(int count, const std::function<void()>& meanwhile) const { AwaitBytes(m_ends[0], count, meanwhile); }

private:
    int m_ends[2] = {-1, -1};
};

const std::string k_churnText("churn\0", 6);

/// Connects, names both, sends a launch text in the same write and closes without waiting for the answer.
void ConnectAndLaunch()
{
    const LinkPeer peer;
    const std::string bytes = k_names + k_churnText;
    if (peer.IsConnected())
        send(peer.GetSocket(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}
} // namespace

/// Processes that connect, launch and close as fast as they can keep the socket's queue full; the frame still goes on,
/// and a launch that comes among them is answered while they go on. Each frame takes only a few of them: the launch
/// texts read in one frame are those of the connections it took, and of the few that each process had connected just
/// before, whose texts came after the frame that took them. A frame that takes connections until none are left lasts
/// seconds, so that the churn is over before a few dozen frames have passed.
TEST(DdeLink, AnswersALaunchWhileConnectionsComeWithoutEnd)
{
    DdeLink link;
    ASSERT_TRUE(link.Open());
    constexpr auto k_churn = 60s;
    constexpr int k_frames = 50;
    constexpr int k_churners = 3;
    const Processes churners(k_churners, [&](int) {
        for (const auto end = std::chrono::steady_clock::now() + k_churn; std::chrono::steady_clock::now() < end;)
            ConnectAndLaunch();
    });
    std::this_thread::sleep_for(500ms);

    // A launcher waits to connect while the queue is full, as the frame goes on; once it has connected and written,
    // only the connections that wait before it at the socket stand between it and the link.
    std::atomic<bool> hasWritten = false, isAnswered = false;
    std::thread launcher([&] {
        const LinkPeer sender;
        sender.Write(k_names + std::string("join::AB12CD\0", 13));
        hasWritten = true;
        char answer = 0;
        isAnswered = recv(sender.GetSocket(), &answer, 1, 0) == 1 && answer == '\1';
    });
    std::vector<std::string> texts;
    const auto isRead = [&] { return std::ranges::count(texts, "join::AB12CD") > 0; };
    int frames = 0, framesSinceWritten = 0, mostChurnTextsAFrame = 0;
    for (; !(isRead() && frames >= k_frames) && churners.AreRunning(); ++frames)
    {
        const bool isAwaited = hasWritten && !isRead();
        int churnTexts = 0;
        link.Poll([&](const std::string& text) {
            if (text == k_churnText.substr(0, k_churnText.size() - 1))
                ++churnTexts;
            else
                texts.push_back(text);
        });
        mostChurnTextsAFrame = std::max(mostChurnTextsAFrame, churnTexts);
        framesSinceWritten += isAwaited;
    }
    const bool wasChurning = churners.AreRunning();
    EXPECT_TRUE(isRead() && wasChurning) << "after " << frames << " frames, the churn "
                                         << (wasChurning ? "going on" : "over");
    EXPECT_GT(mostChurnTextsAFrame, 0) << "the churn was never read";
    EXPECT_LE(mostChurnTextsAFrame, Platform::PeerBounds::k_acceptsPerPass + k_churners)
        << "a frame took more connections than a pass may";
    // A few passes take all the socket holds waiting.
    constexpr int k_passesForAFullQueue =
        int(Platform::PeerBounds::k_maxPeers) / Platform::PeerBounds::k_acceptsPerPass;
    EXPECT_LE(framesSinceWritten, 4 * k_passesForAFullQueue);
    EXPECT_TRUE(PollUntil(link, texts, 10s, [&] { return isAnswered.load(); }));
    launcher.join();
}

/// Connections of many processes that close without a word fill the room the link has; a launch that comes after them
/// waits for that room, and is answered, where it was turned away with its text unread.
TEST(DdeLink, AnswersALaunchThatComesAfterABurstOfConnections)
{
    DdeLink link;
    ASSERT_TRUE(link.Open());
    constexpr int k_processes = 10, k_connectionsEach = 10;
    const Signal ready, end;
    Processes burst(k_processes, [&](int) {
        std::vector<std::unique_ptr<LinkPeer>> peers;
        for (int i = 0; i < k_connectionsEach; ++i)
            peers.push_back(std::make_unique<LinkPeer>());
        ready.Notify();
        end.Await();
    });
    std::vector<std::string> texts;
    const auto poll = [&] { link.Poll([&](const std::string& text) { texts.push_back(text); }); };
    ready.Await(k_processes, poll);

    const LinkPeer sender;
    ASSERT_TRUE(sender.IsConnected());
    sender.Write(k_names + std::string("join::AB12CD\0", 13));
    poll();
    end.Notify(k_processes);
    burst.Wait();

    EXPECT_TRUE(PollUntil(link, texts, 10s, [&] { return sender.TakeAnswer() == '\1'; }));
    EXPECT_THAT(texts, ElementsAre("join::AB12CD"));
}

/// Live peers of several processes hold all but a few places, fewer than a pass may take; a launch that comes then
/// takes one of them at once, where it waited until a peer left.
TEST(DdeLink, AnswersALaunchWhileLivePeersHoldAlmostAllTheRoom)
{
    constexpr int k_each = int(Platform::PeerBounds::k_maxPeersPerProcess);
    for (const int held : {int(Platform::PeerBounds::k_maxPeers) - Platform::PeerBounds::k_acceptsPerPass + 1,
                           int(Platform::PeerBounds::k_maxPeers) - 1})
    {
        DdeLink link;
        ASSERT_TRUE(link.Open());
        const Processes holders((held + k_each - 1) / k_each, [&](int i) {
            std::vector<std::unique_ptr<LinkPeer>> peers;
            for (int j = 0; j < std::min(k_each, held - i * k_each); ++j)
            {
                peers.push_back(std::make_unique<LinkPeer>());
                send(peers.back()->GetSocket(), k_names.data(), k_names.size(), MSG_NOSIGNAL);
                send(peers.back()->GetSocket(), "hold", 5, MSG_NOSIGNAL);
                char answer = 0;
                [[maybe_unused]] const ssize_t got = recv(peers.back()->GetSocket(), &answer, 1, 0);
            }
            pause();
        });
        std::vector<std::string> texts;
        ASSERT_TRUE(PollUntil(link, texts, 30s, [&] { return std::ranges::count(texts, "hold") == held; })) << held;

        const LinkPeer sender;
        ASSERT_TRUE(sender.IsConnected());
        sender.Write(k_names + std::string("join::AB12CD\0", 13));
        EXPECT_TRUE(PollUntil(link, texts, 10s, [&] { return sender.TakeAnswer() == '\1'; })) << held;
        EXPECT_THAT(texts, testing::Contains("join::AB12CD")) << held;
    }
}

/// However many connections one process holds, the link keeps only a few of them, so that it still has descriptors
/// for another process's link even when the viewer has few to spare.
TEST(DdeLink, AnswersAnotherProcessWhileOneHoldsManyConnections)
{
    DdeLink link;
    ASSERT_TRUE(link.Open());
    const size_t descriptors = CountDescriptors();
    std::vector<std::string> texts;
    const Hog hog(200, [&] { link.Poll([&](const std::string& text) { texts.push_back(text); }); });

    const LinkPeer sender;
    ASSERT_TRUE(sender.IsConnected());
    sender.Write(k_names + std::string("join::AB12CD\0", 13));
    {
        const DescriptorLimit limit(CountDescriptors() + 16);
        EXPECT_TRUE(PollUntil(link, texts, 10s, [&] { return sender.TakeAnswer() == '\1'; }));
    }
    EXPECT_THAT(texts, ElementsAre("join::AB12CD"));
    // The hog's few, the sender's end on each side.
    EXPECT_LE(CountDescriptors(), descriptors + 8 + 2);
}

/// A connection that has not named the service and the topic within the time is closed; one that has stays served.
TEST(DdeLink, ClosesAConnectionThatDoesNotNameBothInTime)
{
    DdeLink link;
    ASSERT_TRUE(link.Open());
    const LinkPeer silent;
    const LinkPeer halfway;
    halfway.Write(std::string("Tevoran\0", 8));
    const LinkPeer named;
    named.Write(k_names);

    std::vector<std::string> texts;
    EXPECT_TRUE(PollUntil(link, texts, 30s, [&] { return silent.IsClosedByLink(); }));
    EXPECT_TRUE(halfway.IsClosedByLink());
    EXPECT_FALSE(named.IsClosedByLink());

    named.Write(std::string("plain\0", 6));
    EXPECT_TRUE(PollUntil(link, texts, 10s, [&] { return named.TakeAnswer() == '\1'; }));
    EXPECT_THAT(texts, ElementsAre("plain"));
}
