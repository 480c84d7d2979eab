/*
 * Feeds a live project from files that appear in a folder, or from frames pushed in memory, and
 * checks which frames end up in the project. MakeBuilder configures the project and then builds on
 * it; tests write planes into the watched folder and call Update repeatedly, as the frame count
 * rises only after polling. PollUntil waits for something that should happen, and PollFor gives
 * time to something that should not. The voxel values encode their origin, so reading one back
 * tells which time point and file a frame was made from.
 */
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/live/liveprojectbuilder.h"
#include "projectfileio/project.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace ProjectIO;
using namespace std::chrono_literals;

namespace
{
constexpr glm::ivec3 k_planeSize{32, 24, 1};

/// Differs by file, time point and place, so that a voxel tells where it came from.
uint16_t ValueAt(int timepoint, int file, glm::ivec2 p)
{
    // Position adds at most 31 + 2 * 23 = 77, which stays below the 100 between files, and time
    // points lie 1000 apart. At (7, 9) in file 0, time point 0 gives 1025 and time point 4 gives
    // 5025.
    return uint16_t(1000 * (timepoint + 1) + 100 * file + p.x + 2 * p.y);
}

Raster Plane(int timepoint, int file)
{
    Raster plane = Raster::ConstructEmpty(Raster::R16, k_planeSize);
    for (int y = 0; y < k_planeSize.y; ++y)
        for (int x = 0; x < k_planeSize.x; ++x)
            plane.Row<uint16_t>(y)[x] = ValueAt(timepoint, file, {x, y});
    return plane;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LiveBuilder : public testing::Test
{
protected:
    LiveBuilder()
    {
        fs::create_directories(m_live);
        m_project = CreateProject(m_home, "project");
        EXPECT_NE(m_project.GetStatus(), PS_INVALID);
    }

    LiveProjectBuilder MakeBuilder(int filesPerImage)
    {
        m_filesPerImage = filesPerImage;
        m_project.SetLiveAcquisitionDirectory(m_live.string());
        m_project.SetLiveFilesPerImage(filesPerImage);
        // The project gets its directory and file count before the builder is made on it. The
        // builder is constructed directly in the caller's variable, without a copy.
        return LiveProjectBuilder(m_project, nullptr);
    }

    fs::path TimepointFile(int timepoint, int file) const
    {
        // Starting at 1000 keeps the number at four digits, so the names also sort by time:
        // stack_t1000_c0.tif, then stack_t1001_c0.tif.
        return m_live / ("stack_t" + std::to_string(1000 + timepoint) + "_c" + std::to_string(file) + ".tif");
    }

    void WriteTimepoint(int timepoint)
    {
        for (int file = 0; file < m_filesPerImage; ++file)
            WriteTiffFile(Plane(timepoint, file), 1, TimepointFile(timepoint, file).string(), false);
    }

    /// Polls as a frame loop would, until the condition holds; false after half a minute.
    bool PollUntil(LiveProjectBuilder& builder, const std::function<bool()>& condition)
    {
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;)
        {
            builder.Update();
            if (condition())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    void PollFor(LiveProjectBuilder& builder, std::chrono::milliseconds duration)
    {
        for (auto end = std::chrono::steady_clock::now() + duration; std::chrono::steady_clock::now() < end;)
        {
            builder.Update();
            std::this_thread::sleep_for(20ms);
        }
    }

    uint16_t Voxel(int frame, glm::ivec2 p, int channel = 0)
    {
        const Raster root = m_project.GetBlockSynchronous(frame, 0, {}, false);
        EXPECT_TRUE(root.Valid());
        // Channels are interleaved, so a step in x passes over all of them. An invalid block fails
        // the test and yields 0 instead of being read.
        return root.Valid() ? root.Row<uint16_t>(p.y)[p.x * int(m_project.GetChannelCount()) + channel] : 0;
    }

    /// Of this test alone: a project is never made over another.
    const fs::path m_home =
        fs::path(std::getenv("HOME")) / testing::UnitTest::GetInstance()->current_test_info()->name();
    // Initialised from m_home, which must therefore stay declared before it.
    const fs::path m_live = m_home / "acquisition";
    Project m_project;
    int m_filesPerImage = 1;
};

TEST_F(LiveBuilder, TheFirstTimepointDefinesTheProjectWithTheFirstFilesChannelsFirst)
{
    LiveProjectBuilder builder = MakeBuilder(2);
    EXPECT_EQ(builder.GetLastFrameSeconds(), -1);
    WriteTimepoint(0);
    // The time point shows in the project while its conversion still runs; its time is known once it has ended.
    ASSERT_TRUE(
        PollUntil(builder, [&] { return m_project.GetFrameCount() == 1 && builder.GetLastFrameSeconds() >= 0; }));

    EXPECT_EQ(m_project.GetChannelCount(), TwoChannels);
    EXPECT_EQ(m_project.GetDataType(), UINT16);
    // The single plane written comes back in a block four deep; Voxel looks at the first plane.
    EXPECT_EQ(m_project.GetBlockSize(), glm::ivec3(32, 24, 4));
    for (const glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(31, 23), glm::ivec2(5, 17)})
    {
        EXPECT_EQ(Voxel(0, p, 0), ValueAt(0, 0, p));
        EXPECT_EQ(Voxel(0, p, 1), ValueAt(0, 1, p));
    }
    EXPECT_EQ(builder.GetDroppedFramesCount(), 0);
}

TEST_F(LiveBuilder, AFileThatIsStillBeingWrittenIsNotTaken)
{
    LiveProjectBuilder builder = MakeBuilder(1);
    WriteTimepoint(0);
    const std::string bytes = ReadBytes(TimepointFile(0, 0));
    fs::remove(TimepointFile(0, 0));

    // The instrument writes a part every 100 ms.
    constexpr size_t k_parts = 10;
    // Rounding up lets ten parts cover the file: 1000 bytes give parts of 101, and the last write
    // holds the remaining 91.
    const size_t part = bytes.size() / k_parts + 1;
    for (size_t written = 0; written < bytes.size(); written += part)
    {
        std::ofstream(TimepointFile(0, 0).string(), std::ios::binary | std::ios::app)
            .write(bytes.data() + written, std::streamsize(std::min(part, bytes.size() - written)));
        PollFor(builder, 100ms);
        // This also holds after the last part, when the file is complete: 100 ms without a change
        // is not yet enough for it to be taken.
        EXPECT_EQ(m_project.GetFrameCount(), 0) << "with " << written << " bytes";
    }

    ASSERT_TRUE(PollUntil(builder, [&] { return m_project.GetFrameCount() == 1; }));
    EXPECT_EQ(Voxel(0, {3, 4}), ValueAt(0, 0, {3, 4}));
}

TEST_F(LiveBuilder, ABurstSkipsToTheNewestAndRepeatsThoseBetween)
{
    LiveProjectBuilder builder = MakeBuilder(1);
    WriteTimepoint(0);
    ASSERT_TRUE(PollUntil(builder, [&] { return m_project.GetFrameCount() == 1; }));

    for (int timepoint = 1; timepoint <= 4; ++timepoint)
        WriteTimepoint(timepoint);
    ASSERT_TRUE(PollUntil(builder, [&] { return m_project.GetFrameCount() == 5; }));
    // Leaves time for the skipped time points to turn up late, which would raise the count above
    // 5.
    PollFor(builder, 700ms);

    EXPECT_EQ(m_project.GetFrameCount(), 5);
    EXPECT_EQ(builder.GetDroppedFramesCount(), 3);
    const glm::ivec2 p{7, 9};
    // Time points 1 to 3 were dropped, so their frames repeat frame 0, the last one converted
    // before the burst.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(Voxel(frame, p), ValueAt(0, 0, p)) << "frame " << frame;
    EXPECT_EQ(Voxel(4, p), ValueAt(4, 0, p));
}

TEST_F(LiveBuilder, AnUnreadableFileIsTriedAgainOnlyOnceItChanges)
{
    LiveProjectBuilder builder = MakeBuilder(1);
    std::ofstream(TimepointFile(0, 0).string()) << "not an image";
    // Long enough for the file to settle and be tried. It must give no frame and stay where it is.
    PollFor(builder, 1500ms);
    EXPECT_EQ(m_project.GetFrameCount(), 0);
    EXPECT_TRUE(fs::exists(TimepointFile(0, 0)));

    WriteTimepoint(0);
    ASSERT_TRUE(PollUntil(builder, [&] { return m_project.GetFrameCount() == 1; }));
    EXPECT_EQ(Voxel(0, {1, 1}), ValueAt(0, 0, {1, 1}));
}

TEST_F(LiveBuilder, APushedFrameFillsTheChannelsItNames)
{
    LiveProjectBuilder builder = MakeBuilder(2);
    WriteTimepoint(0);
    ASSERT_TRUE(PollUntil(builder, [&] { return m_project.GetFrameCount() == 1; }));

    std::vector<uint16_t> voxels(size_t(k_planeSize.x * k_planeSize.y), 0);
    for (size_t i = 0; i < voxels.size(); ++i)
        voxels[i] = uint16_t(7 + i);
    bool consumed = false;
    builder.AddDataFrame({voxels.data(), k_planeSize, 1, {1}, glm::mat4(1)}, &consumed);
    ASSERT_TRUE(PollUntil(builder, [&] { return m_project.GetFrameCount() == 2; }));
    EXPECT_TRUE(consumed);
    for (const glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(31, 23), glm::ivec2(4, 2)})
    {
        EXPECT_EQ(Voxel(1, p, 0), 0);
        // The buffer counts up from 7 in scan order with rows of 32, so (31, 23) holds 7 + 31 +
        // 736 = 774. Channel 0 was not named and reads 0.
        EXPECT_EQ(Voxel(1, p, 1), 7 + p.x + k_planeSize.x * p.y);
    }
}

TEST_F(LiveBuilder, AFrameWithChannelsThatTheProjectLacksIsRefused)
{
    LiveProjectBuilder builder = MakeBuilder(1);
    std::vector<uint16_t> voxels(size_t(k_planeSize.x * k_planeSize.y), 9);
    bool consumed = false;
    builder.AddDataFrame({voxels.data(), k_planeSize, 0, {0}, glm::mat4(1)}, &consumed);
    EXPECT_TRUE(consumed) << "a project without geometry";

    WriteTimepoint(0);
    ASSERT_TRUE(PollUntil(builder, [&] { return m_project.GetFrameCount() == 1; }));
    // The project has one channel, number 0. The lists name one past the end, a negative one, the
    // same one twice, and none. The flag has to be set by the call itself even on refusal, so that
    // a caller waiting for it is released.
    for (const std::vector<int>& channels : {std::vector<int>{1}, {-1}, {0, 0}, {}})
    {
        consumed = false;
        builder.AddDataFrame({voxels.data(), k_planeSize, 1, channels, glm::mat4(1)}, &consumed);
        EXPECT_TRUE(consumed);
    }
    PollFor(builder, 200ms);
    EXPECT_EQ(m_project.GetFrameCount(), 1);
}

TEST_F(LiveBuilder, ItsLastCopyWaitsForTheConversionThatIsUnderWay)
{
    {
        LiveProjectBuilder builder = MakeBuilder(1);
        WriteTimepoint(0);
        // The first Update meets the new file, and the pause lets it go unchanged long enough for
        // the second to start the conversion. The builder is then destroyed at once, so the frame
        // can be there afterwards only if its destruction waits for that work.
        builder.Update();
        std::this_thread::sleep_for(600ms);
        builder.Update();
    }
    EXPECT_EQ(m_project.GetFrameCount(), 1);
    // Lets go of the project held in memory, so the count that follows comes from what was stored
    // on disk.
    m_project = Project();
    EXPECT_EQ(OpenProject(m_home / "project").GetFrameCount(), 1);
}
} // namespace
