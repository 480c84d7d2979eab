#include "online/ddelink.h"

#include "platform/runtimefolder.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <poll.h>
#include <signal.h>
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

/// Opens connections in a process of its own, some naming both and some saying nothing, and holds them.
class Hog
{
public:
    explicit Hog(int connections)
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
                    peers.back()->Write(k_names);
            }
            const char done = 1;
            [[maybe_unused]] const ssize_t written = write(ready[1], &done, 1);
            pause();
            _exit(0);
        }
        char done = 0;
        EXPECT_EQ(read(ready[0], &done, 1), 1);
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
} // namespace

/// However many connections one process holds, the link keeps only a few of them, so that it still has descriptors
/// for another process's link even when the viewer has few to spare.
TEST(DdeLink, AnswersAnotherProcessWhileOneHoldsManyConnections)
{
    DdeLink link;
    ASSERT_TRUE(link.Open());
    const size_t descriptors = CountDescriptors();
    const Hog hog(200);

    const LinkPeer sender;
    ASSERT_TRUE(sender.IsConnected());
    sender.Write(k_names + std::string("join::AB12CD\0", 13));
    std::vector<std::string> texts;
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
