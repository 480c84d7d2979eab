#include "zrframework/profilerlog.h"

#include "zrframework/zrstrings.h"

#include <chrono>
#include <thread>
#include <utility>

ProfilerLog& ProfilerLog::GetInstance()
{
    static ProfilerLog& instance = *new ProfilerLog;
    return instance;
}

void ProfilerLog::AddLog(const char* format, va_list arguments)
{
    const std::string text = ZR::FormatV(format, arguments);

    const std::lock_guard lock(m_mutex);
    m_text += text;
    m_scrollToBottom = true;
    if (m_text.size() > k_maxBytes)
    {
        const size_t cut = m_text.size() - k_maxBytes / 2;
        const size_t lineEnd = m_text.find('\n', cut);
        m_text.erase(0, lineEnd == std::string::npos ? cut : lineEnd + 1);
    }
}

void ProfilerLog::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_text.clear();
}

std::string ProfilerLog::GetText() const
{
    const std::lock_guard lock(m_mutex);
    return m_text;
}

std::string ProfilerLog::TryGetText() const
{
    constexpr int k_attempts = 500;
    for (int attempt = 0; attempt < k_attempts; ++attempt)
    {
        if (const std::unique_lock lock(m_mutex, std::try_to_lock); lock)
            return m_text;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

bool ProfilerLog::TakeScrollToBottom()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_scrollToBottom, false);
}

void ProfilerLogAppend(const char* format, va_list arguments) { ProfilerLog::GetInstance().AddLog(format, arguments); }

void ProfilerLogClear() { ProfilerLog::GetInstance().Clear(); }
