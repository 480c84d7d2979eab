#include "common/systemqueries.h"

#include "platform/fs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>

TEST(SystemQueries, MemoryFiguresAddUpAndCountThisProcesssPages)
{
    const SystemMemoryStatus status = GetSystemMemoryStatus();
    EXPECT_LE(status.memoryLoad, 100u);
    EXPECT_GT(status.availablePhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
    EXPECT_GE(status.totalPageFile, status.totalPhysical);
    EXPECT_GE(status.availablePageFile, status.availablePhysical);
    EXPECT_LE(status.availableVirtual, status.totalVirtual);

    constexpr size_t k_bytes = 64 << 20;
    const uint64_t before = GetProcessPrivateBytes();
    const std::unique_ptr<char[]> pages(new char[k_bytes]);
    std::memset(pages.get(), 1, k_bytes);
    EXPECT_GT(GetProcessPrivateBytes(), before + k_bytes / 2);
}

TEST(SystemQueries, TheWorkingDirectoryIsEmptyOnceItIsGone)
{
    const fs::path start = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / fs::unique_path();
    fs::create_directories(folder);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    EXPECT_EQ(GetWorkingDirectory(), fs::current_path().string());

    fs::remove(folder);
    EXPECT_EQ(GetWorkingDirectory(), "");
    ASSERT_EQ(chdir(start.c_str()), 0);
}
