/*
 * Puts counting points, measurements, labels, arrows, boxes and brush strokes into an empty
 * volume, then checks what is stored, what survives reopening the project and where things are
 * drawn. The fixture's accessors fetch their manager from the open volume at each call, so they
 * still work after Reopen. Items are added in the volume's local units, while the database records
 * checked here are in voxels. Further tests cover state received from a peer, proofreading, the
 * mask made from points, and the scale bar.
 */
#include "configsettings/configmanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/countingpointmanager/countproofreader.h"
#include "foundation/decoratortoolmanager/decoratortoolmanager.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "foundation/labelmanager/labelmanager.h"
#include "foundation/measuringtoolmanager/dualtransformation.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/objectscene.h"
#include "projectfileio/project.h"
#include "statesync/sectiontypes.h"
#include "statesync/worldstate.h"
#include "support/application/volumetest.h"

namespace
{
using Records::BrushType;

/// An empty volume that spans -8 to 8 in x, -32 to 32 in y and -16 to 16 in z, with "Nucleus" in its label catalogue.
class Annotations : public VolumeTest
{
protected:
    // The span given for the class holds for this default voxel size only; a size of 1 gives -16
    // to 16 on every axis.
    void OpenEmpty(glm::vec3 voxelSize = {0.5f, 2, 1})
    {
        Open({.voxels = [](glm::ivec3, int) { return glm::vec4(0); }, .voxelSize = voxelSize});
        // The volume is already open when the label is created, so the label manager is given the
        // database again afterwards. Index 0 in PushLabel then stands for "Nucleus".
        Volume().GetProjectFile().CreateLabel("default", "Nucleus");
        Labels().InjectDB(Database());
    }

    ProjectIO::DBAccessor Database() { return Volume().GetProjectFile().GetDBAccessor(); }
    CountingPointManager& Points() { return *Volume().GetCountingPointManager(); }
    CountProofreader& Proofreader() { return *Volume().GetCountProofreader(); }
    MeasuringToolManager& Measures() { return *Volume().GetMeasuringToolManager(); }
    LabelManager& Labels() { return *Volume().GetLabelManager(); }
    DrawingManager& Drawings() { return *Volume().GetDrawingManager(); }
    DecoratorToolManager& Decorations() { return *Volume().GetDecoratorToolManager(); }
    // Adding and selecting decorations takes local positions, but the lookups of labels, scene
    // objects and measurements take room positions, which must pass through here first.
    glm::vec3 InRoom(const glm::vec3& local) { return Volume().GetTransformation()->LocalToWorld(local); }

    void Measure(const glm::vec3& from, const glm::vec3& to)
    {
        // The second list holds the length so far at each point, so it starts at 0 and ends with
        // the total: {0, 0, 0} to {3, 4, 0} gives {0, 5}.
        Measures().AddLengthMeasurement({from, to}, {0, glm::distance(from, to)});
        // No index is passed, so the label position has to follow directly after the length it
        // belongs to.
        Measures().AddLabelPosition((from + to) / 2.0f);
    }

    void Paint(const std::vector<glm::vec3>& path, const glm::vec3& color, BrushType brush = BrushType::Cube)
    {
        DrawingManager::Stroke stroke;
        for (const glm::vec3& position : path)
            stroke.push_back({position, {0, -1, 0}, color, 0.5f, 0, Records::NodeCommand::AddPoint, brush});
        // The whole path goes in as one stroke, which is why a single Undo takes it back.
        Drawings().PushStroke(stroke);
    }

    // Brush strokes are left out; a test that wants one calls Paint itself.
    void AddOneOfEach()
    {
        Points().InsertPoint({1, 4, 6}, 3);
        Measure({0, 0, 0}, {3, 4, 0});
        Measures().AddAngleMeasurement({1, 0, 0}, {0, 0, 0}, {2, 2, 0});
        Labels().PushLabel(0, {2, 6, 7}, 0.001f);
        Decorations().PushArrow({2, 4, 6, 1}, {4, 4, 6, 1}, 0.5f, {1, 2, 3, 4});
        Decorations().PushBox({5, 0, 7, 1}, {1, 4, 2, 1}, 0.25f, {5, 6, 7, 8});
    }

    auto Everything()
    {
        // std::tuple deduces plain value types here, so the result holds copies of the containers
        // and does not follow later changes in the managers.
        return std::tuple(Points().GetCountPointList(), Measures().GetLengthMeasurements(),
                          Measures().GetAngleMeasurements(), Labels().GetPlacedLabels(),
                          Decorations().GetArrowContainer(), Decorations().GetBoxContainer(),
                          *Drawings().GetUserStrokes());
    }
};
} // namespace

TEST_F(Annotations, EveryKindSurvivesReopeningButNotDemoMode)
{
    // The default voxel sizes are powers of two, so converting these positions to voxels and back
    // loses nothing and the snapshots can be compared exactly.
    OpenEmpty();
    AddOneOfEach();
    Paint({{0, 0, 0}, {1, 2, 3}}, {255, 0, 15});
    Step(2);
    const auto stored = Everything();
    // Positions are stored divided by the voxel size: {1, 4, 6} / {0.5, 2, 1} is {2, 2, 6}. The
    // label's key below is built the same way, from {2, 6, 7} to 4, 3, 7.
    EXPECT_EQ(Database().GetRecord<Records::ColorPoint>("default::countingPoints::-1").position, glm::vec3(2, 2, 6));
    // The arrow runs from x = 2 to x = 4, which is 2 units or 4 voxels of 0.5.
    EXPECT_EQ(Database().GetRecord<Records::Arrow>("default::arrowDecorations::0").length, 4);
    EXPECT_TRUE(Database().HasKey("default::labelInstancesScaled::Nucleus4.000000_3.000000_7.000000_scale:0.001000"));

    // Everything from here until the flag is cleared changes only what is in memory. Both the
    // erasing and the second set of items must leave the database alone, or the final comparison
    // with the first snapshot fails.
    ConfigManager::SetBoolVariable("demoMode", true);
    Points().EraseAllPoints();
    Measures().ClearLengthMeasurements();
    Measures().ClearAngleMeasurements();
    Labels().EraseAllLabels();
    EXPECT_TRUE(Decorations().ClearArrows());
    AddOneOfEach();
    ConfigManager::SetBoolVariable("demoMode", false);

    const fs::path folder = Reopen().GetPathToProjectFile().parent_path();
    EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder.string()).c_str()), 0);
    EXPECT_TRUE(Everything() == stored);
}

TEST_F(Annotations, RemovalsAreStored)
{
    // With this voxel size most positions do not survive dividing and multiplying exactly.
    OpenEmpty({0.013f, 0.37f, 1.1f});
    for (int i = 0; i < 20; ++i)
        Labels().PushLabel(0, glm::vec3(float(i) * 1.37f + 0.3f), 0.001f);
    AddOneOfEach();
    Paint({{0, 0, 0}, {1, 2, 3}}, {255, 0, 15});
    Reopen();

    LabelManager::PlacedLabelInfo* dragged = Labels().GetClosestLabel(InRoom({2, 6, 7}), Volume().GetTransformation());
    ASSERT_TRUE(dragged);
    // Copied before the move, because dragged points at the label's own data and SaveMovedLabel
    // needs the old position as well as the new one.
    const glm::vec3 start = dragged->position;
    Labels().MoveLabel(dragged, {1, 1, 1});
    Labels().SaveMovedLabel(dragged, start);
    for (const auto& label : Labels().GetPlacedLabels())
        Labels().EraseLabel(label);
    Points().ErasePoint(Points().GetNearestPoint({}));
    Measures().RemoveLastLengthMeasurement();
    Measures().RemoveLastAngleMeasurement();
    // The arrow ends at x = 4, so this position is 0.1 past its tip and must not select it. The
    // next one, 0.4 to the side of its middle, must.
    Decorations().SelectArrow({4.1f, 4, 6, 1});
    EXPECT_FALSE(Decorations().GetArrowContainer().at(0).isSelected);
    Decorations().SelectArrow({3, 4.4f, 6, 1});
    // The box was given by two opposite corners in mixed order; it covers 1 to 5, 0 to 4 and 2 to
    // 7, and this position is inside.
    Decorations().SelectBox({2, 2, 3, 1});
    Decorations().DeleteSelectedArrows();
    Decorations().DeleteSelectedBoxes();
    // Clearing is itself a step that can be undone: the first Undo brings the painted stroke back,
    // and the second takes back the painting, so nothing is left to store.
    Drawings().ClearDrawings(false);
    Drawings().Undo();
    EXPECT_EQ(Drawings().GetUserStrokes()->size(), 1u);
    Drawings().Undo();

    Reopen();
    // A value-initialised tuple holds empty containers, so this asks that no item of any kind came
    // back.
    EXPECT_TRUE(Everything() == decltype(Everything())());
}

TEST_F(Annotations, LengthsKeepTheirLabelsAndRecordsWhenNumbersShift)
{
    OpenEmpty();
    Measures().AddLengthMeasurement({{7, 7, 7}}, {0});
    Reopen(); // Which drops that one, and so leaves a gap in the numbers.
    Measure({0, 0, 0}, {2, 0, 0});
    Measure({0, 0, 10}, {4, 0, 10});

    const auto handleAt = [&](const glm::vec3& local) {
        return GetCore().GetObjectScene()->GetClosestObject(InRoom(local), 0.005f);
    };
    // The label of the second length sits halfway between its ends, at {2, 0, 10}. It is dragged
    // and released here, so the new place has to be saved under that length.
    const InteractiveObjectPtr handle = handleAt({2, 0, 10});
    ASSERT_TRUE(handle);
    handle->SetTransform(glm::translate(glm::mat4(1), InRoom({-6, 20, 12})));
    handle->m_onRelease();

    // One hand holds the second length while the other deletes the first. The deletion shifts the
    // numbers, so the first hand's selection must be cleared too, although its own length remains.
    const MeasuringToolManager::Selection* otherHand = Measures().SelectNearest(InRoom({4, 0, 10}), true);
    EXPECT_EQ(Measures().SelectNearest(InRoom({2, 0, 0}), false)->kind, MeasuringToolManager::LengthAnchor);
    Measures().DeleteSelected(false);
    EXPECT_FALSE(otherHand->item);

    Reopen();
    ASSERT_EQ(Measures().GetLengthMeasurements().size(), 1u);
    // The survivor must be the length of 4, not the deleted one of 2, and its label must be where
    // it was dropped.
    EXPECT_EQ(Measures().GetLengthMeasurements()[0].back().cumulativeLength, 4);
    EXPECT_TRUE(handleAt({-6, 20, 12}));
}

TEST_F(Annotations, AReceivedStateReplacesWhatIsShownButNotWhatIsStored)
{
    namespace Sections = StateSync::Sections;
    OpenEmpty();
    AddOneOfEach();
    const auto stored = Everything();
    const MeasuringToolManager::Selection* selection = Measures().SelectNearest(InRoom({3, 4, 0}), false);
    ASSERT_TRUE(selection->item);

    StateSync::WorldState& world = *GetCore().GetWorldState();
    // Two points arrive in place of one. The empty slots below matter as much: they must remove
    // the shown length and arrow instead of being passed over.
    world.m_buffer.SetSlot(Sections::CountingPoints, {{{1, 1, 1}, 0, 5}, {{2, 2, 2}, 1, 6}});
    world.m_buffer.SetSlot(Sections::LengthMeasurements, {});
    world.m_buffer.SetSlot(Sections::ArrowDecorations, {});
    world.m_buffer.SetSlot(Sections::Labels, {{{0, 0, 0}, "From a\npeer", 0.001f}});
    world.m_isDirty = true;
    Volume().Update(k_frameSeconds);
    // Lowered before Reopen, so that the reopened volume is not told of a received state and shows
    // only what was stored.
    world.m_isDirty = false;

    EXPECT_EQ(Points().GetTotalCount(), 2);
    // The selected length has gone with the old list, so the selection must let go of it.
    EXPECT_FALSE(selection->item);
    EXPECT_TRUE(Decorations().GetArrowContainer().empty());
    EXPECT_EQ(Labels().GetPlacedLabels().at(0).text, "From a<n>peer");
    // The catalogue has just "Nucleus", at index 0; the received text is not in it and still needs
    // a texture of its own.
    EXPECT_TRUE(Labels().GetLabelTexture(1).texture);
    Reopen();
    EXPECT_TRUE(Everything() == stored);
}

TEST_F(Annotations, ProofreadingCountsCorrectionsAndResumes)
{
    OpenEmpty(glm::vec3(1));
    std::vector<glm::vec3> found;
    // The low three bits of i choose the octant, so each of the eight gets 20 points, near -8 or 8
    // on every axis. The added i / 100 keeps the points apart.
    for (int i = 0; i < 160; ++i)
        found.push_back(glm::vec3(i & 1, i >> 1 & 1, i >> 2 & 1) * 16.0f - 8.0f + float(i) / 100);
    Points().InsertTempPoints(found, Volume().GetTransformation()->GetBounds());
    Points().ClearTempPoints(true);

    Points().SetupProofreading();
    EXPECT_EQ(Proofreader().GetMaxStride(), 6);
    // Every third of eight regions is three regions of 12.5 percent each.
    EXPECT_EQ(Proofreader().GetCoverageForStride(3), 37.5f);
    Points().StartProofreading();
    Step();
    // Only the points of the region being proofread are drawn.
    EXPECT_EQ(Volume().GetGrFront()->GetLists().points.size(), 20u);

    // missed lies in the first region, which goes from 20 to 21 points. found[1] has only its x
    // bit set, so it lies in the second region, which goes from 20 to 19.
    glm::vec3 missed(-3), wrong = found[1];
    Points().AddTempPoint(missed);
    ASSERT_TRUE(Proofreader().NextRegion());
    EXPECT_TRUE(Points().EraseProofPoint(wrong, Points().GetNearestProofPoint(wrong).first));
    Points().StopProofreading();

    Reopen();
    const CountProofreader::ProofSession session = Proofreader().GetSession();
    // One point added and one erased leave the total at 160. Two regions visited out of eight make
    // 25 percent.
    EXPECT_EQ(Points().GetTotalCount(), 160);
    EXPECT_EQ(session.regionStdDev, 1); // Of 21 and 19.
    EXPECT_EQ(session.percentProofed, 25);
    Points().ResumeProofreading();
    // Resuming returns to the region where the session stopped, the second, and does not move on
    // to the third.
    EXPECT_EQ(Proofreader().GetRegionBox(), (CountProofreader::Box{{0, -16, -16}, {16, 0, 0}}));
    Points().StopProofreading();
    // A point inserted outside proofreading makes the stored session out of date, so its record
    // must go.
    Points().InsertPoint({}, 0);
    EXPECT_FALSE(Database().HasKey("default::proofSession"));
}

TEST(CountProofreader, OffersStridesUpToTwoShortOfTheRegionCountAndAlwaysStrideOne)
{
    // Coverage of stride s over R regions: ceil(R / s) of them, each 100 / R percent of the box.
    const struct
    {
        const char* grid;
        glm::vec3 bounds;
        int perCell;
        glm::ivec3 cells;
        int maxStride;
        std::vector<std::pair<int, float>> coverage;
    } cases[] = {
        {"one region", {100, 100, 100}, 100, {1, 1, 1}, 1, {{1, 100}, {2, 100}, {7, 100}}},
        {"four, with x left whole", {30, 100, 100}, 40, {1, 2, 2}, 2, {{1, 100}, {2, 50}}},
        {"eight", {100, 100, 100}, 20, {2, 2, 2}, 6, {{1, 100}, {3, 37.5f}, {4, 25}, {6, 25}}},
    };
    for (const auto& row : cases)
    {
        std::vector<glm::vec3> positions;
        const glm::vec3 cell = row.bounds / glm::vec3(row.cells);
        for (int i = 0; i < row.perCell * row.cells.x * row.cells.y * row.cells.z; ++i)
        {
            const int index = i / row.perCell;
            const glm::ivec3 at(index % row.cells.x, index / row.cells.x % row.cells.y,
                                index / (row.cells.x * row.cells.y));
            // Offsets run from 0.25 of a cell in steps of 0.005, so even 100 points end at 0.745
            // and stay clear of the cell borders.
            positions.push_back((glm::vec3(at) + 0.25f + 0.005f * float(i % row.perCell)) * cell);
        }

        CountProofreader proofreader;
        proofreader.SetBounds({glm::vec3(0), row.bounds});
        ASSERT_TRUE(proofreader.ComputeRegions(positions)) << row.grid;
        EXPECT_EQ(proofreader.GetMaxStride(), row.maxStride) << row.grid;
        for (const auto& [stride, percent] : row.coverage)
            EXPECT_EQ(proofreader.GetCoverageForStride(stride), percent) << row.grid << ", stride " << stride;
    }
}

TEST_F(Annotations, PointsMarkTheMaskVoxelsUnderThem)
{
    OpenEmpty();
    ROIManager& regions = *Volume().GetROIManager();
    regions.SetIsRoiDrawn(true);
    // The box measures 8 by 32 by 16 and the mask has 16 voxels a side, so one mask voxel is 0.5
    // by 2 by 1.
    regions.SetRoiBB({0, 0, 0}, {8, 32, 16});
    regions.SaveRoiMeta();
    const int regionID = regions.GetSelectedRoiID();
    const glm::ivec3 size(16);
    Volume().GetDVR().lock()->SetMaskSize(size);

    std::vector<uint16_t> expected(16 * 16 * 16);
    std::vector<glm::vec3> points = {{8, 9, 9}, {-1, 9, 9}}; // On a face and outside, and so not marked.
    for (int i = 0; i < 700; ++i)
    {
        // Every fifth voxel is marked, counting x fastest, then y, then z. The last index is 3495,
        // within the 4096 voxels. Each point is put in the middle of its voxel, away from rounding
        // at the borders.
        const int index = i * 5;
        expected[index] = 1;
        points.push_back((glm::vec3(index % 16, index / 16 % 16, index / 256) + 0.5f) * glm::vec3(0.5f, 2, 1));
    }
    Points().InsertTempPoints(points, Volume().GetTransformation()->GetBounds());
    Points().ClearTempPoints(true);
    Points().CreateMaskRasterWithPoints(&Volume());

    GeometryRenderer drawn;
    Points().Update(0, &drawn, nullptr, &Volume());
    // The 700 points inside and the one on the face are drawn; the one outside the region is not.
    // The face thus counts as inside for drawing but not for the mask.
    EXPECT_EQ(drawn.GetLists().points.size(), 701u);

    Reopen().GetROIManager()->SelectRoiByID(regionID);
    const Raster mask = Volume().GetDVR().lock()->GetMaskTexture().DownloadLabels();
    ASSERT_EQ(mask.GetSize(), size);
    EXPECT_EQ(std::memcmp(mask.GetData(), expected.data(), expected.size() * 2), 0);
}

TEST_F(Annotations, AppearWhereTheyWerePut)
{
    OpenEmpty(glm::vec3(1));
    HideSurroundings();
    Volume().GetTransformation()->SetPosition({0, 0.1f, 1.5f});
    ConfigManager::SetBoolVariable("scaleBar", true);
    ConfigManager::SetFloatVariable("radiusMultiplier", 3);
    Points().InsertPoint({14, -16, 14}, 3);
    Paint({{-14, -16, 10}, {-10, -16, 14}, {-6, -16, 10}, {-2, -16, 14}, {2, -16, 10}}, {255, 0, 0});
    Paint({{-14, -16, 6}, {-4, -16, 6}}, {0, 0, 255}, BrushType::Plane);
    Decorations().PushArrow({4, -16, 4, 1}, {14, -16, 8, 1}, 0.5f, {255, 255, 0, 255});
    Decorations().PushBox({6, -16, -14, 1}, {14, -10, -8, 1}, 0.3f, {0, 255, 255, 255});
    Labels().PushLabel(0, {-8, -16, 1}, 0.002f);
    Measure({-10, -16, -4}, {2, -16, -8});
    Measures().AddAngleMeasurement({4, -16, 0}, {8, -16, -4}, {14, -16, 0});

    Step();
    const Picture picture = RenderComplete({1000, 800});
    picture.Save("annotations");
    const auto hueAt = [&](const glm::vec3& local) {
        const glm::ivec2 pixel = PixelOf(local, picture);
        // Each channel becomes 1 above 100 and 0 otherwise, so shading does not matter and red
        // reads as {1, 0, 0}.
        return glm::ivec3(glm::greaterThan(glm::ivec3(picture.At(pixel.x, pixel.y)), glm::ivec3(100)));
    };
    EXPECT_EQ(hueAt({14, -16, 14}).g, 1);
    // The first and last positions lie along slanted segments of the zigzag and the middle one is
    // a corner, so the gaps between the painted points are checked too.
    for (const glm::vec3 onStroke : {glm::vec3(-13, -16, 11), glm::vec3(-6, -16, 10), glm::vec3(1, -16, 11)})
        EXPECT_EQ(hueAt(onStroke), glm::ivec3(1, 0, 0));
    EXPECT_EQ(hueAt({-9, -16, 6}), glm::ivec3(0, 0, 1));
    EXPECT_EQ(hueAt({11.5f, -16, 7}).r, 1);
    EXPECT_EQ(hueAt({0, -16, 4}), glm::ivec3(0));

    // A tenth of the volume is 3.2 voxels.
    EXPECT_EQ(Measures().GetScaleBarText(), "3 voxels");
    // A bar of 3 voxels from the corner at x = -16 ends at -13, so -14 is on it and -12 is past
    // its end.
    EXPECT_NE(hueAt({-14, -16, -16}), glm::ivec3(0));
    EXPECT_EQ(hueAt({-12, -16, -16}), glm::ivec3(0));
}

TEST_F(Annotations, TheScaleBarSnapsInEitherSpellingOfMicrometresAndFollowsTheData)
{
    OpenEmpty();
    // The first spelling is the single Latin-1 byte for the micro sign; the escape ends before m,
    // which is no hex digit. Both must be shown in the second spelling.
    for (const char* unit : {"\xB5m", "μm"})
    {
        Volume().GetProjectFile().SetVoxelUnit(unit);
        Reopen();
        ITransformation& placement = *Volume().GetTransformation();
        InteractiveCuboid& bar = *Measures().GetScaleBar();
        // Multiplied by the placement's scale, so the bar measures 37.4 in the data's units
        // whatever that scale is. That is nearer to 35 than to 40.
        bar.SetTransform(glm::scale(glm::mat4(1), glm::vec3(37.4f * placement.GetScale())));
        EXPECT_EQ(Measures().GetScaleBarText(), "35 μm");

        placement.SetScale(2);
        Step();
        // The bar keeps the snapped length, not the 37.4 it was given: 35 at a scale of 2 is 70.
        EXPECT_NEAR(bar.GetScale(), 70, 1e-3);
    }
}
