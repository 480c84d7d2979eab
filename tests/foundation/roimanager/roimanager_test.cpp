/*
 * Exercises region boxes and their label masks from dragging and painting through storage,
 * reopening and shared sessions. The fixture opens a solid volume, and its helpers create a
 * region, paint into it or feed it state as a peer would. Masks are mostly judged by downloading
 * the labels from the renderer, which shows what was loaded and not merely what was saved.
 * Painting and mesh filling finish over later frames, so the tests run frames or wait before
 * counting. The last tests cover the region store, box shrinking and thresholding without a
 * volume.
 */
#include "foundation/roimanager/roimanager.h"

#include "configsettings/configmanager.h"
#include "foundation/records/maskstroke.h"
#include "foundation/roimanager/regions/regionbox.h"
#include "foundation/roimanager/regions/regionstore.h"
#include "foundation/voxels/conversion/voxelbox.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projects/readers/projectextractorreader.h"
#include "statesync/worldstate.h"
#include "support/application/volumetest.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "support/data/testsurfaces.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

using glm::vec3;
using testing::ElementsAre;
using Box = ROIManager::aabbf;

namespace
{
// Sets bytes, not voxel values: a 16-bit raster filled with 1 holds 0x0101 = 257 in each voxel.
Raster Filled(Raster::DataType type, glm::ivec3 size, uint8_t byte)
{
    Raster raster = Raster::ConstructEmpty(type, size);
    std::memset(raster.GetData(), byte, raster.GetDataSize());
    return raster;
}

bool Reference(const std::string& command, const fs::path& folder)
{
    return std::system((REFERENCE_COMMAND " " + command + " " + folder.string()).c_str()) == 0;
}

// Needs a 16-bit mask with its rows stored without gaps, since it runs from the first row through
// the whole buffer, two bytes to a voxel.
int Count(const Raster& mask, uint16_t label)
{
    return int(std::count(mask.Row<uint16_t>(0), mask.Row<uint16_t>(0) + mask.GetDataSize() / 2, label));
}

/// A solid volume from (-8, -16, -32) to (8, 16, 32), 32 voxels each way.
class Regions : public VolumeTest
{
protected:
    Regions()
    {
        Open({.voxels = [](glm::ivec3, int) { return glm::vec4(0.8f); }, .voxelSize = {0.5f, 1, 2}});
    }

    ROIManager& Manager() { return *Volume().GetROIManager(); }
    DenseVoxelRenderer& Renderer() { return *Volume().GetDVR().lock(); }
    ProjectIO::DBAccessor Database() { return Volume().GetProjectFile().GetDBAccessor(); }
    Box GetBox() { return {Manager().GetMin(), Manager().GetMax()}; }
    // Reads the labels back from the texture, so a mask that was stored but never loaded does not
    // pass.
    Raster ShownMask() { return Renderer().GetMaskTexture().DownloadLabels(); }

    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (const ROIManager::RoiMeta& region : Manager().GetRoiList())
            ids.push_back(region.id);
        return ids;
    }

    // Saving the meta record gives the region its id and leaves it selected. Selecting that id
    // again then loads the region as a user's choice would. Ordinary regions get positive ids,
    // overlapping ones negative.
    void AddRegion(bool overlapping = false)
    {
        Manager().SetRoiBB(k_box.first, k_box.second);
        Manager().SaveRoiMeta(overlapping);
        Manager().SelectRoiByID(Manager().GetSelectedRoiID());
    }

    // The stroke is only queued here. Rendering applies it, and the further frames let the result
    // settle before a test reads the mask. In an overlapping region the id becomes a bit, so 3 is
    // shown as 0b100.
    void Paint(uint16_t id, vec3 centre, float radius)
    {
        Volume().SetMaskID(id, false);
        Renderer().SetBrushStroke(centre, radius, false, MaskEditor::SphereBrush);
        RenderComplete({64, 64});
        RunFrames(2);
    }

    // Writes the box into the shared state as if a peer had sent it. The dirty mark and the
    // unpaused client are set before the update, so that it takes the values as received.
    void Receive(const Box& box, bool locked)
    {
        StateSync::WorldState& world = *GetCore().GetWorldState();
        world.Values().roi[0] = box.first;
        world.Values().roi[1] = box.second;
        world.Values().roiLocked = locked;
        world.m_isDirty = true;
        GetCore().GetMultiplayerClient()->Unpause();
        Manager().Update(Volume().GetGrFront(), &Volume());
    }

    // Half the volume on each axis, which is 16 voxels each way: 8 / 0.5, 16 / 1 and 32 / 2.
    const Box k_box{{-4, -8, -16}, {4, 8, 16}};
};
} // namespace

TEST_F(Regions, TheBoxStaysOrderedAndInsideTheDataWhileItIsDragged)
{
    // The x and z ends are given in reverse and get sorted, and x = 100 is cut to the edge of the
    // data at 8.
    Manager().SetRoiBB({100, -2, 4}, {0, 2, -4});
    EXPECT_EQ(GetBox(), Box({0, -2, -4}, {8, 2, 4}));

    Manager().SetRoiBB({0, 0, 0}, {2, 2, 2});
    Manager().HighlightCorner(0);
    Manager().DragCorner({5, 1, 1});
    EXPECT_EQ(GetBox(), Box({0, 0, 0}, {2, 2, 2})) << "a box that was never drawn has no handles";

    // The handles come into being in this step, so the same kind of drag works from here on.
    Step();
    // The opposite corner (2, 2, 2) stays put. Dragging x to 5 passes it, so x now runs from 2 to
    // 5, and z stops at -32.
    Manager().DragCorner({5, 1, -100});
    EXPECT_EQ(GetBox(), Box({2, 1, -32}, {5, 2, 2}));
    // The dragged corner is now on the upper x side, so the highlight follows it from 0 to 4. In a
    // corner index 4 stands for upper x, 2 for upper y and 1 for upper z.
    EXPECT_EQ(Manager().GetHighlightedCornerIndex(), 4);

    Manager().HighlightEdge(0);
    // An edge moves the whole box and keeps its size. The x width of 3 ends up against the border
    // as 5 to 8, y shifts by -4, and z already touches its lower limit.
    Manager().DragEdge({100, -3, -100});
    EXPECT_EQ(GetBox(), Box({5, -3, -32}, {8, -2, 2}));

    Manager().SetDrawBoundingBox(false);
    Step();
    EXPECT_TRUE(Manager().GetRoiCorners().empty());
    EXPECT_EQ(Manager().GetHighlightedEdgeIndex(), -1);
}

TEST_F(Regions, ASliceMovesInWholeVoxelsAndKeepsItsThickness)
{
    Manager().SetIs2DSegmentationMode(true);
    // Slice numbers run up to the 32 voxels of the z axis, and a larger one is clamped.
    Manager().Set2DSegmentationSlice(99);
    EXPECT_EQ(Manager().Get2DSegmentationSliceNumber(), 32);
    Manager().Set2DSegmentationSlice(3);
    // The z range of the box is replaced by the slice. Slice 3 ends at -32 + 3 * 2 = -26 and
    // starts one voxel, 2 units, lower.
    Manager().SetRoiBB(k_box.first, k_box.second);
    EXPECT_EQ(GetBox(), Box({-4, -8, -28}, {4, 8, -26}));
    EXPECT_FALSE(Manager().IsRoiValid());

    Step();
    Manager().HighlightCorner(7);
    // Only x may grow here. The z of 30 is ignored, because a corner must not change the slice's
    // thickness.
    Manager().DragCorner({6, 8, 30});
    Manager().HighlightEdge(0);
    // From the slice's middle at -27, a move of 4.7 units is 2.35 voxels, which becomes 2. The
    // slice goes from 3 to 5 and z from -28 to -24.
    Manager().DragEdge({-4, -8, -27 + 4.7f});
    EXPECT_EQ(GetBox(), Box({-4, -8, -24}, {6, 8, -22}));
    EXPECT_EQ(Manager().Get2DSegmentationSliceNumber(), 5);
}

TEST_F(Regions, SizesAreCountedInVoxelsHoweverSmallTheUnit)
{
    Open({.type = Raster::R16, .frameCount = 3, .voxelSize = vec3(1e-3f), .name = "tiny"});
    Manager().SetRoiBB(vec3(0), {0.010f, 0.005f, 0.002f});
    EXPECT_TRUE(Manager().IsRoiValid());
    // 10 x 5 x 2 voxels make 100, times 3 frames, 2 channels and 2 bytes: 1200 bytes.
    EXPECT_EQ(Manager().GetROIDataSize(0, ProjectIO::TwoChannels), 100u * 3 * 2 * 2);
    EXPECT_EQ(Manager().GetROIDataSize(7, ProjectIO::TwoChannels), 0u);
    EXPECT_EQ(Manager().GetROIDataSize(0, ProjectIO::Channels(0)), 0u);
    EXPECT_EQ(ProjectExtractorReader(&GetCore()).GetSize(), glm::ivec3(10, 5, 2));

    // The units are decimal, so 1536 / 1000 rounds to 1.54. GB is the largest unit, so a larger
    // size keeps growing in front of it.
    EXPECT_EQ(ROIManager::ConvertROIDataSizeToString(1536), "1.54  KB");
    EXPECT_EQ(ROIManager::ConvertROIDataSizeToString(1'000'000'000'000), "1000.00  GB");
}

TEST_F(Regions, TheBoxClipsTheVolumeAndIsDrawnWithItsHandles)
{
    HideSurroundings();
    const Picture whole = RenderComplete({640, 480});
    Manager().SetRoiBB(k_box.first, k_box.second);
    Manager().HighlightCorner(5);
    Step();
    const Picture clipped = RenderComplete({640, 480});
    clipped.Save("region_box");

    // The first point lies inside the data, which reaches z = 32, but beyond the box, which ends
    // at 16. The second is corner 5, the highlighted one: upper x, lower y, upper z.
    const glm::ivec2 outside = PixelOf({0, 0, 29}, clipped), handle = PixelOf({4, -8, 16}, clipped);
    EXPECT_GT(whole.At(outside.x, outside.y).r, 20);
    EXPECT_LT(clipped.At(outside.x, outside.y).r, 5);
    EXPECT_GT(clipped.At(handle.x, handle.y).g, clipped.At(handle.x, handle.y).r + 30);

    Manager().ResetROI();
    Step();
    EXPECT_EQ(RenderComplete({640, 480}).CountDifferent(whole, 8), 0);
}

TEST_F(Regions, APaintedMaskSurvivesARestartThatFollowsAtOnce)
{
    AddRegion();
    AddRegion(true);
    Paint(3, {1, 0, 0}, 2.5f);
    const int painted = Count(ShownMask(), 0b100);
    // The sphere encloses about 65 cubic units. A mask of 32 voxels each way over the box's 4096
    // units has 8 voxels to the unit, so about 520 are expected.
    ASSERT_GT(painted, 400);
    Manager().SaveRoiMask();

    // Reopens without waiting for the save, so closing the project must not lose a mask that is
    // still being written.
    const fs::path folder = Reopen().GetPathToProjectFile().parent_path();
    EXPECT_TRUE(Reference("check_painted", folder));
    EXPECT_THAT(Ids(), ElementsAre(1, -1));
    Manager().SelectRoiByID(-1);
    EXPECT_EQ(GetBox(), k_box);
    EXPECT_TRUE(Manager().GetLocked() && Renderer().GetUseBitMasks());
    EXPECT_EQ(Count(ShownMask(), 0b100), painted);

    Manager().SelectRoiByID(1);
    // The ordinary region was never painted, so its whole mask must read zero. A label here would
    // have leaked from the overlapping one.
    EXPECT_EQ(Count(ShownMask(), 0), 32 * 32 * 32);
    AddRegion();
    AddRegion(true);
    // Numbering continues after a restart, separately for each sign, so no stored region is
    // overwritten.
    EXPECT_THAT(Ids(), ElementsAre(1, 2, -1, -2));
}

TEST_F(Regions, TheSelectedMaskIsCountedAndGrows)
{
    AddRegion();
    Paint(2, vec3(0), 2);
    const int painted = Count(ShownMask(), 2);
    Volume().SetMaskID(2, true);
    RunFrames(2);
    // A sphere of radius 2 has the volume 4.19 * 8, about 33.5 cubic units. The margin allows for
    // the coarse voxels at its surface.
    EXPECT_NEAR(Volume().GetOctree()->GetMaskedVolumeByID(2), 4.19f * 8, 10);

    // Past the frame loop, which allows dilation only in a headset.
    const auto drawOneCycle = [&] {
        for (int pass = 0; pass < 3; ++pass)
            Volume().OnNonUIRender(0, false, GetCore().GetCamera());
    };
    Volume().AllowMaskDilation(true);
    Volume().DilateMasks(true);
    drawOneCycle();
    Volume().DilateMasks(false);
    const int grown = Count(ShownMask(), 2);
    EXPECT_GT(grown, painted);
    // Drawing again after dilation was switched off must leave the labels as they are.
    drawOneCycle();
    EXPECT_EQ(Count(ShownMask(), 2), grown);
}

TEST_F(Regions, AnotherFileGetsNothingOfTheFormerOnesRegion)
{
    AddRegion();
    Paint(1, vec3(0), 3);
    Manager().SaveRoiMask();
    // Kept as a copy, because the volume will name the other file after the next call.
    const fs::path first = Volume().GetPathToProjectFile();

    Volume().OpenProjectFile(TestVolume{.name = "second"}.Write().c_str(), false);
    EXPECT_EQ(Manager().GetSelectedRoiID(), 0);
    EXPECT_EQ(Manager().GetROICount(), 0);
    // A mask still marked dirty could be saved into the newly opened file.
    EXPECT_FALSE(Renderer().GetMaskDirty());

    Volume().OpenProjectFile(first.c_str(), false);
    Manager().SelectRoiByID(1);
    EXPECT_GT(Count(ShownMask(), 1), 0);
}

TEST_F(Regions, OlderAndOddlySizedMasksAreKeptAndDamagedOnesChangeNothing)
{
    AddRegion();
    AddRegion();
    // The first record is a readable mask of an older type and an odd size, the second is no
    // raster at all.
    Database().PutRaster("default::roiMask::1", Filled(Raster::R8, {5, 6, 7}, 9));
    Database().PutRaw("default::roiMask::2", "short");

    Manager().SelectRoiByID(1);
    RunFrames(2);
    // The sides 5, 6 and 7 each become 8 in the texture, and the label fills all 512 voxels.
    EXPECT_EQ(Count(ShownMask(), 9), 8 * 8 * 8);
    // Selecting the region also rewrote its record with 16-bit labels, without creating another
    // region.
    EXPECT_EQ(Database().GetRaster("default::roiMask::1", {}).GetDataType(), Raster::R16);
    EXPECT_THAT(Ids(), ElementsAre(1, 2));

    // A mask that cannot be read makes the selection throw, and the region selected before stays
    // selected.
    EXPECT_THROW(Manager().SelectRoiByID(2), std::runtime_error);
    EXPECT_EQ(Manager().GetSelectedRoiID(), 1);

    // In demo mode erasing must leave both records of the region in the database.
    ConfigManager::SetBoolVariable("demoMode", true);
    Manager().EraseROI(1, false);
    EXPECT_TRUE(Database().HasKey("default::roiMeta::1") && Database().HasKey("default::roiMask::1"));
    ConfigManager::SetBoolVariable("demoMode", false);
    // A region can be erased even though its mask is unreadable, and the meta and mask records go
    // together.
    Manager().EraseROI(2, false);
    EXPECT_FALSE(Database().HasKey("default::roiMeta::2") || Database().HasKey("default::roiMask::2"));
}

TEST_F(Regions, AMaskOfAnotherTypeIsLoggedAndShownEmpty)
{
    AddRegion();
    Database().PutRaster("default::roiMask::1", Filled(Raster::RGBA8, {5, 6, 7}, 9));
    // Both objects work for as long as they are in scope, so they must exist before the selection
    // that provokes the message.
    const NoAssertions noAssertions;
    const LogCapture log;
    Manager().SelectRoiByID(1);
    RunFrames(2);
    EXPECT_EQ(Count(ShownMask(), 9), 0);
    EXPECT_EQ(log.Count("E: Unsupported data type!"), 1u);
}

TEST_F(Regions, AnOlderProjectsEightBitMaskIsWidenedInPlace)
{
    const fs::path file = TestVolume{.voxelSize = {0.5f, 1, 2}, .name = "legacy"}.Write();
    // The old records must be written before the file is opened. The same folder is checked again
    // at the end, after the mask has been rewritten.
    ASSERT_TRUE(Reference("write_legacy", file.parent_path()));
    Volume().OpenProjectFile(file.c_str(), false);
    ASSERT_THAT(Ids(), ElementsAre(1));

    Manager().SelectRoiByID(1);
    RunFrames(2);
    EXPECT_THAT(Ids(), ElementsAre(1));
    EXPECT_EQ(GetBox(), k_box);
    // The values 0 to 6 in turn fill 5 x 6 x 7 voxels, which the renderer spreads over its 8 x 8 x 8.
    EXPECT_GT(Count(ShownMask(), 6), 0);
    EXPECT_TRUE(Reference("check_legacy", file.parent_path()));
}

TEST_F(Regions, AMeshFillsItsInteriorAndTheMaskSurvivesARestart)
{
    // Each with its signed distance. Rays run within the cube's faces, and through its edges and diagonals.
    const std::pair<ZR::CollisionMesh, std::function<float(vec3)>> surfaces[] = {
        {TestSurfaces::Torus(10, 4, 96),
         [](vec3 p) { return glm::length(glm::vec2(glm::length(glm::vec2(p)) - 10, p.z)) - 4; }},
        {TestSurfaces::Cube(7), [](vec3 p) {
             return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}) - 7;
         }}};

    for (const auto& [mesh, distance] : surfaces)
    {
        Manager().SetMaskID(5);
        // The shift by -16 puts voxel 16 at the mesh's origin, as the check below assumes. The
        // shared pointer owns nothing, so the mesh must outlive the tasks, which the wait that
        // follows ensures.
        Manager().MeshToMask(k_box, Volume().GetTransformation()->GetBounds(), glm::translate(glm::mat4(1), vec3(-16)),
                             Volume().GetDVR().lock(),
                             std::shared_ptr<const ZR::CollisionMesh>(std::shared_ptr<void>(), &mesh));
        ASSERT_TRUE(StepUntil([&] { return !Manager().GetHasRunningTasks(); }));
        // Read only once the tasks are done, when the region made from the mesh is the selected
        // one.
        const int id = Manager().GetSelectedRoiID();
        Manager().SaveRoiMask();

        Reopen();
        Manager().SelectRoiByID(id);
        EXPECT_EQ(GetBox(), k_box);
        const Raster mask = ShownMask();
        int wrong = 0;
        VoxelBox{.end = glm::ivec3(32)}.ForEach([&](glm::ivec3 voxel) {
            // Negative means inside. For the torus, voxel (26, 16, 16) is at (10, 0, 0), with
            // depth 0 - 4 = -4, and must hold label 5. Voxels within 0.02 of the surface may go
            // either way.
            const float depth = distance(voxel - 16);
            wrong += std::abs(depth) > 0.02f && mask.Row<uint16_t>(voxel.y, voxel.z)[voxel.x] != (depth < 0 ? 5 : 0);
        });
        EXPECT_EQ(wrong, 0) << "region " << id;
    }
}

TEST_F(Regions, FollowThePeersOfASession)
{
    AddRegion();
    Step();
    StateSync::StateBuffer& shared = GetCore().GetWorldState()->m_buffer;
    shared.SetSlot(StateSync::Sections::MaskStrokes, {MaskStroke{.radius = 2, .flags = 1}});
    // The received box equals the selected region's, so the region stays selected and the peer's
    // stroke is queued for it. Emptying the slot keeps the stroke from being applied twice.
    Receive(k_box, true);
    EXPECT_TRUE(Renderer().HasQueuedStrokes());
    EXPECT_TRUE(shared.GetSlot(StateSync::Sections::MaskStrokes).empty());
    EXPECT_EQ(Manager().GetSelectedRoiID(), 1);

    const Box other(vec3(0), vec3(3));
    // A different box no longer belongs to the selected region, so the selection, the lock and the
    // queued strokes are all dropped.
    Receive(other, false);
    EXPECT_EQ(GetBox(), other);
    EXPECT_EQ(Manager().GetSelectedRoiID(), 0);
    EXPECT_FALSE(Manager().GetLocked() || Renderer().HasQueuedStrokes());
}

TEST_F(Regions, OpeningEstimatesTheGrayTotalFromTheRoot)
{
    const auto voxels = [](glm::ivec3, int) { return glm::vec4(0.2f, 1, 0, 0); };
    ProjectIO::Project project =
        Open({.voxels = voxels, .type = Raster::RG8, .pyramidHeight = 2, .name = "pyramid"}).GetProjectFile();
    // 0.2 * 255 = 51 for each of the 32 x 32 x 32 voxels. The third channel does not exist in this
    // format and counts as 0.
    EXPECT_EQ(project.GetTotalGrayLevelEstimate(0), 51u * 32 * 32 * 32);
    EXPECT_EQ(project.GetTotalGrayLevelEstimate(1), 255u * 32 * 32 * 32);
    EXPECT_EQ(project.GetTotalGrayLevelEstimate(2), 0u);
}

TEST(RegionStore, ALaterSaveOrDeleteIsNeverOvertakenByAQueuedSave)
{
    const auto db = ProjectIO::DBAccessor::CreateInMemory();
    RegionStore store;
    store.Open(db);
    // Big enough, at 4 MiB, that the queued save is likely to be still pending when the next call
    // arrives. The differing sizes tell which save won.
    const Raster large = Filled(Raster::R16, glm::ivec3(128), 1);

    store.SaveMaskInBackground(1, large, [] {});
    store.SaveMask(1, Filled(Raster::R16, glm::ivec3(4), 2));
    EXPECT_EQ(store.LoadMask(1).GetSize(), glm::ivec3(4));

    store.SaveMaskInBackground(1, large, [] {});
    store.DeleteMask(1);
    EXPECT_FALSE(store.LoadMask(1).Valid());
}

TEST(RegionBox, GivesUpItsLongestSidesToFitTheCache)
{
    const Box box(vec3(0), {40, 20, 5});
    // A box may straddle one block more than its length needs, so 40 x 20 x 5 counts as 5 x 3 x 2
    // = 30 blocks and just fits.
    EXPECT_EQ(RegionBox::ShrinkToBlocks(box, vec3(10), 30), box);
    // Only x gives way, from 40 to 20 around its centre, for 3 x 3 x 2 = 18 blocks. The z side is
    // widened to one whole block.
    EXPECT_EQ(RegionBox::ShrinkToBlocks(box, vec3(10), 18), Box({10, 0, -2.5f}, {30, 20, 7.5f}));
    // No side goes below one block, even when the budget cannot be met.
    EXPECT_EQ(RegionBox::ShrinkToBlocks(box, vec3(10), 0), Box({15, 5, -2.5f}, {25, 15, 7.5f}));
}

TEST(ThresholdMask, KeepsTheVoxelsBetweenTheStoredThresholds)
{
    auto db = ProjectIO::DBAccessor::CreateInMemory();
    Raster data = Raster::ConstructEmpty(Raster::R8, {4, 1, 1});
    std::ranges::copy(std::array{0, 93, 94, 255}, data.GetData());
    const auto apply = [&](const Raster& against) {
        const Raster mask = ROIManager::ThresholdMask(Filled(Raster::R8, {4, 1, 1}, 7), against, db);
        return std::vector<int>(mask.GetData(), mask.GetData() + 4);
    };
    // Without stored thresholds the mask comes back unchanged.
    EXPECT_THAT(apply(data), ElementsAre(7, 7, 7, 7));

    db.PutString(db.ScopedKey("activeRenderer"), "Surface");
    db.PutString(db.ScopedKey("renders::Surface::Threshold"), "-4.00000 -0.10000");
    // The limits are natural logarithms of the value's share of 255. The upper one is about 231,
    // so 255 is dropped, while -4 does not cut off the value 0.
    EXPECT_THAT(apply(data), ElementsAre(7, 7, 7, 0));

    // This key takes precedence over the one stored above. Its lower limit e^-1 is 0.3679, which
    // 94 / 255 = 0.3686 passes and 93 / 255 = 0.3647 does not.
    db.PutString(db.ScopedKey("renders::Surface::u_threshold"), "-1  0");
    EXPECT_THAT(apply(data), ElementsAre(0, 0, 7, 7));
    // Data of another type or size is not applied. Its zeros would otherwise have cleared the
    // mask.
    EXPECT_THAT(apply(Filled(Raster::R16, {4, 1, 1}, 0)), ElementsAre(7, 7, 7, 7));
    EXPECT_THAT(apply(Filled(Raster::R8, {2, 1, 1}, 0)), ElementsAre(7, 7, 7, 7));
}
