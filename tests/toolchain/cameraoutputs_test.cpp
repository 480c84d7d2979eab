/*
 * Checks where captured pictures end up: as files among the user's pictures, and as the shared
 * image on the TV. The first tests render a small picture and pass it to `CameraOutputs`; the
 * session tests have a peer send the image instead and wait for it to arrive in this application's
 * world state and on its display. Saving and sharing finish over later steps, so those results are
 * polled for.
 */
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "support/application/volumetest.h"
#include "toolchain/tools/camera/cameraoutputs.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrmemoryfile.h"

#include <gmock/gmock.h>

using CameraOutputsTest = VolumeTest;
using CameraOutputsInSession = WithPeer<VolumeTest>;

TEST_F(CameraOutputsTest, PicturesGoInTheProjectsFolderUnlessItsNameWouldLeadElsewhere)
{
    const Raster picture = App().OffScreenRender({32, 24}, false, 60);
    VoxelProject& volume = Open();
    // A plain name becomes a folder, while one that climbs out with `..` is left out of the path
    // altogether.
    for (const auto& [name, folder] : {std::pair("Brain", "Brain/"), std::pair("../../Brain", "")})
    {
        volume.SetProjectName(name);
        const std::string path = CameraOutputs::SaveCapturePng(GetCore(), picture);
        // The pattern must match the whole path, so with an empty `folder` any slash left from the
        // project's name fails the test.
        EXPECT_THAT(path, testing::MatchesRegex(std::string(folder) + "[-0-9]{10}_[-0-9]{8}\\.png"));
        // The returned path is relative to the user's pictures, and the file may be written only
        // after the call has returned.
        EXPECT_TRUE(StepUntil([&] { return ZR::FileSystem::IsNonEmptyFile(path, ZR::Location::UserPictures); }));
    }
}

TEST_F(CameraOutputsTest, APictureOnTheTVIsSharedAsAPng)
{
    const Raster picture = App().OffScreenRender({32, 24}, false, 60);
    CameraOutputs::ShowCaptureOnTV(GetCore(), picture);

    const StateSync::WorldState& state = *GetCore().GetWorldState();
    EXPECT_EQ(state.m_supplementalImageName, "TVImage.png");
    std::string png;
    // Reading is tried only on a valid handle, and a failure of either stops the test before the
    // decoder sees an empty string.
    ASSERT_TRUE(state.m_supplementalImage.Valid() && state.m_supplementalImage.ReadAll(png));
    const Raster shared = DecodePNG(std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    EXPECT_EQ(shared.GetSize(), glm::ivec3(32, 24, 1));
}

TEST_F(CameraOutputsInSession, APeersPictureOnTheTVReachesTheDisplayThroughTheSupplementalManager)
{
    const Raster picture = App().OffScreenRender({32, 24}, false, 60);
    const std::vector<uint8_t> png = Raster2PNG(picture);
    m_peer.UpdateSupplementalImage("TVImage.png", ZR::FileHandle(new ZR::MemoryFile(png.data(), png.size()), ""));
    // Waits on the manager's name rather than the world state's, which shows that the picture went
    // all the way to the display.
    EXPECT_TRUE(Until([&] { return GetCore().GetSupplementalFileManager()->GetDisplayImageName() == "TVImage.png"; }));
    EXPECT_EQ(GetCore().GetWorldState()->m_supplementalImageName, "TVImage.png");
}

TEST_F(CameraOutputsInSession, AnotherPictureOnTheTVUnderTheSameNameReplacesTheFirstForTheOthers)
{
    const auto pictureOf = [](glm::u8vec3 color) {
        Raster picture = Raster::ConstructEmpty(Raster::RGB8, {32, 18, 1});
        for (int y = 0; y < 18; ++y)
            std::fill_n(picture.Row<glm::u8vec3>(y), 32, color);
        const std::vector<uint8_t> png = Raster2PNG(picture);
        return ZR::FileHandle(new ZR::MemoryFile(png.data(), png.size()), "");
    };
    const StateSync::WorldState& state = *GetCore().GetWorldState();
    // Both rounds send the same name, so only the content tells the second picture from the first.
    for (const glm::u8vec3 color : {glm::u8vec3(255, 0, 0), glm::u8vec3(0, 255, 0)})
    {
        const ZR::FileHandle picture = pictureOf(color);
        m_peer.UpdateSupplementalImage("TVImage.png", picture);
        // Compares the bytes, since in the second round the name is already right before anything
        // has arrived.
        ASSERT_TRUE(Until([&] { return state.m_supplementalImage.GetView() == picture.GetView(); }));
        // Gives the application two more steps to take up the new image before the view is
        // rendered.
        Step(2);
        const Picture seen = Render();
        seen.Save("tv_picture");
        // One pixel is enough because the picture has a single colour. The tolerance of 8 leaves
        // room for small changes on the way to the screen.
        EXPECT_TRUE(IsNear(seen.At(50, 100), {color, 255}, 8));
    }
}
