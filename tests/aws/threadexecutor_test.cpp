#include "aws/threadexecutor.h"
#include "support/base/logcapture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>

namespace
{
enum ChildExit
{
    Served = 0,
    NoTaskRan = 2,
    AllThreadsStarted = 3,
};

/// The address space that the process uses now, in bytes.
rlim_t GetAddressSpace()
{
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

/// In a child whose address space leaves room for a few threads' stacks only.
ChildExit ServeWithRoomForAFewThreads()
{
    constexpr rlim_t k_room = 48 << 20;
    const rlimit limit{GetAddressSpace() + k_room, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);

    const LogCapture log;
    std::promise<void> ran;
    {
        Aws::Utils::Threading::PooledThreadExecutor pool(64);
        pool.Submit([&] { ran.set_value(); });
        if (ran.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return NoTaskRan;
    }
    return log.GetText().find("W: Only ") == std::string::npos ? AllThreadsStarted : Served;
}

TEST(PooledThreadExecutor, ServesWithTheThreadsThatTheSystemCouldStart)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "The instrumented allocator stops for good when its address space runs out";
#endif
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(ServeWithRoomForAFewThreads());

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), Served);
}
} // namespace
