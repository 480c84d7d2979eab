#pragma once

#include <cstdarg>
#include <mutex>
#include <string>

/// The in-application log: what the profiler window shows and a crash report saves. Thread-safe.
class ProfilerLog
{
public:
    /// Beyond this the older half of the text is dropped, so that a session of weeks does not fill the memory.
    static constexpr size_t k_maxBytes = 64 << 20;

    /// Never destroyed, so that threads and static destructors may log until the process ends.
    static ProfilerLog& GetInstance();

    void AddLog(const char* format, va_list arguments);
    void Clear();

    std::string GetText() const;

    /// For a crash handler, whose thread may have died holding the lock: gives up with an empty text.
    std::string TryGetText() const;

    /// Whether text was added since the last call.
    bool TakeScrollToBottom();

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    bool m_scrollToBottom = false;
};

/// The initial `LoggingFunc`.
void ProfilerLogAppend(const char* format, va_list arguments);
void ProfilerLogClear();
