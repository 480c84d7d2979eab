#include "platform/signalhandlers.h"

#include "platform/crashsignals.h"

namespace Platform
{
namespace
{
/// The signals that have handlers at all; real-time signals are left to whoever uses them.
bool IsKept(int signal) { return signal != SIGKILL && signal != SIGSTOP && signal < SIGRTMIN; }
} // namespace

KeptSignalHandlers::KeptSignalHandlers()
{
    for (int signal = 1; signal < NSIG; ++signal)
        if (IsKept(signal))
            sigaction(signal, nullptr, &m_actions[signal]);
}

KeptSignalHandlers::~KeptSignalHandlers()
{
    for (int signal = 1; signal < NSIG; ++signal)
        if (IsKept(signal))
            sigaction(signal, &m_actions[signal], nullptr);
}

void KeptSignalHandlers::MoveFaultHandlersToSpareStack()
{
    CrashSignals::CoverThisThread();
    for (const int signal : {SIGSEGV, SIGBUS})
    {
        struct sigaction action = {};
        sigaction(signal, nullptr, &action);
        action.sa_flags |= SA_ONSTACK;
        sigaction(signal, &action, nullptr);
    }
}
} // namespace Platform
