#pragma once

#include <cstdint>
#include <string>

/// In bytes, but for the load.
struct SystemMemoryStatus
{
    uint64_t memoryLoad = 0; ///< Percent of the physical memory.
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalPageFile = 0; ///< Physical memory and swap together.
    uint64_t availablePageFile = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
    uint64_t availableExtendedVirtual = 0;
};

SystemMemoryStatus GetSystemMemoryStatus();
uint64_t GetProcessPrivateBytes();
/// Empty if it has been deleted.
std::string GetWorkingDirectory();
