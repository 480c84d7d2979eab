#include "platform/process.h"

#include <locale.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace Platform
{
namespace
{
/// The lines "Name: 123 kB" of a file in /proc, in bytes.
std::map<std::string, uint64_t> ReadSizes(const char* path)
{
    std::map<std::string, uint64_t> sizes;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        if (const size_t colon = line.find(':'); colon != std::string::npos && line.ends_with(" kB"))
            sizes[line.substr(0, colon)] = std::strtoull(line.c_str() + colon + 1, nullptr, 10) * 1024;
    return sizes;
}

/// Puts the calling thread, and no other, into the "C" locale.
class InvariantLocaleScope
{
public:
    ~InvariantLocaleScope() { uselocale(m_previous); }

private:
    static locale_t GetInvariant()
    {
        static const locale_t invariant = newlocale(LC_ALL_MASK, "C", nullptr);
        return invariant;
    }

    locale_t m_previous = uselocale(GetInvariant());
};
} // namespace

MemoryStatus GetMemoryStatus()
{
    auto sizes = ReadSizes("/proc/meminfo");
    return {sizes["MemTotal"], sizes["MemAvailable"], sizes["SwapTotal"], sizes["SwapFree"]};
}

ProcessMemory GetProcessMemory()
{
    auto sizes = ReadSizes("/proc/self/status");
    return {sizes["VmRSS"], sizes["VmHWM"], sizes["RssAnon"] + sizes["VmSwap"]};
}

uint32_t GetProcessId() { return getpid(); }

uint32_t GetThreadId() { return gettid(); }

void RaiseBreakpoint() { std::raise(SIGTRAP); }

std::tm GetLocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

std::string FormatInvariant(const char* format, va_list arguments)
{
    const InvariantLocaleScope locale;
    const auto print = [&](char* buffer, size_t capacity) {
        va_list copy;
        va_copy(copy, arguments);
        const int length = std::vsnprintf(buffer, capacity, format, copy);
        va_end(copy);
        return length < 0 ? size_t{0} : static_cast<size_t>(length);
    };

    char shortText[256];
    const size_t length = print(shortText, sizeof(shortText));
    if (length < sizeof(shortText))
        return {shortText, length};

    std::string text(length, '\0');
    print(text.data(), length + 1);
    return text;
}
} // namespace Platform
