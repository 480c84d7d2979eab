#pragma once

#include "zrframework/zrlog.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

/// Keeps what is logged while it lives, passes it on to the sink before it, and gives the log back after. One at a
/// time, on any thread.
class LogCapture
{
public:
    LogCapture() : m_previous(std::exchange(LoggingFunc, &Append))
    {
        Text().clear();
        Previous() = m_previous;
    }
    ~LogCapture()
    {
        LoggingFunc = m_previous;
        Previous() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& GetText() const { return Text(); }
    /// How often `text` was logged.
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (size_t at = Text().find(text); at != std::string::npos; at = Text().find(text, at + text.size()))
            ++count;
        return count;
    }

private:
    static std::string& Text()
    {
        static std::string text;
        return text;
    }

    static void (*&Previous())(const char*, va_list)
    {
        static void (*previous)(const char*, va_list) = nullptr;
        return previous;
    }

    static void Append(const char* format, va_list arguments)
    {
        va_list again;
        va_copy(again, arguments);
        char piece[4096];
        std::vsnprintf(piece, sizeof(piece), format, arguments);
        Text() += piece;
        if (Previous())
            Previous()(format, again);
        va_end(again);
    }

    void (*m_previous)(const char*, va_list);
};
