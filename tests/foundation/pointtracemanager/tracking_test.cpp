/*
 * Drives onion series and point traces through their managers and the project file, then judges
 * the outcome by the stored database, by rendered pixels or by an external reference program. The
 * fixture writes a blank movie first, and a test opens it when it needs the managers. Edits go in
 * through the managers, and reopening forces the answers to come from what was stored. Database
 * dumps taken before and after an operation show whether it changed anything.
 */
#include "configsettings/configmanager.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "foundation/pointtracemanager/pointtracemanager.h"
#include "interactiveobject/objectscene.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "statesync/worldstate.h"
#include "support/application/volumetest.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

using glm::vec3;
using ProjectIO::CoordinateFrame;
using ProjectIO::Project;

namespace
{
const std::string k_experiment = "default";
// The same number serves as a trace index and as the argument of GetOnionColorValue.
constexpr int k_green = 3;

// Runs the reference program on the folder that holds the file, not on the file itself. Only exit
// status zero counts as agreement.
bool Reference(const std::string& command, const fs::path& file)
{
    return std::system((REFERENCE_COMMAND " " + command + " " + file.parent_path().string()).c_str()) == 0;
}

// Copies the entries into an ordered map, so two states of a database can be compared with a
// single ==.
std::map<std::string, std::string> Dump(const ProjectIO::DBAccessor& db)
{
    std::map<std::string, std::string> entries;
    for (ProjectIO::DBIterator entry(db, ""); entry.Valid(); entry.Next())
        entries[entry.GetKey()] = entry.GetValue();
    return entries;
}

/// An empty movie from (-8, -16, -32) to (8, 16, 32).
class Tracking : public VolumeTest
{
protected:
    OnionTrackingManager& Onions() { return *Volume().GetOnionTrackingManager(); }
    PointTraceManager& Traces() { return *Volume().GetPointTraceManager(); }
    InteractiveObjectPtr HandleAt(vec3 position)
    {
        // The tolerance is small, so a handle that has moved elsewhere is not found. The pointer
        // is then null, which the tests use as proof of absence.
        return Onions().GetObjectScene()->GetClosestObject(position, 0.01f);
    }
    // Asks the project file rather than the manager, so a series that exists only in the scene is
    // not counted.
    int CountStoredSeries() { return Volume().GetProjectFile().GetNumberOfOnionSeries(k_experiment); }

    // Written while the fixture is constructed, before the test body runs, but not opened. The
    // frames are 0 to 5.
    const fs::path m_file =
        TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }, .frameCount = 6, .voxelSize = {0.5f, 1, 2}}
            .Write();
};
} // namespace

TEST_F(Tracking, OlderRecordsAreMigratedAndSurviveEveryFileInEveryFrame)
{
    // The old records must be in place before the project is opened, so that opening and reading
    // meet them in their old form.
    ASSERT_TRUE(Reference("write_legacy", m_file));
    Project project = ProjectIO::OpenProject(m_file.c_str());
    // Each round exports what the previous round imported, so an error in any of the four
    // coordinate frames carries through to the final database check.
    for (const auto origin : {CoordinateFrame::Center, CoordinateFrame::BottomLeft})
    {
        for (const auto units : {CoordinateFrame::Voxels, CoordinateFrame::PhysicalUnits})
        {
            CoordinateFrame frame(project.GetVoxelSize(), vec3(32));
            frame.SetOrigin(origin);
            frame.SetUnits(units);
            project.SetCoordinateFrame(frame);

            // The origin and units become digits in the name, so the four rounds leave separate
            // files for check_exports to read.
            const std::string stem = (m_file.parent_path() / std::to_string(origin)).string() + std::to_string(units);
            EXPECT_TRUE(project.ExportOnionSeriesCSV(k_experiment, stem + "onion.csv"));
            // Deleting between export and import means that whatever is there afterwards can only
            // have come from the file.
            project.DeleteOnionSeries(k_experiment);
            EXPECT_TRUE(project.ImportOnionSeriesCSV(k_experiment, stem + "onion.csv"));
            EXPECT_TRUE(project.ExportTraceCSV(k_experiment, stem + "trace.csv"));
            project.DeleteTraces(k_experiment);
            EXPECT_TRUE(project.ImportTraceCSV(k_experiment, stem + "trace.csv"));
            EXPECT_TRUE(project.ExportTraceJSON(k_experiment, stem + "trace.json"));
            project.DeleteTraces(k_experiment);
            EXPECT_TRUE(project.ImportTraceJSON(k_experiment, stem + "trace.json"));
        }
    }
    EXPECT_EQ(project.GetNumberOfTraces(k_experiment), 2);
    EXPECT_TRUE(Reference("check_exports", m_file));
    EXPECT_TRUE(Reference("check_database", m_file));
}

TEST_F(Tracking, AMalformedImportChangesNothingAndAFailedExportSaysSo)
{
    Project project = Open(m_file).GetProjectFile();
    Traces().InsertPoint(k_green, 1, vec3(1));
    Onions().CreatePointSeries(0, vec3(1), GetOnionColorValue(k_green));
    // Taken after both edits, so the dump holds a trace and a series that a bad import could
    // damage.
    const auto before = Dump(project.GetDBAccessor());

    const std::string path = (m_file.parent_path() / "import").string();
    // The three importers share one signature, so one member pointer type fits the whole table.
    // Several texts put a good row or point before the bad one, which would expose an importer
    // that stores rows as it reads them.
    const std::pair<decltype(&Project::ImportTraceCSV), const char*> cases[] = {
        {&Project::ImportOnionSeriesCSV, "1,Red,0,1,2,3\n1,Blue,2,3\n"},
        {&Project::ImportOnionSeriesCSV, "1,Red,0,1,2,3\r\n1,Red,one,1,2,3\r\n"},
        {&Project::ImportTraceCSV, "header\nRed,0,1,2,3\nRed,1,1,2\n"},
        {&Project::ImportTraceCSV, "header\nRed,-1,1,2,3\n"},
        {&Project::ImportTraceJSON, R"({"traceList": {"Red": [)"},
        {&Project::ImportTraceJSON, R"({"traceList": 3})"},
        {&Project::ImportTraceJSON, R"({"traceList": {"Red": [{"frame": 1}, {"frame": "two"}]}})"}};
    for (const auto& [import, text] : cases)
    {
        ASSERT_TRUE(ZR::ReplaceFile(path, text));
        EXPECT_FALSE((project.*import)(k_experiment, path)) << text;
        EXPECT_FALSE((project.*import)(k_experiment, path + "-missing"));
        // Compared as a bool, so a failure prints the offending text instead of two whole dumps.
        EXPECT_TRUE(Dump(project.GetDBAccessor()) == before) << text;
    }

    // The path names a regular file by now, so nothing can be created beneath it and the export
    // has to fail.
    EXPECT_FALSE(project.ExportTraceCSV(k_experiment, path + "/beneath-a-file"));
    EXPECT_FALSE(project.ExportTraceJSON(k_experiment, path + "/beneath-a-file"));

    // Four rows with three names, two of them for the same frame, leave a single trace, and the
    // green one from above is not counted beside it. The import still reports success.
    ASSERT_TRUE(ZR::ReplaceFile(path, "header\nEraser,0,1,2,3\nPink,0,1,2,3\nBlue,4,1,2,3\nBlue,4,4,5,6\n"));
    EXPECT_TRUE(project.ImportTraceCSV(k_experiment, path));
    EXPECT_EQ(project.GetNumberOfTraces(k_experiment), 1);
}

TEST_F(Tracking, OneDamagedRecordDoesNotLetEditsOverwriteTheOthers)
{
    ProjectIO::DBAccessor db = Open(m_file).GetProjectFile().GetDBAccessor();
    Traces().InsertPoint(k_green, 1, vec3(1));
    Onions().CreatePointSeries(0, vec3(1), GetOnionColorValue(k_green));
    // Neither value is a readable record. Each stands beside an intact one of its own kind.
    db.PutRaw("default::tracking::Blue", "?");
    db.PutRaw("default::multiTracking::2", "?");

    db = Reopen().GetProjectFile().GetDBAccessor();
    // Taken after reopening, so anything that opening itself writes is not mistaken for an effect
    // of the edits.
    const auto before = Dump(db);
    Traces().InsertPoint(k_green, 2, vec3(2));
    Onions().CreatePointSeries(0, vec3(2), GetOnionColorValue(k_green));
    // Even the edit to the intact green trace must not reach the database while another record is
    // unreadable.
    EXPECT_TRUE(Dump(db) == before);
}

TEST_F(Tracking, TracesAnswerForAnyFrameAlsoAfterARestart)
{
    Open(m_file);
    Traces().InsertPoint(0, 10, {0, 1, 2});
    Traces().InsertPoint(0, 20, {10, 1, 2});
    // Inserted and erased again, so frame 20 is the last one with a point and the upper bound at
    // 25 finds nothing.
    Traces().InsertPoint(0, 30, vec3(9));
    Traces().ErasePoint(0, 30);
    // Index 7 accepts no point: the query for it below answers false, although a point was offered
    // at exactly that frame.
    Traces().InsertPoint(7, 0, vec3(0));
    Reopen();

    using Answer = std::pair<bool, vec3>;
    const Answer first{true, {0, 1, 2}}, last{true, {10, 1, 2}}, none{false, vec3(0)};
    // The columns are the frame, the position there, and the neighbours below and above. Outside
    // the points the nearest end is returned with true. Between them the position is interpolated
    // and flagged false: at 15, halfway, x is (0 + 10) / 2 = 5. A neighbour excludes the frame
    // itself, so 10 has no lower one, yet 5 answers with the first point.
    const std::tuple<unsigned, Answer, Answer, Answer> rows[] = {{5, first, first, first},
                                                                 {10, first, none, last},
                                                                 {15, {false, {5, 1, 2}}, first, last},
                                                                 {20, last, first, none},
                                                                 {25, last, last, none}};
    for (const auto& [frame, at, lower, upper] : rows)
    {
        EXPECT_EQ(Traces().GetPositionAtFrame(0, frame), at) << frame;
        EXPECT_EQ(Traces().GetPositionLowerBoundAtFrame(0, frame), lower) << frame;
        EXPECT_EQ(Traces().GetPositionUpperBoundAtFrame(0, frame), upper) << frame;
    }
    EXPECT_EQ(Traces().GetPositionAtFrame(7, 0), none);
    // Both points lie at squared distance 25 + 1 + 4 = 30, and the tie goes to frame 10. From x =
    // 6 it is 41 against 21, so frame 20 wins.
    EXPECT_EQ(Traces().GetNearestPoint({5, 0, 0}).frame, 10);
    EXPECT_EQ(Traces().GetNearestPoint({6, 0, 0}).frame, 20);
}

TEST_F(Tracking, ADraggedHandleRecordsEachFrameAndTheSeriesIsDrawnThere)
{
    const vec3 path[] = {{-6, 0, -20}, {0, 0, -5}, {6, 0, 0}};
    Open(m_file);
    Onions().CreatePointSeries(0, path[0], GetOnionColorValue(k_green));
    Step();
    const InteractiveObjectPtr handle = HandleAt(path[0]);
    ASSERT_TRUE(handle);
    // Stands in for a controller's grip, so that the following steps treat the moved handle as
    // being dragged.
    handle->m_isGrabbed = true;
    for (int frame = 1; frame < 3; ++frame)
    {
        // The frame has to change before the handle moves, or the new position would be recorded
        // under the previous frame.
        Volume().LoadFrame(frame);
        handle->SetPosition(path[frame]);
        Step();
    }
    Traces().InsertPoint(0, 0, {-6, 0, 20});
    Traces().InsertPoint(0, 2, {6, 0, 25});

    Reopen();
    HideSurroundings();
    // Enlarges what is drawn, so that the sampled pixel falls on it.
    ConfigManager::SetFloatVariable("radiusMultiplier", 4);
    const auto colorAt = [&](int frame, vec3 position) {
        Volume().LoadFrame(frame);
        Step(3);
        const Picture picture = RenderComplete({800, 600});
        picture.Save("tracking_frame" + std::to_string(frame));
        const glm::ivec2 pixel = PixelOf(position, picture);
        return picture.At(pixel.x + 2, pixel.y);
    };
    EXPECT_GT(colorAt(1, path[1]).g, 150);
    EXPECT_TRUE(HandleAt(path[1]));
    EXPECT_GT(colorAt(2, {6, 0, 25}).r, 150);
    // Frame 4 has no point, so the series appears at its frame 2 position, with green between 23
    // and 73 instead of above 150.
    EXPECT_NEAR(colorAt(4, path[2]).g, 48, 25) << "dimmed where it was last seen";

    // Frame 4 stays loaded, and the handle is looked up at the last position each time. The point
    // of frame 2 therefore goes last, and the series stays stored until then.
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(CountStoredSeries(), 1);
        Onions().RemovePointFromSeries(frame, HandleAt(path[2]));
    }
    EXPECT_EQ(CountStoredSeries(), 0);
    EXPECT_FALSE(HandleAt(path[2]));
}

TEST_F(Tracking, ASessionsSeriesWaitForADragAndAreNeverStored)
{
    Open(m_file);
    Onions().CreatePointSeries(0, vec3(1), GetOnionColorValue(k_green));
    // A second manager on the same core plays the other participant. Its own in-memory database
    // keeps its series out of the opened project.
    OnionTrackingManager peer;
    peer.InjectCore(&GetCore());
    peer.InjectDB(ProjectIO::DBAccessor::CreateInMemory());
    peer.CreatePointSeries(3, vec3(5), GetOnionColorValue(0));

    // Clears the mark of received state, so the first update must ignore what the peer has just
    // put into the shared state.
    GetCore().GetWorldState()->m_isDirty = false;
    const auto update = [&] { Onions().Update(&Volume(), Volume().GetGrFront(), nullptr); };
    update();
    EXPECT_TRUE(HandleAt(vec3(1))) << "what another project publishes is no snapshot";

    GetCore().GetWorldState()->m_isDirty = true;
    GetCore().GetMultiplayerClient()->Unpause();
    // During a drag the received snapshot is held back, since applying it would remove the series
    // under the user's hand.
    Onions().SetIsDragging(true, false);
    update();
    EXPECT_TRUE(HandleAt(vec3(1)));

    // With the drag over, the pending snapshot replaces the displayed series: the local handle at
    // 1 goes and the peer's at 5 appears.
    Onions().SetIsDragging(false, false);
    update();
    EXPECT_FALSE(HandleAt(vec3(1)));
    ASSERT_TRUE(HandleAt(vec3(5)));
    Onions().DeleteSeries(HandleAt(vec3(5)));
    // Deleting the peer's series leaves the project's own stored one alone, although that one is
    // no longer shown.
    EXPECT_EQ(CountStoredSeries(), 1);
}
