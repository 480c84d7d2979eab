#pragma once

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <string>

namespace Platform
{
/// In bytes; zero where the system does not tell.
struct MemoryStatus
{
    uint64_t totalPhysical = 0;
    /// What can be allocated without swapping.
    uint64_t availablePhysical = 0;
    uint64_t totalSwap = 0;
    uint64_t availableSwap = 0;
};

/// In bytes.
struct ProcessMemory
{
    uint64_t resident = 0;
    uint64_t peakResident = 0;
    /// Memory that no file backs, whether resident or swapped out.
    uint64_t privateBytes = 0;
};

MemoryStatus GetMemoryStatus();
ProcessMemory GetProcessMemory();

uint32_t GetProcessId();
uint32_t GetThreadId();

/// Stops an attached debugger; without one this is a crash.
void RaiseBreakpoint();

std::tm GetLocalTime(std::time_t time = std::time(nullptr));

/// `vsprintf` that writes numbers the same way whichever locale the host has chosen.
std::string FormatInvariant(const char* format, va_list arguments);
} // namespace Platform
