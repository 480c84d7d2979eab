/*
 * Checks that signal handlers replaced during the life of a guard object are back once it is gone,
 * flags included. No signal is raised; the handlers are only installed and compared by address.
 */
#include "platform/signalhandlers.h"

#include <gtest/gtest.h>

namespace
{
void Mine(int) {}
void Theirs(int) {}

struct sigaction Handling(int signal)
{
    // Given no new action, sigaction only reports the current one.
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    return action;
}

void Install(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigaction(signal, &action, nullptr);
}
} // namespace

TEST(KeptSignalHandlers, PutBackWhatALibraryReplacedForOneCall)
{
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGINT, SIGTERM};
    for (const int signal : signals)
        Install(signal, Mine);
    {
        // Must be built after Mine is installed and before Theirs, since the end of this block
        // brings back Mine.
        const Platform::KeptSignalHandlers kept;
        for (const int signal : signals)
            Install(signal, Theirs);
        Platform::KeptSignalHandlers::MoveFaultHandlersToSpareStack();
        EXPECT_TRUE(Handling(SIGSEGV).sa_flags & SA_ONSTACK);
        EXPECT_EQ(Handling(SIGSEGV).sa_handler, Theirs);
    }
    for (const int signal : signals)
    {
        EXPECT_EQ(Handling(signal).sa_handler, Mine) << signal;
        EXPECT_FALSE(Handling(signal).sa_flags & SA_ONSTACK) << signal;
        // Left in place, the empty handler would swallow an interrupt in later tests of this
        // process.
        Install(signal, SIG_DFL);
    }
}
