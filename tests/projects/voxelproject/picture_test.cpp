// From a project on disk to pixels, through the whole application.

#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projectfileio/project.h"
#include "support/application/volumetest.h"
#include "zrframework/zrcamera/camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
// A ratio rather than an exact colour, so that a shaded ball still counts. Blue plays no part.
bool IsRed(glm::ivec4 pixel) { return pixel.r > 60 && pixel.r > 1.5 * pixel.g; }

bool IsGreen(glm::ivec4 pixel) { return pixel.g > 60 && pixel.g > 1.5 * pixel.r; }

bool IsBlack(glm::ivec4 pixel) { return pixel.r + pixel.g + pixel.b < 8; }

/// A ball in each of two channels, at local positions.
TestVolume TwoBalls(glm::vec3 red, glm::vec3 green, float radius, int pyramidHeight = 1)
{
    // Local positions count from the middle of the volume and voxels from its corner, hence half
    // of the 64 voxels is added.
    const TestVolume::Voxels first = TestVolume::Ball(red + 32.0f, radius);
    const TestVolume::Voxels second = TestVolume::Ball(green + 32.0f, radius);
    return {.voxels = [=](glm::ivec3 voxel, int) { return glm::vec4(first(voxel, 0).x, second(voxel, 0).x, 0, 0); },
            .size = glm::ivec3(64),
            .type = Raster::RG8,
            .pyramidHeight = pyramidHeight};
}

class VolumePicture : public VolumeTest
{
protected:
    VolumePicture() { HideSurroundings(); }

    glm::ivec4 At(const Picture& picture, const glm::vec3& local)
    {
        const glm::ivec2 pixel = PixelOf(local, picture);
        return picture.At(pixel.x, pixel.y);
    }

    /// Onto the viewer's axis, so that local y runs straight away from the eye.
    void CentreOnViewer() { Volume().GetTransformation()->SetPosition({0, 0, 1.5f}); }
};
} // namespace

TEST_F(VolumePicture, MarkersLandOnTheirProjectedPixels)
{
    const glm::vec3 red(20, -12, 22), green(-24, 18, -9);
    TestVolume volume = TwoBalls(red, green, 4);
    // Unequal sides, so that an axis mixed up or left unscaled moves the markers off their
    // expected pixels. Local positions are then voxels times this size, as in the comparison
    // below.
    volume.voxelSize = {1, 2, 1.5f};
    Open(volume).GetTransformation()->Rotate(glm::rotate(glm::mat4(1), 0.5f, {1, 2, 3}));

    const Picture picture = RenderComplete({640, 480});
    picture.Save("volume-markers");
    for (const auto& [centre, filter] : {std::pair{red, &IsRed}, {green, &IsGreen}})
    {
        glm::vec2 sum(0);
        // Adds up column and row of each pixel that passes the filter. In a picture 640 wide,
        // index 1283 is column 3 of row 2.
        for (int i = 0; i < std::ssize(picture.pixels); ++i)
            sum += float(filter(picture.pixels[i])) * glm::vec2(i % picture.size.x, i / picture.size.x);
        // Without a matching pixel this is 0 / 0, and the comparison with NaN below fails, so a
        // ball that is missing does not pass.
        const glm::vec2 centroid = sum / float(picture.Count(filter));
        EXPECT_LT(glm::distance(centroid, glm::vec2(PixelOf(centre * volume.voxelSize, picture))), 1.5f);
    }
}

TEST_F(VolumePicture, NearHidesFarAlsoAfterAHalfTurn)
{
    // Both balls lie on the line of sight, red at the smaller y and so nearer to the eye. With a
    // radius of 14 and centres 32 apart they do not touch.
    Open(TwoBalls({0, -16, 0}, {0, 16, 0}, 14));
    CentreOnViewer();
    EXPECT_PRED1(IsRed, RenderComplete().Center());

    // Half a turn about z swaps the signs of x and y, which brings the green ball to the front.
    Volume().GetTransformation()->Rotate(glm::rotate(glm::mat4(1), glm::pi<float>(), {0, 0, 1}));
    EXPECT_PRED1(IsGreen, RenderComplete().Center());
}

TEST_F(VolumePicture, SceneGeometryHidesOnlyWhatIsBehindIt)
{
    // The green ball's centre at x = 99 lies far outside the volume, which reaches 32 from its
    // middle, so only the red one is there.
    Open(TwoBalls({0, 0, 0}, {99, 0, 0}, 14));
    CentreOnViewer();
    RenderComplete();

    const auto withBlueSphereAt = [&](float y) {
        // The frame is stepped before the sphere is added, so that the sphere belongs to the
        // picture rendered next.
        Step();
        GetCore().GetGeometryRenderer()->AddVertex({0, y, 1.5f}, 0.05f, {0, 0, 255, 255});
        GetCore().GetGeometryRenderer()->CommitSpheres();
        return Render().Center();
    };
    // The ball's radius is 14 / 64 = 0.22 units, so a sphere of 0.05 at a distance of 0.35 is
    // wholly in front of it or wholly behind it.
    const glm::ivec4 inFront = withBlueSphereAt(-0.35f);
    const glm::ivec4 behind = withBlueSphereAt(0.35f);
    EXPECT_GT(inFront.b, inFront.r + 60);
    EXPECT_GT(behind.r, behind.b + 60);
}

TEST_F(VolumePicture, ManyBlocksLookLikeOne)
{
    std::vector<Picture> pictures;
    for (const int pyramidHeight : {0, 2})
    {
        Open({.voxels =
                  [](glm::ivec3 voxel, int) {
                      // Full up to 14 voxels from the centre, then falling evenly to nothing at
                      // 28; at 21 it is 0.5. The soft edge would show a seam between blocks that a
                      // hard one could hide.
                      return glm::vec4(
                          glm::max(0.0f, glm::min(1.0f, 2 - glm::distance(glm::vec3(voxel), glm::vec3(30)) / 14)));
                  },
              .size = glm::ivec3(64),
              .pyramidHeight = pyramidHeight,
              .name = "height" + std::to_string(pyramidHeight)});
        Volume().GetTransformation()->Rotate(glm::rotate(glm::mat4(1), 0.7f, {1, 2, 3}));
        pictures.push_back(RenderComplete());
        pictures.back().Save("volume-" + Volume().GetProjectName());
    }
    // Two black pictures would also be alike, so the first must show something.
    EXPECT_GT(pictures[0].CountLit(), 5000);
    // Up to one in a hundred of the lit pixels may differ by more than the tolerance.
    EXPECT_LT(pictures[0].CountDifferent(pictures[1], 12), pictures[0].CountLit() / 100);
}

TEST_F(VolumePicture, ChannelsHaveTheirColoursAndSwitches)
{
    const glm::vec3 left(-16, 0, 0), right(16, 0, 0);
    VoxelProject& volume = Open(TwoBalls(left, right, 10));

    volume.SetColorIdForChannel(0, VoxelProject::Green);
    // Channel 1 starts switched on, so one toggle hides the right ball.
    volume.ToggleColorChannelSwitch(1);
    const Picture picture = RenderComplete();
    EXPECT_PRED1(IsGreen, At(picture, left));
    EXPECT_PRED1(IsBlack, At(picture, right));
}

TEST_F(VolumePicture, CutPlanesAndSlabsKeepTheirPositiveSide)
{
    const glm::vec3 left(-16, 0, 0), right(16, 0, 0);
    VoxelProject& volume = Open(TwoBalls(left, right, 10));

    // A point is kept where the dot product with its plane is positive: x > -30 for the first and
    // x < 0 for the second. The left ball reaches from -26 to -6 and fits between them.
    volume.SetSlab({1, 0, 0, 30}, {-1, 0, 0, 0});
    Picture picture = RenderComplete();
    EXPECT_PRED1(IsRed, At(picture, left));
    EXPECT_PRED1(IsBlack, At(picture, right));

    // The plane keeps x > 0, which the slab had cut away. Green on the right therefore shows that
    // the slab no longer applies.
    volume.SetCutPlaneObject({1, 0, 0, 0});
    picture = RenderComplete();
    EXPECT_EQ(volume.GetPlaneCount(), 1);
    EXPECT_PRED1(IsBlack, At(picture, left));
    EXPECT_PRED1(IsGreen, At(picture, right));
}

TEST_F(VolumePicture, TimeFramesShowTheirOwnVoxels)
{
    VoxelProject& volume = Open({.voxels =
                                     [](glm::ivec3 voxel, int frame) {
                                         // The ball moves from voxel x = 8 to 24, which is local
                                         // -8 and 8 in a volume of 32.
                                         return TestVolume::Ball({8 + 16 * frame, 16, 16}, 5)(voxel, 0);
                                     },
                                 .pyramidHeight = 1,
                                 .frameCount = 2});
    // The third round shows that the frame after the last is the first again.
    for (const int frame : {0, 1, 0})
    {
        const Picture picture = RenderComplete();
        EXPECT_EQ(volume.GetCurrentFrameId(), frame);
        EXPECT_FALSE(volume.IsBusy());
        EXPECT_EQ(IsBlack(At(picture, {-8, 0, 0})), frame == 1);
        EXPECT_EQ(IsBlack(At(picture, {8, 0, 0})), frame == 0);
        volume.LoadNextFrame();
    }
}

TEST_F(VolumePicture, TwelveBitDataIsVisibleAtOnce)
{
    const TestVolume::Voxels ball = TestVolume::Ball(glm::vec3(16), 10);
    // Twelve bits reach about 1 / 16 of the range of sixteen (4095 of 65535), so without
    // brightening the ball would be nearly black.
    Open({.voxels = [=](glm::ivec3 voxel, int) { return ball(voxel, 0) / 16.0f; }, .type = Raster::R16});
    EXPECT_GT(At(RenderComplete(), glm::vec3(0)).r, 128);
}

TEST_F(VolumePicture, TheNearerOfTwoVolumesCoversTheOther)
{
    // Each volume has one ball in its middle and the other out of range, so the colour at the
    // centre tells which volume is in front.
    Open(TwoBalls({0, 0, 0}, {99, 0, 0}, 20));
    TestVolume second = TwoBalls({99, 0, 0}, {0, 0, 0}, 20);
    second.name = "second";
    ITransformation& attached = *Attach(second).GetTransformation();
    EXPECT_FLOAT_EQ(attached.GetPosition().x, 1.42f);

    CentreOnViewer();
    // The eye looks along y, so the attached volume is first nearer than the loaded one and then
    // farther.
    attached.SetPosition({0, -0.7f, 1.5f});
    EXPECT_PRED1(IsGreen, RenderComplete().Center());
    attached.SetPosition({0, 0.7f, 1.5f});
    EXPECT_PRED1(IsRed, RenderComplete().Center());
}

TEST_F(VolumePicture, AThumbnailLooksAlongTheThinnestAxisAndMovesNothing)
{
    // The depth of 16 is the thinnest side. The ball's centre is 16 voxels off the middle in x and
    // y, and 16 / 64 is a quarter of a unit.
    VoxelProject& volume = Open({.voxels = TestVolume::Ball({48, 48, 8}, 7), .size = {64, 64, 16}});
    volume.GetTransformation()->SetPosition({5, 5, 5});
    RenderComplete();
    const glm::mat4 view = GetCore().GetCamera()->GetViewMatrix();

    GetCore().GetCaptureManager()->SetIsThumbnailCapture(true);
    // Half the picture is 67.5 pixels and covers tan 30 = 0.577 units, so a quarter of a unit is
    // 0.25 / 0.577 * 67.5 = 29 pixels.
    const Picture thumbnail = Render({135, 135});
    // A quarter of a unit right and up, seen from one unit away under 60 degrees.
    EXPECT_FALSE(IsBlack(thumbnail.At(67 + 29, 67 - 29)));
    EXPECT_PRED1(IsBlack, thumbnail.Center());
    EXPECT_EQ(volume.GetTransformation()->GetPosition(), glm::vec3(5));
    EXPECT_EQ(GetCore().GetCamera()->GetViewMatrix(), view);
}

TEST_F(VolumePicture, ACitationIsShownUntilAProjectWithoutOneIsOpened)
{
    // A ball of radius 0 leaves next to nothing to see, so the bright pixels counted below are the
    // text's.
    const fs::path cited = TestVolume{.voxels = TestVolume::Ball(glm::vec3(16), 0), .name = "cited"}.Write();
    ProjectIO::OpenProject(cited).SetCitation("Cajal, S. R.\r\nTextura del sistema nervioso (1899)");
    VoxelProject& volume = Open(cited);
    volume.GetTransformation()->SetPosition({0.45f, -0.7f, 1.97f});
    const Picture picture = RenderComplete({640, 480});
    picture.Save("volume-citation");
    EXPECT_GT(picture.CountLit(128), 300);

    // The same volume object opens the second project, so the citation has to be cleared and not
    // merely never set.
    volume.OpenProjectFile(TestVolume{.voxels = TestVolume::Ball(glm::vec3(16), 0)}.Write().c_str(), false, false);
    EXPECT_EQ(volume.GetCitation(), "");
    EXPECT_LT(RenderComplete({640, 480}).CountLit(128), 30);
}
