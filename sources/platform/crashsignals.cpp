/*
 * Brings fatal signals and `std::terminate` together in one function, which runs the installed
 * handler on the thread at fault and then ends the process. An atomic thread id decides who
 * reports: the first thread to crash claims it, later ones are parked, and a repeat on the
 * claiming thread exits at once. The report goes out through plain system calls and stack buffers,
 * and the constructor does the lazy loading beforehand.
 */
#include "platform/crashsignals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>

namespace Platform
{
namespace
{
constexpr int k_fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int k_crashExitCode = 255;
constexpr unsigned k_initialTimeLimit = 10;
constexpr int k_maxFrames = 128;

std::atomic<CrashSignals::Handler> s_handler;
std::atomic<pid_t> s_crashedThread;
// Index for index the counterpart of `k_fatalSignals`, so that the destructor puts each action
// back where it came from.
struct sigaction s_previousActions[std::size(k_fatalSignals)];

class SpareStack
{
public:
    /// Where there is no memory for it, the thread goes on without: a crash on it is then reported only if its own
    /// stack has room.
    SpareStack()
    {
        if (!m_memory)
            return;
        const stack_t stack{.ss_sp = m_memory.get(), .ss_flags = 0, .ss_size = k_size};
        sigaltstack(&stack, &m_previous);
    }

    ~SpareStack()
    {
        // This runs before `m_memory` is freed, so the system never holds a stack that is gone.
        if (m_memory)
            sigaltstack(&m_previous, nullptr);
    }

private:
    /// The post-mortem function runs here too. Pages that are never touched cost nothing.
    static constexpr size_t k_size = 1 << 20;

    std::unique_ptr<char[]> m_memory{new (std::nothrow) char[k_size]};
    stack_t m_previous{};
};

[[noreturn]] void HandleCrash(const Crash& crash)
{
    pid_t first = 0;
    // On failure the exchange stores the claiming thread's id in `first`. That tells a second
    // crash inside the handler, which falls through to the exit, from a crash on another thread,
    // which must wait.
    if (s_crashedThread.compare_exchange_strong(first, gettid()))
    {
        CrashSignals::SetTimeLimit(k_initialTimeLimit);
        s_handler.load()(crash);
    }
    else if (first != gettid())
    {
        // The thread that crashed first ends the process once it has written its report.
        while (true)
            pause();
    }
    _exit(k_crashExitCode);
}

void OnSignal(int signal, siginfo_t* info, void*)
{
    // For a signal sent by `kill` or `raise` the code is not positive, and the address field
    // shares its storage with the sender's details, so it would be read as a false address.
    const bool raisedByKernel = info->si_code > 0;
    HandleCrash({.signal = signal, .address = raisedByKernel ? info->si_addr : nullptr});
}

void OnTerminate()
{
    try
    {
        if (const std::exception_ptr exception = std::current_exception())
            std::rethrow_exception(exception);
    }
    catch (const std::exception& exception)
    {
        // Called within the catch block because the text belongs to the exception object, which
        // has to outlive the report. It does not return.
        HandleCrash({.exception = exception.what()});
    }
    catch (...)
    {
        HandleCrash({.exception = "of unknown type"});
    }
    // Reached with no exception in flight, for example when a joinable `std::thread` is destroyed.
    HandleCrash({});
}

void CreateParents(const char* path)
{
    char folder[PATH_MAX] = {};
    for (size_t i = 0; path[i] != '\0' && i + 1 < sizeof(folder); ++i)
    {
        // The folder is made before its slash is copied: "a/b/c.txt" makes "a", then "a/b".
        // Results are ignored, since most folders exist already and a real failure shows when the
        // file is opened.
        if (path[i] == '/')
            mkdir(folder, 0777);
        folder[i] = path[i];
    }
}

/// Text output that neither buffers nor allocates.
struct ReportWriter
{
    ReportWriter& operator<<(std::string_view text)
    {
        // A short write counts as a failure, and once cleared the flag stays so.
        complete &= write(descriptor, text.data(), text.size()) == std::ssize(text);
        return *this;
    }

    ReportWriter& Number(uintptr_t value, int base)
    {
        char digits[24];
        return *this << std::string_view(digits, std::to_chars(digits, std::end(digits), value, base).ptr);
    }

    void CopyFile(const char* path)
    {
        const int source = open(path, O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        for (ssize_t length; (length = read(source, buffer, sizeof(buffer))) > 0;)
            *this << std::string_view(buffer, length);
        close(source);
    }

    int descriptor;
    bool complete = true;
};

void WriteCause(ReportWriter& report, const Crash& crash)
{
    if (crash.signal != 0)
    {
        report << "Signal: SIG" << sigabbrev_np(crash.signal) << " (" << sigdescr_np(crash.signal) << ")\nAddress: 0x";
        report.Number(reinterpret_cast<uintptr_t>(crash.address), 16);
    }
    else if (crash.exception)
    {
        report << "Uncaught exception: " << crash.exception;
    }
    else
    {
        report << "std::terminate was called";
    }
    report << "\nThread: ";
    report.Number(gettid(), 10);
}
} // namespace

CrashSignals::CrashSignals(Handler handler)
{
    // Both load what they need on their first call, which a signal handler could not afford.
    void* frame = nullptr;
    backtrace(&frame, 1);
    tzset();

    CoverThisThread();
    s_handler = handler;
    m_previousTerminate = std::set_terminate(&OnTerminate);

    struct sigaction action = {};
    action.sa_sigaction = &OnSignal;
    // Without SA_NODEFER a second fault of the same kind inside the handler would be blocked, and
    // the system would kill the process before it could exit with its own code. SA_ONSTACK selects
    // the spare stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (size_t i = 0; i < std::size(k_fatalSignals); ++i)
        sigaction(k_fatalSignals[i], &action, &s_previousActions[i]);
}

CrashSignals::~CrashSignals()
{
    for (size_t i = 0; i < std::size(k_fatalSignals); ++i)
        sigaction(k_fatalSignals[i], &s_previousActions[i], nullptr);
    std::set_terminate(m_previousTerminate);
}

void CrashSignals::CoverThisThread() { thread_local const SpareStack stack; }

void CrashSignals::SetTimeLimit(unsigned seconds)
{
    // By default the alarm would kill the process with a signal; this keeps the exit code the
    // same. A new `alarm` replaces the pending one, so each call starts the time afresh.
    std::signal(SIGALRM, [](int) { _exit(k_crashExitCode); });
    alarm(seconds);
}

bool CrashSignals::WriteReport(const char* path, const Crash& crash)
{
    CreateParents(path);
    ReportWriter report{open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (report.descriptor < 0)
        return false;

    WriteCause(report, crash);
    report << "\n\nBacktrace (addr2line resolves the offsets):\n";
    void* frames[k_maxFrames];
    backtrace_symbols_fd(frames, backtrace(frames, k_maxFrames), report.descriptor);
    report << "\nMemory map:\n";
    report.CopyFile("/proc/self/maps");
    // The close comes first in the condition so that it happens even when a write has failed.
    return close(report.descriptor) == 0 && report.complete;
}
} // namespace Platform
