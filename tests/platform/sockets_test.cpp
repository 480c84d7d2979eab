/*
 * These tests bind Unix sockets through the platform class and check that the socket file gets the
 * mode asked for, whatever the umask of the process. The first races the binds against a thread
 * that keeps creating files, which would show a umask that was changed for a moment. The second
 * forks children that give up root and connect, and reads their errno from the exit status.
 */
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

using Platform::NativeSocket;

namespace
{
constexpr int k_ownerOnly = 0600;
constexpr int k_everyone = 0666;
constexpr uid_t k_nobody = 65534;

// Uses EXPECT because gtest's ASSERT macros need a void function; after a failed step the socket
// is still returned and the failure is on record.
NativeSocket BindLocal(const std::string& path, int mode)
{
    NativeSocket socket;
    EXPECT_TRUE(socket.Create(NativeSocket::Kind::Local));
    EXPECT_TRUE(socket.BindLocal(path, mode)) << path;
    EXPECT_TRUE(socket.Listen());
    return socket;
}

/// A folder that every user may pass through, where only the mode of a socket decides who reaches it.
class OpenFolder
{
public:
    OpenFolder()
    {
        std::string pattern = "/tmp/tevoran-sockets-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        // mkdtemp makes the folder with mode 0700, which would stop the other user at the folder
        // and hide what the socket's own mode does.
        chmod(m_path.c_str(), 0755);
    }
    ~OpenFolder()
    {
        // rmdir removes an empty folder only, so the names here have to match those that the test
        // binds.
        for (const char* name : {"/owner", "/everyone"})
            unlink((m_path + name).c_str());
        rmdir(m_path.c_str());
    }

    const std::string& Get() const { return m_path; }

private:
    std::string m_path;
};

/// The error that another user meets connecting to `path`: 0 if it connects.
int ConnectAsAnotherUser(const std::string& path)
{
    // Root is given up in a child, since the test process could not take it back afterwards.
    const pid_t child = fork();
    if (child == 0)
    {
        // The group goes first: after setuid the process may no longer change it.
        if (setgid(k_nobody) != 0 || setuid(k_nobody) != 0)
            _exit(255);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{.sun_family = AF_UNIX};
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // _exit skips the exit handlers and buffered output inherited from the test. A status
        // carries eight bits, enough for EACCES.
        _exit(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}
} // namespace

// The umask belongs to the whole process: a file that another thread makes meanwhile must get its usual mode.
TEST(LocalSockets, AreBoundWithoutChangingTheModeOfFilesThatOtherThreadsMake)
{
    constexpr int k_binds = 3000;
    // With this mask a mode of 0666 becomes 0644; a narrower mask during a bind would show as
    // fewer bits.
    const mode_t previous = umask(022);
    std::atomic<bool> isBinding = true;
    std::atomic<int> files = 0, wrongModes = 0;
    std::thread maker([&] {
        const std::string path = "made";
        while (isBinding)
        {
            // The mode counts only when open creates the file, hence O_EXCL here and the unlink in
            // each round.
            const int file = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
            struct stat status
            {
            };
            if (file >= 0 && fstat(file, &status) == 0 && (status.st_mode & 0777) != 0644)
                ++wrongModes;
            close(file);
            unlink(path.c_str());
            ++files;
        }
    });
    while (files == 0)
        std::this_thread::yield();
    // However the two threads are scheduled, each goes on until both have done their share.
    for (int binds = 0; binds < k_binds || files < k_binds; ++binds)
        BindLocal("listener", k_ownerOnly);
    // The maker ends before the umask is put back, so all its files are made under 022.
    isBinding = false;
    maker.join();
    umask(previous);

    EXPECT_EQ(wrongModes, 0) << "of " << files << " files";
    struct stat status
    {
    };
    ASSERT_EQ(stat("listener", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, k_ownerOnly);
}

TEST(LocalSockets, AreReachedByOtherUsersOnlyAsTheirModeAllows)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "Only root can act as another user";
    const OpenFolder folder;
    ASSERT_FALSE(folder.Get().empty());
    const std::string owner = folder.Get() + "/owner", everyone = folder.Get() + "/everyone";
    // A umask of 0 takes nothing away, while 077 would cut 0666 down to 0600 and shut the other
    // user out.
    for (const mode_t mask : {mode_t{0}, mode_t{077}})
    {
        const mode_t previous = umask(mask);
        // Both listeners stay alive through the checks; connect succeeds from the backlog without
        // an accept.
        const NativeSocket ownerOnly = BindLocal(owner, k_ownerOnly), open = BindLocal(everyone, k_everyone);
        umask(previous);
        EXPECT_EQ(ConnectAsAnotherUser(owner), EACCES) << "umask " << mask;
        EXPECT_EQ(ConnectAsAnotherUser(everyone), 0) << "umask " << mask;
    }
}
