/*
 * Checks painting, erasing, probing, dilating, showing and saving of voxel masks on a small
 * specimen, mostly by comparing voxel counts with numbers worked out by hand. Edits are only
 * recorded on the renderer and take effect while frames are drawn, so each helper draws before a
 * test reads a result. The same strokes run against a dense mask held by the renderer and against
 * octree blocks handled by the driver, which also reach the project's files. Coordinates are
 * object coordinates, with the origin in the middle of the volume.
 */
#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "foundation/records/maskstroke.h"
#include "foundation/voxels/raycasting/counterbuffer.h"
#include "foundation/voxels/rendering/drivertest.h"
#include "projectfileio/masks/maskfile.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"

using testing::ElementsAre;

namespace
{
constexpr glm::ivec3 k_size{32};

enum class Storage
{
    Dense,
    Octree
};

/// Solid but for z >= 24, which in object coordinates is z >= 8.
Raster Specimen(Raster::DataType type = Raster::R8)
{
    // The top layers hold 1 rather than 0, far below the 0.1 threshold set for editing, while 200
    // of 255 and 50000 of 65535 are both about 0.76 or more of full range and pass it.
    return MakeVolume(type, k_size, [&](glm::ivec3 v) {
        return glm::vec4(v.z >= 24 ? 1 : type == Raster::R8 ? 200 : 50000);
    });
}

// Gives the expected size of a sphere stroke by testing each voxel's centre, hence the shift by
// 15.5, against the radius, with the boundary included.
int VoxelsInBall(glm::vec3 centre, float radius)
{
    int count = 0;
    for (int i = 0; i < 32 * 32 * 32; ++i)
        count += glm::distance(glm::vec3(i % 32, i / 32 % 32, i / 1024) - 15.5f, centre) <= radius;
    return count;
}

int CountLabel(const Raster& labels, uint16_t label)
{
    const auto* first = labels.Row<uint16_t>(0, 0);
    // Labels take two bytes each, so half the data size is their number; the scan runs through all
    // rows as one block.
    return int(std::count(first, first + labels.GetDataSize() / 2, label));
}

// Adds editing steps to the driver fixture. Open must come before BeginEditing, since it creates
// the renderer and driver used here, and a restart replaces both, so BeginEditing has to be called
// again after it.
class Masks : public DriverTest
{
protected:
    /// Sets the renderer up as the region tools do.
    void BeginEditing(Storage storage)
    {
        Render().FindVect2("Threshold")->SetValue({0.1f, 1});
        Render().EnableOption("ROI", true, false);
        m_renderer->SetMaskDirty(true);
        // Octree storage switches the renderer's own mask off; tests later read this flag to tell
        // the two kinds apart.
        m_renderer->SetMaskDisabled(storage == Storage::Octree);
        if (storage == Storage::Octree)
        {
            m_driver->SetResolutionMode(OctreeDriver::MaskResolution);
        }
        else
        {
            m_renderer->SetMaskSize(k_size);
            m_renderer->ResetMaskVolume(false);
        }
        DrawSettled();
    }

    // Draws the frames in which a pending stroke, probe or ID pair is applied. Without it, the
    // next request would be set before this one had been drawn.
    void CarryOut()
    {
        m_driver->ResetMaskRasterUpdated(false);
        DrawFrame();
        DrawFrame();
    }

    /// A cube of 2 * `radius` voxels a side.
    void PaintCube(uint16_t id, glm::vec3 centre, float radius, bool erase = false)
    {
        // The ID stays current after the stroke, and later merges, culls and dilations in the
        // tests depend on it.
        m_renderer->SetMaskID(id);
        m_renderer->SetBrushStroke(centre, radius, erase, MaskEditor::CubeBrush);
        CarryOut();
    }

    void Probe(glm::vec3 position, MaskEditor::ProbeKind kind)
    {
        m_renderer->ProbeMask(position, 0.5f, kind);
        CarryOut();
    }

    /// Of the masks 1, 2 and 3.
    std::vector<int> Volumes()
    {
        // The counts are not read straight after the request: three frames are drawn first so that
        // pending measurements can arrive. These frames also apply any strokes still queued.
        m_driver->SetCountVolume(true);
        for (int pendingMeasurements = 0; pendingMeasurements < 3; ++pendingMeasurements)
            DrawFrame();
        return {int(m_driver->GetMaskedVolumeByID(1)), int(m_driver->GetMaskedVolumeByID(2)),
                int(m_driver->GetMaskedVolumeByID(3))};
    }
};

// Runs each test four times, for both storages with plain labels and with bit masks. With labels a
// voxel belongs to one mask, so a later stroke takes it over; with bits it can belong to several.
class EveryMaskKind : public Masks, public testing::WithParamInterface<std::tuple<Storage, bool>>
{
protected:
    void SetUp() override
    {
        // Bit masks are paired with 16-bit data and labels with 8-bit data, so both voxel types
        // are covered too.
        Open({Specimen(UsesBits() ? Raster::R16 : Raster::R8)}, 1);
        m_renderer->SetUseBitMasks(UsesBits());
        BeginEditing(std::get<Storage>(GetParam()));
    }

    bool UsesBits() const { return std::get<bool>(GetParam()); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Masks, EveryMaskKind,
                         testing::Combine(testing::Values(Storage::Dense, Storage::Octree), testing::Bool()));

TEST_P(EveryMaskKind, BrushesPaintAndEraseTheirVoxels)
{
    m_renderer->SetMaskID(3);
    m_renderer->SetBrushStroke({1, -8, -2}, 5.2f, false, MaskEditor::SphereBrush);
    CarryOut();
    const int ball = VoxelsInBall({1, -8, -2}, 5.2f);
    PaintCube(1, {0, 8, 0}, 3);
    PaintCube(2, {4, 8, 0}, 3);
    // Cubes 1 and 2 span x from -3 to 3 and from 1 to 7, sharing 2 * 6 * 6 = 72 voxels. Labels
    // give these to mask 2, leaving 216 - 72 = 144 for mask 1; bits keep them in both.
    EXPECT_THAT(Volumes(), ElementsAre(UsesBits() ? 216 : 144, 216, ball));
    EXPECT_THAT(m_driver->GetMaskedTags(), ElementsAre(1, 2, 3));

    // Limits the eraser to the mask whose ID is set: mask 2 loses the 72 shared voxels and mask 1
    // loses none.
    ConfigManager::SetBoolVariable("eraseCurrentMask", true);
    PaintCube(2, {0, 8, 0}, 3, true);
    EXPECT_THAT(Volumes(), ElementsAre(UsesBits() ? 216 : 144, 144, ball));

    ConfigManager::SetBoolVariable("eraseCurrentMask", false);
    // A flat stroke touches a single layer of voxels. Being no longer tied to an ID, it takes 6 *
    // 6 = 36 from mask 1 with bits or 4 * 6 = 24 with labels, and 24 from mask 2.
    m_renderer->SetFlatStroke(true);
    PaintCube(3, {0, 8, 0.5f}, 7, true);
    EXPECT_THAT(Volumes(), ElementsAre(UsesBits() ? 180 : 120, 120, ball));
}

TEST_P(EveryMaskKind, PaintStaysOnWhatIsShownAndCullingTrimsTheRest)
{
    // The cube spans z from 6 to 10, but data above the threshold ends at z = 8, so 4 * 4 * 2 = 32
    // voxels are painted.
    PaintCube(1, {-8, 0, 8}, 2);
    // The plane lies at y = 1 and the cube spans y from -2 to 2, so one layer of 4 * 4 = 16
    // remains paintable.
    m_driver->SetCutPlaneObject({0, 1, 0, -1});
    PaintCube(2, {0, 0, 0}, 2);
    m_driver->ResetCutplane();
    // Lets paint cover voxels below the threshold as well, so the third cube gets all its 64.
    ConfigManager::SetBoolVariable("maskBlank", true);
    DrawSettled();
    PaintCube(3, {8, 0, 8}, 2);
    EXPECT_THAT(Volumes(), ElementsAre(32, 16, 64));

    m_driver->SetMaskID(3);
    // Trims only the mask with the current ID: mask 3 loses the half above z = 8, while masks 1
    // and 2 keep their counts.
    m_driver->SetCullMask(true);
    DrawFrame();
    EXPECT_THAT(Volumes(), ElementsAre(32, 16, 32));
}

TEST_P(EveryMaskKind, ProbesPickMergeAndDelete)
{
    PaintCube(1, {-8, 0, 0}, 1);
    PaintCube(2, {0, 0, 0}, 2);
    PaintCube(3, {8, 0, 0}, 3);

    Probe({8, 1, 1}, MaskEditor::PickProbe);
    EXPECT_EQ(m_renderer->GetProbeResult(), 3);
    // Mask 2 under the probe goes into mask 3, the ID left by the last stroke: 64 + 216 = 280.
    Probe({1, 1, 1}, MaskEditor::MergeProbe);
    EXPECT_EQ(m_renderer->GetProbePair(), glm::ivec2(2, 3));
    EXPECT_THAT(Volumes(), ElementsAre(8, 0, 280));
    Probe({-8, 0.5f, 0.5f}, MaskEditor::DeleteProbe);
    EXPECT_THAT(Volumes(), ElementsAre(0, 0, 280));
    Probe({0, 12, 0}, MaskEditor::PickProbe);
    EXPECT_EQ(m_renderer->GetProbeResult(), 0);

    // The remaining check applies to dense masks only.
    if (m_renderer->GetMaskDisabled())
        return;
    // Sending the pairs of the deletion and the merge once more brings back the three original
    // counts.
    for (const glm::ivec2 pair : {glm::ivec2(1, 0), glm::ivec2(2, 3)})
    {
        m_renderer->SetIdPair(pair);
        CarryOut();
    }
    EXPECT_THAT(Volumes(), ElementsAre(8, 64, 216));
}

TEST_P(EveryMaskKind, AMaskShowsInItsColourAndRestrictsMeasurements)
{
    // Needed for the cube to cover z from 8 to 10, where the data is below the threshold; that is
    // 128 of its 512 voxels.
    ConfigManager::SetBoolVariable("maskBlank", true);
    PaintCube(2, {6, -12, 6}, 4);
    const glm::vec3 face(6, -16, 5), beside(-6, -16, 5);

    // Both colours are normalised, so only the hue is compared and shading does not matter.
    const glm::vec3 expected = glm::normalize(glm::mix(glm::vec3(255), GetPaletteColor(2), 0.85f));
    EXPECT_LT(glm::distance(glm::normalize(glm::vec3(ColorAt(DrawFrame(), face))), expected), 0.05f);
    m_renderer->SetFillCarved(DenseVoxelRenderer::MasksHidden);
    EXPECT_TRUE(IsNear(ColorAt(DrawFrame(), face), ColorAt(DrawFrame(), beside), 6));
    m_renderer->SetFillCarved(DenseVoxelRenderer::OnlyMasksShown);
    EXPECT_EQ(ColorAt(DrawFrame(), beside), glm::ivec4(0, 0, 0, 255));

    m_host->roiLocked = true;
    m_driver->SetMaskID(2);
    m_driver->SetCreateHistogram(true);
    DrawFrame();
    EXPECT_FLOAT_EQ(m_driver->GetPorosity(), 0.25f);
}

TEST_F(Masks, PeersStrokesLeaveTheOwnBrushAlone)
{
    Open({Specimen()}, 1);
    BeginEditing(Storage::Dense);
    const glm::mat4 cube(1);
    m_renderer->QueueStroke({{0, 0, 0}, 3, 2, cube});
    m_renderer->QueueStroke({{3, 0, 0}, 1, 3, cube});
    // Flags share one integer with the mask ID. The erased box covers x from 1 to 5 and so 2 * 4 *
    // 4 = 32 voxels of mask 2's cube; mask 3 lies wholly inside it and keeps its 8.
    m_renderer->QueueStroke({{3, 0, 0}, 2, 2 | MaskStroke::Erase | MaskStroke::CurrentMaskOnly, cube});
    PaintCube(1, {-10, 0, 0}, 1);
    EXPECT_THAT(Volumes(), ElementsAre(8, 216 - 32, 8));

    // Clears mask 2 wherever it is, so position and radius do not matter. The frames drawn by
    // Volumes apply it.
    m_renderer->QueueStroke({{}, 0, 2 | MaskStroke::ClearMask, cube});
    EXPECT_THAT(Volumes(), ElementsAre(8, 0, 8));

    m_renderer->ReadMaskBack();
    // Kept in a local because the restart replaces the renderer that owns the raster.
    const Raster saved = *m_renderer->GetMaskRaster();
    Restart();
    BeginEditing(Storage::Dense);
    *m_renderer->GetMaskRaster() = saved;
    // Passing true takes the mask from the raster just assigned, whereas BeginEditing passes false
    // to start with none.
    m_renderer->ResetMaskVolume(true);
    EXPECT_THAT(Volumes(), ElementsAre(8, 0, 8));
}

TEST_F(Masks, DilationGrowsThroughDataWithinItsLimits)
{
    Open({Specimen()}, 1);
    BeginEditing(Storage::Dense);
    m_renderer->SetAllowMaskDilation(true);
    const auto grow = [&](int cycles) {
        m_renderer->StartDilation(0, {0.1f, 1});
        for (int frame = 0; frame < 3 * cycles; ++frame)
            DrawFrame();
        m_renderer->StopDilation();
        return Volumes();
    };

    // Mask 2 lies against the empty part.
    PaintCube(1, {0, 0, 0}, 1);
    PaintCube(2, {10, 10, 7}, 1);
    // A 2 * 2 * 2 cube gains four voxels on each face: 8 + 6 * 4 = 32. Mask 2 touches z = 8, where
    // the data falls below the threshold, so it grows on five faces: 8 + 5 * 4 = 28.
    EXPECT_THAT(grow(1), ElementsAre(32, 28, 0));

    m_renderer->SetDilationCountLimit(1);
    EXPECT_THAT(grow(2), ElementsAre(32, 32, 0));

    m_renderer->SetDilationCountLimit(0);
    ConfigManager::SetIntVariable("dilateDirLock", 2);
    ConfigManager::SetBoolVariable("dilateCurrentMask", true);
    PaintCube(3, {-10, -10, 0}, 1);
    // Only mask 3, the current one, grows. The direction lock bars one axis, leaving four faces: 8
    // + 4 * 4 = 24.
    EXPECT_THAT(grow(1), ElementsAre(32, 32, 24));
}

TEST_F(Masks, OctreeStrokesSurviveARestartOnEveryLevelAndFrame)
{
    // Height 2 divides the 32 voxels into blocks of 8 with three levels, so strokes must also
    // reach two coarser copies.
    Open({Specimen(), Specimen()}, 2);
    BeginEditing(Storage::Octree);
    PaintCube(1, {0, 0, 0}, 4);
    m_driver->SetFrame(1);
    DrawSettled();
    EXPECT_THAT(Volumes(), ElementsAre(0, 0, 0));
    PaintCube(2, {-12, -12, -12}, 4);

    // Nothing was saved by hand.
    Restart();
    BeginEditing(Storage::Octree);
    EXPECT_THAT(Volumes(), ElementsAre(512, 0, 0));
    // Block 0 covers the whole volume at a quarter of the resolution, so the cube of side 8
    // shrinks to 2 * 2 * 2 = 8 labels.
    EXPECT_EQ(CountLabel(m_driver->GetMaskBlockFromFile(0).DownloadLabels(), 1), 8);
    // At half resolution the cube of side 8 becomes 4 * 4 * 4 = 64 labels.
    EXPECT_EQ(CountLabel(m_project.GetMaskFile().ReadBlock(1, 1), 2), 64);

    m_driver->SetFrame(1);
    m_driver->SetResolutionMode(OctreeDriver::AdaptiveResolution);
    // Stops at the half-resolution level, yet the volume is still 512, since each of the 64 coarse
    // voxels stands for 8 fine ones.
    ConfigManager::SetIntVariable("maxLevel", 1);
    DrawSettled();
    EXPECT_THAT(Volumes(), ElementsAre(0, 512, 0));
}

TEST_F(Masks, TheSaveQueueWritesBlocksAndADemonstrationWritesNone)
{
    Open({Specimen()}, 1);
    BeginEditing(Storage::Octree);
    PaintCube(1, {-8, -8, -8}, 2);
    EXPECT_THAT(m_driver->GetUpdatedMaskIDs(), ElementsAre(1));
    m_driver->SaveUpdatedMaskBlocks();
    m_driver->Update();
    // -1 means that no block is waiting any more.
    EXPECT_EQ(m_driver->GetNextMaskBlockToSave(true), -1);
    EXPECT_EQ(CountLabel(m_driver->GetMaskBlockFromFile(1).DownloadLabels(), 1), 64);
    EXPECT_NE(m_driver->GetOctreeBlockOffsetByID(1), 0u);
    {
        // Block 2 has no strokes, so the lookup gives 0 and logs an error. The guards end with
        // this scope so that later errors are not hidden.
        const NoAssertions noAssertions;
        const LogCapture log;
        EXPECT_EQ(m_driver->GetOctreeBlockOffsetByID(2), 0u);
        EXPECT_EQ(log.Count("E: Mask block meta data is corrupted."), 1u);
    }
    // Finishes the writing of mask 1 before demonstration mode is switched on.
    m_driver->FlushMaskBlocks();

    ConfigManager::SetBoolVariable("demoMode", true);
    // This cube of 512 voxels encloses mask 1's 64, so if it reached the file, the counts after
    // the restart would differ.
    PaintCube(2, {-8, -8, -8}, 4);
    Restart();
    BeginEditing(Storage::Octree);
    EXPECT_THAT(Volumes(), ElementsAre(64, 0, 0));
}

TEST_F(Masks, BlocksThatLeaveTheCacheSaveTheirStrokesAndFreeTheirMasks)
{
    Open({Specimen()}, 1);
    BeginEditing(Storage::Octree);
    PaintCube(1, {-8, -8, -8}, 2);
    ASSERT_THAT(m_driver->GetUpdatedMaskIDs(), ElementsAre(1));

    // Emptying the cache has to write the changed block first: no ID remains marked as updated,
    // and all 64 labels are found in the file.
    m_driver->ClearCache();
    EXPECT_TRUE(m_driver->GetUpdatedMaskIDs().empty());
    EXPECT_EQ(CountLabel(m_driver->GetMaskBlockFromFile(1).DownloadLabels(), 1), 64);
}

// Runs the mask shader directly on a tiny volume in which x = 0, 2 and 4 each fail a different
// test: threshold, mask and range.
TEST_F(Masks, TheMeshPassMarksVoxelsInsideThresholdRangeAndMask)
{
    constexpr glm::ivec3 k_padded{5, 2, 2};
    const Raster voxels =
        MakeVolume(Raster::RG8, k_padded, [](glm::ivec3 v) { return glm::vec4(255, v.x * 60, 0, 0); });
    VolumeTexture data, mask, inside;
    data.Upload(voxels);
    inside.UploadBytes(voxels);
    mask.UploadLabels(MakeVolume(Raster::R16, k_padded, [](glm::ivec3 v) { return glm::vec4(v.x == 2 ? 0 : 7); }));
    // Units 7 and 6 must match the values of u_voxels and u_mask set below.
    data.Bind(7);
    mask.Bind(6);
    // GL_TRUE binds all slices of the 3D texture; otherwise the shader could write to only one.
    glBindImageTexture(1, inside.GetTextureID(), 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_R8);

    const ZR::Program& program = *MaskEditor::GetMaskProgram();
    program.Use();
    for (const auto& [name, value] : std::map<std::string, int>{{"u_voxels", 7},
                                                                {"u_mask", 6},
                                                                {"u_cullPaint", 0},
                                                                {"u_channelCount", 2},
                                                                {"u_channel", 1},
                                                                {"u_bpChn", 1}})
        program.SetUniform(name, value);
    program.SetUniform("u_roiITransform", glm::mat4(1));
    program.SetUniform("u_rasterSize", k_padded);
    program.SetUniform("u_bbMin", glm::vec3(0));
    program.SetUniform("u_bbMax", glm::vec3(1));
    program.SetUniform("u_rangeMin", glm::ivec3(-1));
    // x is cut off from 3 upwards, while -1 leaves y and z unlimited, as the row at y = 1, z = 1
    // is still marked.
    program.SetUniform("u_rangeMax", glm::ivec3(3, -1, -1));
    program.SetUniform("u_nativeThreshold", glm::vec2(0.1f, 1));
    program.SetUniform("u_maskType", 0.0f);
    program.SetUniform("u_positiveMask", 1.0f);
    DispatchOverVoxels(k_padded);

    Raster result = Raster::ConstructEmpty(voxels);
    glGetTextureImage(inside.GetTextureID(), 0, GL_RED, GL_UNSIGNED_BYTE, result.GetDataSize(), result.GetData());
    const uint8_t* row = result.GetScanLinePtr(1, 1);
    // Odd bytes belong to channel 1, whose values are 0, 60, 120, 180 and 240. x = 0 is below the
    // threshold, x = 2 has mask 0 and x = 4 is out of range, so only x = 1 and 3 are marked.
    EXPECT_THAT((std::array{row[1], row[3], row[5], row[7], row[9]}), ElementsAre(0, 255, 0, 255, 0));
}
