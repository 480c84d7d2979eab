#pragma once

#include <chrono>
#include <cstdint>

namespace ZR
{
/// Time from an arbitrary origin, never decreasing. Any thread may ask.
inline int64_t GetTimeMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

inline int64_t GetTimeMilliseconds() { return GetTimeMicroseconds() / 1000; }
} // namespace ZR
