#pragma once

#include <csignal>

namespace Platform
{
/// Keeps the process's handlers of the signals that a library may take over for the length of a call, and puts them
/// back when it ends. Signals are the process's, not the thread's: meanwhile the library's handlers serve every thread.
class KeptSignalHandlers
{
public:
    KeptSignalHandlers();
    KeptSignalHandlers(const KeptSignalHandlers&) = delete;
    KeptSignalHandlers& operator=(const KeptSignalHandlers&) = delete;
    ~KeptSignalHandlers();

    /// Has the handlers now set for memory faults run on a spare stack of the calling thread, so that they also catch
    /// a stack overflow there.
    static void MoveFaultHandlersToSpareStack();

private:
    struct sigaction m_actions[NSIG] = {};
};
} // namespace Platform
