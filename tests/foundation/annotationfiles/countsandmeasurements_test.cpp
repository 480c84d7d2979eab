/*
 * Exports a project's counting points and measurements, imports them again, and compares the
 * result with the database records. The tests share one file path: File() overwrites it with input
 * and Written() reads back what an export left there. Further tests feed in files from other
 * sources, refuse malformed ones without touching the records, and load records in an older
 * layout. The worked numbers rest on the fixture's volume, which measures 8 x 32 x 64 in physical
 * units, so its centre lies 4, 16 and 32 from the corner.
 */
#include "foundation/annotationfiles/coordinatetable.h"
#include "foundation/countingpointmanager/counts/countfiles.h"
#include "foundation/countingpointmanager/counts/proofsession.h"
#include "foundation/measuringtoolmanager/measurements/measurementstore.h"
#include "projectfileio/project.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gtest/gtest.h>
#include <json/json.h>

using ProjectIO::CoordinateFrame;
using Records::ColorPoint;

namespace
{
/// 16 voxels wide, each of 0.5 x 2 x 4.
class AnnotationFiles : public testing::Test
{
protected:
    // Size and voxel size are set in the body because the project itself is created by the member
    // initialisers.
    AnnotationFiles()
    {
        m_project.Init(ProjectIO::UINT8, ProjectIO::SingleChannel, glm::ivec3(16), 1, 0);
        m_project.SetVoxelSize({0.5f, 2, 4});
    }

    std::string File(const std::string& text)
    {
        EXPECT_TRUE(ZR::ReplaceFile(m_path, text));
        return m_path;
    }
    // A file that cannot be read gives an empty text, so the comparison fails instead of the
    // access.
    std::string Written() { return ZR::ReadWholeFile(m_path).value_or(""); }

    std::map<std::string, std::string> Contents()
    {
        std::map<std::string, std::string> contents;
        // The empty prefix matches each key, which makes this a full copy of the database for
        // before-and-after comparisons.
        for (ProjectIO::DBIterator entry(m_db, ""); entry.Valid(); entry.Next())
            contents[entry.GetKey()] = entry.GetValue();
        return contents;
    }

    // The order of these members matters: the folder must be named and created before the project
    // is made in it, and the accessor needs the project. The random name keeps tests apart.
    fs::path m_folder = fs::path(std::getenv("HOME")) / fs::unique_path();
    bool m_hasFolder = fs::create_directories(m_folder);
    std::string m_path = (m_folder / "file").string();
    ProjectIO::Project m_project = ProjectIO::CreateProject(m_folder, "volume");
    ProjectIO::DBAccessor m_db = m_project.GetDBAccessor();
};
} // namespace

TEST_F(AnnotationFiles, CountsGoOutAndComeBackInEveryFrame)
{
    const Counts::Points points = {{{1, 4, -8}, 3, 0}};
    // The same point in four frames. In voxels from the centre, 1 / 0.5, 4 / 2 and -8 / 4 give 2,
    // 2, -2; from the corner, 8 voxels are added per axis, giving 10, 10, 6; in physical units the
    // corner adds 4, 16 and 32, giving 5, 20, 24.
    const std::tuple<CoordinateFrame::Origin, CoordinateFrame::Units, std::string> cases[] = {
        {CoordinateFrame::Center, CoordinateFrame::PhysicalUnits, "1.000000,4.000000,-8.000000"},
        {CoordinateFrame::Center, CoordinateFrame::Voxels, "2.000000,2.000000,-2.000000"},
        {CoordinateFrame::BottomLeft, CoordinateFrame::PhysicalUnits, "5.000000,20.000000,24.000000"},
        {CoordinateFrame::BottomLeft, CoordinateFrame::Voxels, "10.000000,10.000000,6.000000"}};
    Counts::StorePoints(m_db, points, 1);
    // Its statistics head both files, and must not be taken for points.
    m_db.PutRecord("default::proofSession", Counts::ProofSession{.totalTime = 1});

    for (const auto& [origin, units, row] : cases)
    {
        CoordinateFrame frame({0.5f, 2, 4}, glm::vec3(16));
        frame.SetOrigin(origin);
        frame.SetUnits(units);
        m_project.SetCoordinateFrame(frame);

        ASSERT_TRUE(m_project.ExportCountCSV("default", m_path));
        EXPECT_TRUE(Written().ends_with("color,x,y,z\nGreen," + row + "\n")) << Written();
        // Importing drops the session, so the heading is expected in the first round and not
        // later; comparing with the key covers both.
        EXPECT_EQ(Written().starts_with("/###\n# Proofreading"), m_db.HasKey("default::proofSession"));
        ASSERT_TRUE(m_project.ImportCountCSV("default", m_path));
        ASSERT_TRUE(m_project.ExportCountJSON("default", m_path));
        EXPECT_NE(Written().find("\n   \"countingPoints\" : [\n      {\n         \"color\" : \"Green\","),
                  std::string::npos)
            << Written();
        EXPECT_TRUE(Written().ends_with("]\n}\n"));
        ASSERT_TRUE(m_project.ImportCountJSON("default", m_path));
        // Exact equality is possible because these values and voxel sizes are binary fractions
        // that six decimals hold in full.
        EXPECT_EQ(Counts::LoadPoints(m_db), points);
    }
    EXPECT_FALSE(m_db.HasKey("default::proofSession"));
}

TEST_F(AnnotationFiles, CountsComeFromForeignFilesAndLists)
{
    // The first line counts as a header even though it looks like a point. The colour may be a
    // number, and the short row and the one starting with # are passed over. The last row shows
    // that a space, an exponent, a plus sign and a missing line end are accepted.
    ASSERT_TRUE(
        m_project.ImportCountCSV("default", File("0,9,9,9\r\n3,1,2,4\r\nRed,1,2\r\n#Red,1,2,3\r\nBlue, 1e0,+2,-4")));
    EXPECT_EQ(Counts::LoadPoints(m_db), (Counts::Points{{{1, 2, 4}, 3, 0}, {{1, 2, -4}, 5, 1}}));

    // The y axis is flipped here: voxel 10, 2, 5 becomes 10 * 0.5 - 4 = 1, (16 - 2) * 2 - 16 = 12
    // and 5 * 4 - 32 = -12.
    ASSERT_TRUE(m_project.ImportCountCSVFromVaa3D("default", File("##x,y,z,r\n10,2,5,1,0,,,\n"), {}));
    EXPECT_FALSE(m_project.ImportCountLists({}));
    // Lists add to the points that exist. The position of a list gives the colour, so the point in
    // the second list gets colour 1, and the next free ID, also 1.
    ASSERT_TRUE(m_project.ImportCountLists({{}, {{1, 2, 4}}}));
    EXPECT_EQ(Counts::LoadPoints(m_db), (Counts::Points{{{1, 12, -12}, 0, 0}, {{1, 2, 4}, 1, 1}}));
}

TEST_F(AnnotationFiles, MeasurementsGoOutAndComeBack)
{
    // The comma at the end of the row and the empty line are accepted. The segments are 5 and 12
    // long, hence the 17 below.
    ASSERT_TRUE(m_project.ImportMeasurementCSV("default", File("header\n0,0,0,3,4,0,3,4,12,\n\n")));
    Measurements::Transaction(m_db).PushAngle(1, Measurements::MakeAngle({1, 0, 0}, {0, 0, 0}, {2, 2, 0})).Commit();

    ASSERT_TRUE(m_project.ExportMeasurementJSON("default", m_path));
    ASSERT_TRUE(CoordinateTable::ReadJson(m_path, [](const Json::Value& root) {
        EXPECT_EQ(root["measurements"][0]["length"].asFloat(), 17);
        EXPECT_NEAR(root["angles"][0]["angle"].asFloat(), 45, 1e-4);
    }));

    ASSERT_TRUE(m_project.ImportMeasurementJSON("default", m_path));
    EXPECT_EQ(m_project.GetNumberOfMeasurements("default"), 2);
    EXPECT_EQ(Measurements::LoadAngles(m_db).at(0).ref2, glm::vec3(2, 2, 0));
    // The CSV form holds the polyline but not the angle.
    ASSERT_TRUE(m_project.ExportMeasurementCSV("default", m_path));
    EXPECT_EQ(Written(), "x1,y1,z1,...,xn,yn,zn\n0.000000,0.000000,0.000000,3.000000,4.000000,0.000000,"
                         "3.000000,4.000000,12.000000,\n");
    // The third point is -3 times the first, an angle of 180 degrees. With such values rounding
    // can push the cosine just past -1, where acos gives NaN.
    EXPECT_NEAR(Measurements::ComputeAngle({0.1f, 0.7f, 0.3f}, {}, {-0.3f, -2.1f, -0.9f}), 180, 0.05);
}

TEST_F(AnnotationFiles, AMalformedImportChangesNothingAndAFailedExportSaysSo)
{
    using ProjectIO::Project;
    using Operation = bool (Project::*)(const std::string&, const std::string&);
    // Several texts have a good row or entry before the bad one, so an import that stored as it
    // read would leave a trace. Names of colours are case-sensitive, and 1e99 does not fit a
    // float.
    const std::pair<Operation, const char*> cases[] = {
        {&Project::ImportCountCSV, "h\nRed,1,2,3\nRed,1,x,3"},
        {&Project::ImportCountCSV, "h\nRed,1,2,3\nred,1,2,3"},
        {&Project::ImportCountCSV, "h\nRed,1,2,1e99"},
        {&Project::ImportCountCSV, "h\nRed,1,2,nan"},
        {&Project::ImportCountCSV, "h\nRed;1;2;3"},
        {&Project::ImportCountJSON, "{"},
        {&Project::ImportCountJSON, "[1]"},
        {&Project::ImportCountJSON, R"({"countingPoints": 3})"},
        {&Project::ImportCountJSON, R"({"countingPoints": [{"color": 1}, {"color": 1, "x": "a"}]})"},
        {&Project::ImportMeasurementCSV, "h\n1,2,3,4,5,6\n1,2,3,4"},
        {&Project::ImportMeasurementCSV, "h\nRed,1,2"},
        {&Project::ImportMeasurementJSON, R"({"measurements": [7]})"},
        {&Project::ImportMeasurementJSON, R"({"measurements": [], "angles": [{"ref1": {"x": []}}]})"}};

    // Both kinds of record must exist beforehand; otherwise an import that erased them and then
    // failed would go unnoticed.
    ASSERT_TRUE(m_project.ImportCountCSV("default", File("h\nRed,1,2,3")));
    ASSERT_TRUE(m_project.ImportMeasurementCSV("default", File("h\n1,2,3,4,5,6")));
    const auto before = Contents();
    for (const auto& [import, text] : cases)
    {
        EXPECT_FALSE((m_project.*import)("default", File(text))) << text;
        EXPECT_FALSE((m_project.*import)("default", m_path + "-missing"));
        EXPECT_EQ(Contents(), before) << text;
    }
    // The path lies below an ordinary file, so it cannot be created.
    for (const Operation write : {&Project::ExportCountCSV, &Project::ExportCountJSON, &Project::ExportMeasurementCSV,
                                  &Project::ExportMeasurementJSON})
        EXPECT_FALSE((m_project.*write)("default", m_path + "/below-a-file"));
}

TEST_F(AnnotationFiles, OlderRecordsAreMigrated)
{
    // Older points are in physical units: 1, 4, 8 divided by the voxel size 0.5, 2, 4 gives the 2,
    // 2, 2 expected below.
    m_db.PutRecord("default::points::x", ColorPoint{{1, 4, 8}, 2, 10});
    m_db.PutInt("countUniqueID", 3);
    m_db.PutInt("numberOfMeasurements", 1);
    m_db.PutRecord("default::measurements::1::1", Records::Anchor{{1, 4, 8}});
    m_db.PutRecord("default::measurements::1::2", Records::Anchor{{4, 8, 8}});
    m_db.PutInt("numberOfAngles", 1);
    m_db.PutRecord("default::angles::1", Records::AngleAnchor{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});

    // Loading is what migrates the records, so it has to come before the new key is read. The
    // stored counter says 3, but ID 10 is in use, so the next one is 11.
    EXPECT_EQ(Counts::LoadNextID(m_db, Counts::LoadPoints(m_db)), 11);
    EXPECT_EQ(m_db.GetRecord<ColorPoint>("default::countingPoints::10"), (ColorPoint{{2, 2, 2}, 2, 10}));
    // From 1, 4, 8 to 4, 8, 8 the steps are 3 and 4, so the distance filled in is 5. Unlike the
    // points, the anchors keep their coordinates.
    EXPECT_EQ(Measurements::LoadLengths(m_db).lengths.at(0).back(), (Records::Anchor{{4, 8, 8}, 5, 5}));
    EXPECT_EQ(Measurements::LoadAngles(m_db).at(0).ref2, glm::vec3(0, 2, 0));
    for (const char* prefix : {"default::points::", "default::measurements::", "default::angles::"})
        EXPECT_EQ(m_db.CountKeysWithPrefix(prefix), 0u) << prefix;
}
