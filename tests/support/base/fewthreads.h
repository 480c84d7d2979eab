#pragma once

#include "support/base/logcapture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>

/// Makes a pool of `threads` threads, hands it `task` to run once, and gives back the pool, which lives as long as
/// what is returned.
using ServeOneTask = std::function<std::shared_ptr<void>(int threads, std::function<void()> task)>;

namespace FewThreads
{
enum ChildExit
{
    Served = 0,
    NoTaskRan = 2,
    AllThreadsStarted = 3,
};

/// The address space that the process uses now, in bytes.
inline rlim_t GetAddressSpace()
{
    size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

/// In a child whose address space leaves room for a few threads' stacks only.
inline ChildExit ServeWithRoomForAFewThreads(const ServeOneTask& serve)
{
    constexpr rlim_t k_room = 48 << 20;
    constexpr int k_threads = 64;
    const rlimit limit{GetAddressSpace() + k_room, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);

    const LogCapture log;
    std::promise<void> ran;
    {
        const std::shared_ptr<void> pool = serve(k_threads, [&] { ran.set_value(); });
        if (ran.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return NoTaskRan;
    }
    return log.GetText().find("W: Only ") == std::string::npos ? AllThreadsStarted : Served;
}
} // namespace FewThreads

/// Expects a pool made where the system can start only a few of its threads to run a task with those it could
/// start, and to say that it has only some, where a pool that lost a thread it could not start ended the program.
inline void ExpectAPoolServesWithTheThreadsThatTheSystemCouldStart(const ServeOneTask& serve)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "The instrumented allocator stops for good when its address space runs out";
#endif
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(FewThreads::ServeWithRoomForAFewThreads(serve));

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), FewThreads::Served);
}
