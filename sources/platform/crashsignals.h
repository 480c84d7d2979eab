#pragma once

#include <exception>

namespace Platform
{
struct Crash
{
    /// 0 if the process ends through `std::terminate`.
    int signal = 0;
    const void* address = nullptr;
    /// The text of an uncaught exception, or null.
    const char* exception = nullptr;
};

/// While it lives, a fatal signal or `std::terminate` on any thread calls the handler once, on that thread, and then
/// ends the process with 255. So does a second crash inside the handler, or the handler running out of time.
/// Only one may exist at a time.
class CrashSignals
{
public:
    using Handler = void (*)(const Crash& crash);

    explicit CrashSignals(Handler handler);
    CrashSignals(const CrashSignals&) = delete;
    CrashSignals& operator=(const CrashSignals&) = delete;
    ~CrashSignals();

    /// Gives the calling thread a spare stack until it ends, so that even a stack overflow there is reported. The
    /// constructor does this for its own thread.
    static void CoverThisThread();

    /// For the handler: it now has this long. It starts with ten seconds.
    static void SetTimeLimit(unsigned seconds);

    /// For the handler: writes the cause, the backtrace and the memory map, creating the file's missing folders. It
    /// does not use the heap, which may be what broke.
    static bool WriteReport(const char* path, const Crash& crash);

private:
    std::terminate_handler m_previousTerminate;
};
} // namespace Platform
