#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "datalibraries/supplementallibrary.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/raster.h"
#include "support/application/apptest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

namespace
{
/// A picture of one colour, with a white first voxel.
Raster Filled(glm::ivec2 size, uint8_t red)
{
    Raster picture = Raster::ConstructEmpty(Raster::RGBA8, {size, 1});
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            uint8_t* voxel = picture.GetScanLinePtr(y, 0) + 4 * x;
            voxel[0] = red;
            voxel[3] = 255;
        }
    std::fill_n(picture.GetScanLinePtr(0, 0), 4, 255);
    return picture;
}

glm::ivec4 At(const Raster& raster, int x, int y)
{
    const uint8_t* voxel = raster.GetScanLinePtr(y, 0) + 4 * x;
    return {voxel[0], voxel[1], voxel[2], voxel[3]};
}

/// Three pictures in the library's active folder, and a card that is no card.
class SupplementalFiles : public AppTest
{
protected:
    SupplementalFiles()
    {
        for (const char* name : {"a.png", "b.png", "c.png"})
            Write(fs::path("supplemental") / name, Filled({300, 200}, 50));
        ZR::ReplaceFile(ProgramData() / "supplemental" / "damaged.qzc", "not a card");
        SupplementalLibrary& library = *GetCore().GetSupplementalLibrary();
        library.ReloadLibrary();
        library.SetActiveFilesList("");
        Step();
    }

    static fs::path ProgramData() { return ZR::FileSystem::GetAbsolutePath("", ZR::Location::ProgramData); }
    static void Write(const fs::path& name, const Raster& picture)
    {
        const std::vector<uint8_t> png = Raster2PNG(picture);
        fs::create_directories((ProgramData() / name).parent_path());
        ZR::ReplaceFile(ProgramData() / name, std::string(png.begin(), png.end()));
    }

    SupplementalFileManager& Manager() { return *GetCore().GetSupplementalFileManager(); }
};
} // namespace

TEST_F(SupplementalFiles, StepsThroughTheActiveFilesAsSlides)
{
    ASSERT_EQ(GetCore().GetSupplementalLibrary()->GetActiveFilesList().size(), 4u);
    Manager().SetSlideIndex(1);
    EXPECT_EQ(Manager().GetSlideIndex(), 1);
    EXPECT_EQ(Manager().GetDisplayImageName(), "b.png");
    Manager().SetSlideIndex(-1);
    EXPECT_EQ(Manager().GetSlideIndex(), 4);
    EXPECT_EQ(Manager().GetDisplayImageName(), "");
    Manager().SetSlideIndex(7);
    EXPECT_EQ(Manager().GetSlideIndex(), 0);
    EXPECT_EQ(Manager().GetDisplayImageName(), "a.png");
    Manager().SetSlideIndex(4);
    EXPECT_EQ(Manager().GetSlideIndex(), 4);
    EXPECT_EQ(Manager().GetDisplayImageName(), "");
}

TEST_F(SupplementalFiles, PathsOutsideTheLibraryAndBadCardsChangeNothing)
{
    Manager().SetDisplayImage("supplemental/c.png");
    ASSERT_EQ(Manager().GetDisplayImageName(), "c.png");
    Write("outside.png", Filled({30, 20}, 9));
    const std::string outside = (ProgramData().parent_path() / "outside.png").string();
    ZR::ReplaceFile(outside, *ZR::ReadWholeFile(ProgramData() / "outside.png"));
    for (const fs::path& path : {fs::path("supplemental/../../outside.png"), fs::path(outside),
                                 fs::path("supplemental/damaged.qzc"), fs::path("supplemental/missing.qzc")})
    {
        Manager().SetDisplayImage(path);
        EXPECT_EQ(Manager().GetDisplayImageName(), "c.png") << path;
        Manager().LaunchQZC(path);
        Step();
    }
    Manager().SetDisplayImage("");
    EXPECT_EQ(Manager().GetDisplayImageName(), "");
}

TEST(SupplementalCanvas, CentresThePictureAtThreeToTwo)
{
    const std::tuple<glm::ivec2, glm::ivec2, glm::ivec2> cases[] = {
        {{400, 100}, {400, 266}, {0, 83}}, {{100, 100}, {150, 100}, {25, 0}}, {{300, 200}, {300, 200}, {0, 0}}};
    for (const auto& [size, canvasSize, offset] : cases)
    {
        const Raster canvas = PlaceOnDisplayCanvas(Filled(size, 100));
        EXPECT_EQ(canvas.GetSize(), glm::ivec3(canvasSize, 1)) << size.x;
        EXPECT_EQ(At(canvas, offset.x, offset.y), glm::ivec4(255)) << size.x;
        EXPECT_EQ(At(canvas, offset.x + size.x - 1, offset.y + size.y - 1), glm::ivec4(100, 0, 0, 255)) << size.x;
        if (offset != glm::ivec2(0))
        {
            EXPECT_EQ(At(canvas, offset.x - (offset.x > 0), offset.y - (offset.y > 0)), glm::ivec4(0)) << size.x;
        }
    }
}
