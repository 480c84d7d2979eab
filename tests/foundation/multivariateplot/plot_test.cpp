/*
 * Follows a multivariate table from the project into the plot: placing and colouring points,
 * labels, hovering and selecting, mask statistics, and what a peer in the session sees. The first
 * tests call the plotting rules directly. The others open a volume in the running application,
 * change the plot or the session's shared values, let frames run, and then look at the points, the
 * rendered pixels or the peer's copy. Changes travel through the frame loop, so most checks of
 * shared state come after a step or wait for a condition.
 */
#include "foundation/multivariatedata/mvdplotrules.h"
#include "foundation/multivariateplot/mvdvisualization.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/dbaccessor.h"
#include "projectfileio/project.h"
#include "qzapplication.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "support/application/volumetest.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <array>
#include <map>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/string_cast.hpp>

using MVD::Visualization;

namespace
{
/// x, y and z from 0 to 2, and a colour column: the minimum, the middle and the maximum.
constexpr const char* k_table = "x,y,z,colour\n0,0,0,-1\n1,2,1,0.5\n2,1,2,2\n";

class MultivariatePlot : public VolumeTest
{
protected:
    /// A volume whose project holds the table, open, with the plot in front of the viewer.
    Visualization& OpenWithTable(const std::string& csv = k_table)
    {
        // The table is imported while the project is open only for this statement, and the volume
        // opens afterwards, because it picks up the stored table as it opens. The returned plot
        // belongs to the open volume, so closing or reopening that volume ends its use.
        const fs::path file = TestVolume{}.Write();
        const fs::path table = fs::path(std::getenv("HOME")) / "cells.csv";
        ZR::ReplaceFile(table, csv);
        EXPECT_TRUE(ProjectIO::OpenProject(file).ImportMultivariateDataCSV("default", table.string()));
        Open(file);
        HideSurroundings();
        Visualization& plot = *Volume().GetMultivariateDataMap().at(MVD::ImportedTable);
        // The pose goes in by way of the multiplayer client, and the step after it lets the plot
        // take it over.
        GetCore().GetMultiplayerClient()->UpdateMVDTransform(m_pose);
        Step();
        return plot;
    }

    // The application's own shared values. Writing to them directly stands for a change that
    // arrives from a peer.
    StateSync::WorldValues& Session() { return GetCore().GetWorldState()->Values(); }

    // Takes a position inside the plot's box, 0 to 1 on each axis, through the pose and the camera
    // to a pixel. The projection counts y from the bottom and the picture's rows from the top,
    // hence the flip.
    glm::ivec2 PixelOf(const glm::vec3& plotPosition, const Picture& picture)
    {
        const ZR::Camera& camera = *GetCore().GetCamera();
        const glm::vec3 window = glm::project(glm::vec3(m_pose * glm::vec4(plotPosition, 1)), camera.GetViewMatrix(),
                                              camera.GetProjectionMatrix(), glm::vec4(0, 0, picture.size));
        return {window.x, float(picture.size.y) - window.y};
    }

    // The scale applies first, then the shift. The plot position (1, 0.5, 1) becomes (0.6, 0.3,
    // 0.6) and lands at (-0.55, 0.3, 1.4).
    const glm::mat4 m_pose = glm::scale(glm::translate(glm::mat4(1), {-1.15f, 0, 0.8f}), glm::vec3(0.6f));
};
} // namespace

TEST(MultivariatePlotRules, PlaceColourAndSizePoints)
{
    // The ramp runs from red at the minimum through blue in the middle to green at the maximum.
    // With bounds -1 and 2, the value 0.5 lies (0.5 + 1) / 3 = 0.5 of the way, which is pure blue.
    EXPECT_EQ(MVD::RampColor(-1, -1, 2), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(MVD::RampColor(0.5f, -1, 2), glm::ivec4(0, 0, 255, 255));
    EXPECT_EQ(MVD::RampColor(2, -1, 2), glm::ivec4(0, 255, 0, 255));
    // Equal bounds leave no range to divide by; the colour is then that of the minimum, and the
    // position below is 0.
    EXPECT_EQ(MVD::RampColor(3, 3, 3), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(MVD::PlotPosition(0.5f, -1, 2), 0.5f);
    EXPECT_EQ(MVD::PlotPosition(7, 7, 7), 0);

    // Points shrink as their number grows. From 20 to 100 points the base size falls from 0.005 to
    // 0.002, while the large size stays at 0.008.
    const std::tuple<size_t, float, float> sizes[] = {
        {1, 0.025f, 0.0275f}, {100, 0.002f, 0.008f}, {20, 0.005f, 0.008f}};
    for (const auto& [count, base, large] : sizes)
    {
        EXPECT_FLOAT_EQ(MVD::GetPointSizes(count).base, base) << count;
        EXPECT_FLOAT_EQ(MVD::GetPointSizes(count).large, large) << count;
    }
}

TEST(MultivariatePlotRules, KeepTheAxesOnTheTablesColumns)
{
    // Axes are given as x, y, z and colour, each with a column index or -1 for none. Two columns
    // fill only the first two axes.
    EXPECT_EQ(MVD::DefaultAxisIndex(2), glm::ivec4(0, 1, -1, -1));
    EXPECT_EQ(MVD::RestrictToColumns({99, 1, -5, 2}, 3), glm::ivec4(-1, 1, -1, 2));
    // Four zeros count as no saved choice, so nothing comes back for them.
    EXPECT_FALSE(MVD::FromSavedAxisIndex(glm::ivec4(0), 5));
    // With five columns, 4 and 1 are kept and a negative index becomes -1. The 9 lies past the
    // last column, and the colour axis falls back to 3.
    EXPECT_EQ(MVD::FromSavedAxisIndex({4, 1, -7, 9}, 5), glm::ivec4(4, 1, -1, 3));

    MVD::Loader table("t", {std::make_shared<MVD::FloatColumn>("size"), std::make_shared<MVD::StringColumn>()});
    table.GetColumns()[1]->SetName("kind");
    table.AddRow("0", {"2.5", "cell"});
    // Columns that are on an axis get a star and a yellow name. Here only column 1 is on one, as
    // x, so "size" stays plain.
    EXPECT_EQ(MVD::BuildLabel(table, "0", {1, -1, -1, -1}), "size: 2.5\n<c#FFFF00FF>*kind: </c>cell\n");
    // A key without a row gives empty values and does not throw.
    EXPECT_EQ(MVD::BuildLabel(table, "9", {-1, -1, -1, -1}), "size: \nkind: \n");
}

TEST(MultivariatePlotRules, LabelTheLegendAndTheAxes)
{
    MVD::FloatColumn colour("colour");
    for (const auto& [key, text] : {std::pair("0", "-1"), std::pair("1", "0.5"), std::pair("2", "2")})
        colour.AddValue(key, text);
    using Texts = std::vector<std::pair<std::string, float>>;
    // A numeric column puts its name in the middle and its bounds at the ends. The flag decides
    // whether the minimum is written as well.
    EXPECT_EQ(MVD::ScaleTexts(colour, true), (Texts{{"colour", 0.5f}, {"2.000", 1}, {"-1.000", 0}}));
    EXPECT_EQ(MVD::ScaleTexts(colour, false), (Texts{{"colour", 0.5f}, {"2.000", 1}}));
    MVD::StringColumn kinds;
    for (const auto& [key, text] : {std::pair("0", "b"), std::pair("1", "a"), std::pair("2", "c")})
        kinds.AddValue(key, text);
    // A text column lists its categories and no title, sorted by text and evenly spread. The rows
    // are added as b, a, c to show that their order does not matter.
    EXPECT_EQ(MVD::ScaleTexts(kinds, true), (Texts{{"a", 0}, {"b", 0.5f}, {"c", 1}}));
}

TEST_F(MultivariatePlot, ShowsTheImportedTableWhereItsValuesPlaceIt)
{
    Visualization& plot = OpenWithTable();
    EXPECT_EQ(Session().mvdSource, MVD::ImportedTable);
    EXPECT_EQ(Session().mvdAxisIndex, glm::ivec4(0, 1, 2, 3));
    ASSERT_EQ(plot.GetPoints().size(), 3u);
    // Row 1 holds 1, 2, 1 in columns that run from 0 to 2, so it sits at 0.5, 1, 0.5.
    EXPECT_EQ(plot.GetPoints()[1].m_position, glm::vec3(0.5f, 1, 0.5f));
    EXPECT_EQ(plot.GetPoints()[2].m_color, glm::ivec4(0, 255, 0, 255));

    const Picture picture = Render({600, 400});
    picture.Save("multivariate_plot");
    EXPECT_EQ(plot.GetBox()->GetTransform(), m_pose);
    const std::pair<glm::vec3, glm::ivec4> expected[] = {
        {{0, 0, 0}, {255, 0, 0, 255}}, {{0.5f, 1, 0.5f}, {0, 0, 255, 255}}, {{1, 0.5f, 1}, {0, 255, 0, 255}}};
    for (const auto& [position, color] : expected)
    {
        const glm::ivec2 pixel = PixelOf(position, picture);
        const glm::ivec4 seen = picture.At(pixel.x, pixel.y);
        // The expected colours are pure, so the one channel that is not 0 names itself: red 0,
        // green 1, blue 2. Shading may darken a point, so the test asks only that this channel
        // passes 100 and outweighs the other two together.
        const int strongest = color.r ? 0 : color.g ? 1 : 2;
        EXPECT_GT(seen[strongest], 100) << pixel.x << "," << pixel.y;
        EXPECT_LT(seen[(strongest + 1) % 3] + seen[(strongest + 2) % 3], seen[strongest]) << pixel.x << "," << pixel.y;
    }
}

TEST_F(MultivariatePlot, AHoveredPointShowsItsRowAndASelectedOneAloneIsDrawn)
{
    Visualization& plot = OpenWithTable();
    // A copy, so that it stays usable whatever happens to the plot's list of points.
    const MVD::VisualizationPoint point = plot.GetPoints()[1];
    // The flag picks one of two separate hover states; the same flag must be given to read the
    // point back.
    plot.OnPointHoverEnter(point, true);
    EXPECT_EQ(plot.GetHoveredPoint(true).m_label, "<c#FFFF00FF>*x: </c>1\n<c#FFFF00FF>*y: </c>2\n"
                                                  "<c#FFFF00FF>*z: </c>1\n<c#FFFF00FF>*colour: </c>0.5\n");
    // Selecting also ends the hover of the same point.
    plot.OnPointSelect(point);
    EXPECT_TRUE(plot.GetSelectedPoint().Matches(point));
    EXPECT_FALSE(plot.GetHoveredPoint(true).m_isValid);
    // While one is selected, hovering another changes nothing.
    plot.OnPointHoverEnter(plot.GetPoints()[0], false);
    EXPECT_FALSE(plot.GetHoveredPoint(false).m_isValid);

    Step();
    const Picture picture = Render({600, 400});
    picture.Save("multivariate_plot_selected");
    // The place of row 2, the green point, which passes 100 in green while nothing is selected.
    // Below 100 means that it is not drawn.
    const glm::ivec2 hidden = PixelOf({1, 0.5f, 1}, picture);
    EXPECT_LT(picture.At(hidden.x, hidden.y).g, 100);
    plot.OnPointDeselect();
    EXPECT_FALSE(plot.GetSelectedPoint().m_isValid);
}

TEST_F(MultivariatePlot, APeersUnknownColumnsAndSourcesChangeNothing)
{
    Visualization& plot = OpenWithTable();
    // Column 99 does not exist. The plot drops that axis to -1 and keeps the other three.
    Session().mvdAxisIndex = {99, 1, 2, 3};
    Step();
    EXPECT_EQ(plot.GetAxisIndex(), glm::ivec4(-1, 1, 2, 3));
    Session().mvdSource = 200;
    // An unknown source number reads as no source, and the frames after it must not add an entry
    // to the map of four.
    EXPECT_EQ(Volume().GetCurrentMultivariateDataSource(), MVD::NoSource);
    RunFrames(2);
    EXPECT_EQ(Volume().GetMultivariateDataMap().size(), 4u);

    // Column 2 now serves both x and z, which is allowed. The choice has to be saved explicitly
    // before reopening, which must then restore it.
    plot.SetAxisIndex(2, MVD::AxisX);
    Volume().SaveAnnotationMVDAxisIndex();
    EXPECT_EQ(Reopen().GetMultivariateDataMap().at(MVD::ImportedTable)->GetAxisIndex(), glm::ivec4(2, 1, 2, 3));
}

TEST_F(MultivariatePlot, ARecordWrittenElsewhereOpensAndPlotsAndADamagedOneOpensWithoutATable)
{
    const fs::path file = TestVolume{}.Write();
    const fs::path written = fs::path(std::getenv("HOME")) / "written.bin";
    ASSERT_EQ(std::system((REFERENCE_COMMAND " write " + written.string()).c_str()), 0);
    const std::string record = *ZR::ReadWholeFile(written);
    // Puts a raw record and its table name into the project without an import. The project is
    // local to the lambda, so it is let go before the application opens the file. A failed
    // assertion leaves only the lambda, not the test.
    const auto store = [&](const std::string& bytes) {
        ProjectIO::Project project = ProjectIO::OpenProject(file);
        ProjectIO::DBAccessor db = project.GetDBAccessor();
        ASSERT_TRUE(db.PutRaw("default::" + std::string(MVD::k_tableKey) + "cells", bytes));
        ASSERT_TRUE(db.PutRecord("default::" + std::string(MVD::k_nameKey), std::string("cells")));
    };

    store(record);
    Open(file);
    EXPECT_EQ(Volume().GetMultivariateDataMap().at(MVD::ImportedTable)->GetPoints().size(), 12u);
    EXPECT_EQ(Session().mvdSource, MVD::ImportedTable);

    // The application lets go of the project before the second record is written into the same
    // file.
    App().CloseOpenedProject();
    Step();
    // Half a record cannot be read. The volume must open all the same, with an empty plot and no
    // source chosen.
    store(record.substr(0, record.size() / 2));
    Open(file);
    EXPECT_TRUE(Volume().GetMultivariateDataMap().at(MVD::ImportedTable)->GetPoints().empty());
    EXPECT_EQ(Session().mvdSource, MVD::NoSource);
}

TEST_F(MultivariatePlot, MaskStatisticsComeFromTheMasksVoxelCounts)
{
    Open(TestVolume{.type = Raster::RG8});
    Visualization& plot = *Volume().GetMultivariateDataMap().at(MVD::MaskStatistics);
    const MVD::Loader::Columns& columns = plot.GetData().GetColumns();
    // Two columns come first, then five for each of the two channels: minimum, maximum, sum, mean
    // and deviation. That makes 2 + 5 * 2 = 12.
    ASSERT_EQ(columns.size(), 12u);
    EXPECT_EQ(columns[11]->GetName(), "Ch. 2 Standard Deviation");

    // Channel 0: two voxels of 10, one of 40; channel 1 is empty.
    std::vector<glm::vec4> counts(256, glm::vec4(0));
    // The index is the voxel value, the component is the channel, and the entry is how many voxels
    // have that value.
    counts[10].x = 2;
    counts[40].x = 1;
    Volume().UpdateMaskMVD(7, counts);
    const double mean = 60.0 / 3;
    // The mean is 20, so the distances are 10, 10 and 20, and the deviation is sqrt(600 / 3),
    // about 14.14.
    const double deviation = std::sqrt((2 * 10.0 * 10.0 + 20.0 * 20.0) / 3);
    const std::vector<std::pair<int, double>> expected = {{0, 7},    {2, 10},        {3, 40}, {4, 60},
                                                          {5, mean}, {6, deviation}, {8, 0},  {11, 0}};
    // Columns 8 and 11 are the maximum and the deviation of the empty channel, which must be 0 and
    // not the result of a division by no voxels. The tolerance grows with the value, since the
    // numbers are read back from text.
    for (const auto& [column, value] : expected)
        EXPECT_NEAR(std::stod(*columns[column]->FormatValue("7")), value, 1e-4 * std::max(1.0, value)) << column;
    ASSERT_EQ(plot.GetPoints().size(), 1u);
    EXPECT_EQ(plot.GetPoints()[0].m_key, "7");

    Session().mvdSource = MVD::MaskStatistics;
    Volume().CreateStackForMaskMVD();
    RunFrames(3);
    // Asking for the statistics again must neither lose the row nor add a second one.
    EXPECT_EQ(plot.GetPoints().size(), 1u);
}

namespace
{
/// Two channels that vary from voxel to voxel, each byte exactly as written.
glm::vec4 TwoChannels(glm::ivec3 voxel, int)
{
    // The remainders stay below 256 and 200, so each value fits a byte. Multiplying by 255 and
    // rounding gives back the same whole number, which the test uses to work out its expectations.
    return {float((voxel.x * 7 + voxel.y * 3 + voxel.z) % 256) / 255, float((voxel.y * 5 + voxel.z * 11) % 200) / 255,
            0, 0};
}

// Running statistics of one channel of one mask. The starting bounds suit byte values: the first
// value added replaces both or equals them. Mean and Deviation divide by the count and need at
// least one value.
struct Expected
{
    double min = 255, max = 0, sum = 0, squares = 0;
    int count = 0;

    void Add(double value)
    {
        min = std::min(min, value);
        max = std::max(max, value);
        sum += value;
        squares += value * value;
        ++count;
    }
    double Mean() const { return sum / count; }
    // The mean of the squares less the square of the mean, so the values need not be kept. For 10,
    // 10 and 40 that is 1800 / 3 - 400 = 200, and the root is about 14.14.
    double Deviation() const { return std::sqrt(squares / count - Mean() * Mean()); }
};
} // namespace

TEST_F(MultivariatePlot, MaskStatisticsOfPaintedMasksAreTheirVoxelsOwn)
{
    Open(TestVolume{.voxels = TwoChannels, .type = Raster::RG8});
    ROIManager& regions = *Volume().GetROIManager();
    regions.SetRoiBB(glm::vec3(-16), glm::vec3(16));
    regions.SaveRoiMeta(false);
    regions.SelectRoiByID(regions.GetSelectedRoiID());
    DenseVoxelRenderer& renderer = *Volume().GetDVR().lock();
    // The strokes lie 8 apart with a brush of size 3, so the masks do not touch. The IDs have
    // gaps, which would show up a row number taken for a mask ID.
    for (const auto& [id, x] : {std::pair(2, -8.0f), std::pair(7, 0.0f), std::pair(9, 8.0f)})
    {
        Volume().SetMaskID(uint16_t(id), false);
        renderer.SetBrushStroke({x, 0, 0}, 3, false, MaskEditor::SphereBrush);
        // Lets the stroke be painted under its own mask ID before the next turn of the loop
        // changes both.
        RenderComplete({64, 64});
        RunFrames(2);
    }

    // Each mask's voxels, as the painted labels hold them.
    const Raster labels = renderer.GetMaskTexture().DownloadLabels();
    ASSERT_EQ(labels.GetSize(), glm::ivec3(32));
    std::map<int, std::array<Expected, 2>> expected;
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (const uint16_t label = labels.Row<uint16_t>(y, z)[x])
                {
                    const glm::vec4 value = TwoChannels({x, y, z}, 0) * 255.0f;
                    for (int channel = 0; channel < 2; ++channel)
                        expected[label][channel].Add(std::round(value[channel]));
                }
    // The map is sorted by label, so this proves that the three strokes left voxels behind and
    // that no other label occurs.
    ASSERT_THAT(expected, testing::ElementsAre(testing::Key(2), testing::Key(7), testing::Key(9)));

    // The full window, so that the measured bins are the data's own values.
    Volume().GetRenderSchemes()->GetCurrentRender()->SetWindows(glm::vec4(0), glm::vec4(255), 2);
    // Selecting a mask measures the masks' volumes.
    Volume().SetMaskID(2, true);
    RunFrames(2);
    Session().mvdSource = MVD::MaskStatistics;
    Volume().CreateStackForMaskMVD();
    Visualization& plot = *Volume().GetMultivariateDataMap().at(MVD::MaskStatistics);
    // Collects the point counts seen while waiting. Had the plot been rebuilt after the first or
    // second mask, a 1 or a 2 would be among them.
    std::set<size_t> shown;
    ASSERT_TRUE(RunUntil([&] {
        shown.insert(plot.GetPoints().size());
        return plot.GetPoints().size() == 3;
    }));
    EXPECT_THAT(shown, testing::ElementsAre(0, 3)) << "rebuilt once, after the last mask";
    const MVD::Loader::Columns& columns = plot.GetData().GetColumns();
    for (const auto& [id, channels] : expected)
    {
        const std::string key = std::to_string(id);
        const auto value = [&](int column) { return std::stod(*columns[size_t(column)]->FormatValue(key)); };
        for (int channel = 0; channel < 2; ++channel)
        {
            const Expected& e = channels[size_t(channel)];
            // The channel's minimum column: 2 for the first channel and 7 for the second. The
            // other four follow in order.
            const int first = 2 + 5 * channel;
            EXPECT_EQ(value(first), e.min) << id << " " << channel;
            EXPECT_EQ(value(first + 1), e.max) << id << " " << channel;
            // The bounds above must match exactly; the sum, the mean and the deviation may be off
            // by half a percent.
            EXPECT_NEAR(value(first + 2), e.sum, 0.005 * e.sum) << id << " " << channel;
            EXPECT_NEAR(value(first + 3), e.Mean(), 0.005 * e.Mean()) << id << " " << channel;
            EXPECT_NEAR(value(first + 4), e.Deviation(), 0.005 * e.Deviation()) << id << " " << channel;
        }
    }
}

TEST_F(MultivariatePlot, APickedStatisticsPointSelectsItsMaskInBitMaskMode)
{
    Open();
    Visualization& plot = *Volume().GetMultivariateDataMap().at(MVD::MaskStatistics);
    // One voxel for each of the 256 values, enough to give mask 3 a row and therefore a point to
    // pick.
    Volume().UpdateMaskMVD(3, std::vector<glm::vec4>(256, glm::vec4(1)));
    const std::shared_ptr<DenseVoxelRenderer> dvr = Volume().GetDVR().lock();
    dvr->SetUseBitMasks(true);
    ASSERT_EQ(plot.GetPoints().size(), 1u);
    const MVD::VisualizationPoint point = plot.GetPoints()[0];
    plot.OnPointHoverEnter(point, true);
    plot.OnPointSelect(point);
    // The row's key, 3, has to arrive as the mask ID, even though the renderer works with bit
    // masks.
    EXPECT_EQ(Volume().GetROIManager()->GetMaskID(), 3);
}

using SharedMultivariatePlot = WithPeer<MultivariatePlot>;

TEST_F(SharedMultivariatePlot, ThePeerSeesTheSourceThePoseAndTheChosenAxes)
{
    Visualization& plot = OpenWithTable();
    plot.SetAxisIndex(3, MVD::AxisX);
    plot.SetAxisIndex(MVD::k_noColumn, MVD::AxisColor);
    plot.Rebuild();
    // A reference, so the waits below see the peer's values change.
    const StateSync::WorldValues& peer = m_peerWorld.Values();
    // The change reaches the peer only after some frames, so the test waits for it. The colour
    // axis, set to no column, arrives as -1.
    EXPECT_TRUE(Until([&] { return peer.mvdAxisIndex == glm::ivec4(3, 1, 2, -1); }))
        << glm::to_string(peer.mvdAxisIndex);
    EXPECT_EQ(peer.mvdSource, MVD::ImportedTable);
    EXPECT_EQ(peer.mvdTransformation, m_pose);
    Step(3);
    EXPECT_EQ(plot.GetAxisIndex(), glm::ivec4(3, 1, 2, -1)) << "the session's echo leaves the choice alone";

    // A hand moves the box, and lets go.
    const glm::mat4 moved = glm::translate(m_pose, glm::vec3(0.4f, 0.2f, 0));
    // The order matters: the box is moved while it is held, a step lets the application see that,
    // and only then is it released. The peer must receive exactly the same matrix, and the steps
    // at the end show that nothing sets the box back.
    plot.GetBox()->Grab();
    plot.GetBox()->SetTransform(moved);
    Step();
    plot.GetBox()->Release();
    EXPECT_TRUE(Until([&] { return peer.mvdTransformation == moved; })) << glm::to_string(peer.mvdTransformation);
    Step(3);
    EXPECT_EQ(plot.GetBox()->GetTransform(), moved);
}
