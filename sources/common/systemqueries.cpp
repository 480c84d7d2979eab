/*
 * Puts the platform layer's memory figures into one structure and asks Boost for the working
 * directory.
 */
#include "common/systemqueries.h"

#include "platform/process.h"

#include <boost/filesystem/operations.hpp>

SystemMemoryStatus GetSystemMemoryStatus()
{
    constexpr uint64_t k_userAddressSpace = 1ull << 47;
    const Platform::MemoryStatus memory = Platform::GetMemoryStatus();
    // The free share is rounded down, so the load is rounded up: 5 of 16 bytes free gives 100 - 31
    // = 69. A total of 0 gives a load of 0 instead of a division by zero.
    return {.memoryLoad = memory.totalPhysical ? 100 - 100 * memory.availablePhysical / memory.totalPhysical : 0,
            .totalPhysical = memory.totalPhysical,
            .availablePhysical = memory.availablePhysical,
            .totalPageFile = memory.totalPhysical + memory.totalSwap,
            .availablePageFile = memory.availablePhysical + memory.availableSwap,
            .totalVirtual = k_userAddressSpace,
            .availableVirtual = k_userAddressSpace - GetProcessPrivateBytes()};
}

uint64_t GetProcessPrivateBytes() { return Platform::GetProcessMemory().privateBytes; }

std::string GetWorkingDirectory()
{
    // With an error code passed in, a failure gives an empty path instead of an exception.
    boost::system::error_code error;
    return boost::filesystem::current_path(error).string();
}
