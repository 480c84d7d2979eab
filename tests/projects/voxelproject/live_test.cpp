// A volume that grows while it is open, from the files that an instrument writes.

#include "foundation/voxels/live/liveprojectbuilder.h"
#include "projectfileio/project.h"
#include "support/application/volumetest.h"

#include <tiffio.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int k_side = 32;

/// A cube of 8-bit pages whose left or right half is bright.
void WriteStack(const fs::path& path, bool brightOnTheLeft)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    std::vector<uint8_t> row(k_side);
    for (int x = 0; x < k_side; ++x)
        row[size_t(x)] = (x < k_side / 2) == brightOnTheLeft ? 255 : 0;
    for (int page = 0; page < k_side; ++page)
    {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, k_side);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, k_side);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, k_side);
        for (int y = 0; y < k_side; ++y)
            TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

class LiveVolume : public VolumeTest
{
protected:
    LiveVolume() { HideSurroundings(); }

    /// A project with no voxels yet, which watches a folder for one file per time point. It spells the folder as a
    /// project made on Windows would.
    fs::path CreateLiveProject()
    {
        fs::create_directories(m_folder);
        ProjectIO::Project project = ProjectIO::CreateProject(std::getenv("HOME"), "growing");
        project.SetLiveAcquisitionDirectory(std::string(std::getenv("HOME")) + "\\microscope");
        project.SetLiveFilesPerImage(1);
        return project.GetPathToQzgFile();
    }

    /// Steps frames, slowly enough for files to settle, until the open volume has that many time points.
    bool StepUntilFrames(int count)
    {
        const bool arrived = StepUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return Volume().GetFrameCount() == count;
        });
        Step();
        return arrived;
    }

    /// Lit pixels on the left and on the right half of the picture.
    static glm::ivec2 LitHalves(const Picture& picture)
    {
        glm::ivec2 lit{0};
        for (int y = 0; y < picture.size.y; ++y)
            for (int x = 0; x < picture.size.x; ++x)
                if (glm::ivec3(picture.At(x, y)) != glm::ivec3(0))
                    ++lit[x < picture.size.x / 2 ? 0 : 1];
        return lit;
    }

    const fs::path m_folder = fs::path(std::getenv("HOME")) / "microscope";
};
} // namespace

TEST_F(LiveVolume, DroppedFilesAppearAsTimePointsOfTheOpenView)
{
    VoxelProject& volume = Open(CreateLiveProject());
    ASSERT_NE(volume.GetLiveProjectBuilder(), nullptr);
    EXPECT_EQ(volume.GetFrameCount(), 0);

    WriteStack(m_folder / "t000.tif", true);
    ASSERT_TRUE(StepUntilFrames(1));
    EXPECT_EQ(volume.GetStackSize(), glm::vec3(k_side));
    Picture first = RenderComplete();
    first.Save("live_first_timepoint");
    const glm::ivec2 firstLit = LitHalves(first);
    EXPECT_GT(firstLit[0], 100);
    EXPECT_LT(firstLit[1], firstLit[0] / 10);

    // A burst: the newest is shown, and those before it repeat the time point before them.
    for (const char* name : {"t001.tif", "t002.tif"})
        WriteStack(m_folder / name, true);
    WriteStack(m_folder / "t003.tif", false);
    ASSERT_TRUE(StepUntilFrames(4));
    EXPECT_EQ(volume.GetCurrentFrameId(), 3);
    EXPECT_EQ(volume.GetLiveProjectBuilder()->GetDroppedFramesCount(), 2);
    Picture newest = RenderComplete();
    newest.Save("live_newest_timepoint");
    const glm::ivec2 newestLit = LitHalves(newest);
    EXPECT_GT(newestLit[1], 100);
    EXPECT_LT(newestLit[0], newestLit[1] / 10);
}

TEST_F(LiveVolume, TheHostKeepsABuilderThatNoLongerReachesTheClosedVolume)
{
    std::shared_ptr<LiveProjectBuilder> builder = Open(CreateLiveProject()).GetLiveProjectBuilder();
    GetCore().SetProject(nullptr);
    WriteStack(m_folder / "t000.tif", true);
    for (int poll = 0; poll < 10; ++poll)
        builder->Update();
    EXPECT_EQ(builder->GetLastFrameSeconds(), -1);
}
