/*
 * Tests SWCManager together with the readers, writers and search tree around it. The fixture sets
 * the configuration, makes an in-memory database and a manager; a test stores or imports a graph,
 * calls InjectDB to load it, edits or exports it, and then checks the loaded graph, the database
 * records or the files written. Some tests write their results as files and let an external
 * reference command judge them. The last tests use KDTree, the SWC parser and the SWC generator
 * directly, without a manager.
 */
#include "configsettings/configmanager.h"
#include "foundation/swcmanager/skeleton/hocfiles.h"
#include "foundation/swcmanager/skeleton/swcrecords.h"
#include "foundation/swcmanager/swcmanager.h"
#include "foundation/swcmanager/swcp/swcparser.h"
#include "foundation/voxels/autoannotation/autocounting/kdtree.h"
#include "projectfileio/dbaccessor.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <json/json.h>

#include <array>
#include <fstream>
#include <random>

using ProjectIO::CoordinateFrame;
using ProjectIO::DBAccessor;
using testing::ElementsAre;

namespace
{
// Copies the entries into an ordered map, so that two states of a database can be compared with
// one equality check.
std::map<std::string, std::string> Dump(const DBAccessor& db)
{
    std::map<std::string, std::string> entries;
    for (ProjectIO::DBIterator entry(db, ""); entry.Valid(); entry.Next())
        entries[entry.GetKey()] = entry.GetValue();
    return entries;
}

// A file that cannot be read gives empty text, so a missing export shows up as a failed comparison
// in the test that wanted it.
std::string Read(const fs::path& path) { return ZR::ReadWholeFile(path).value_or(""); }

// The assertion returns from this helper only. A failed write is recorded as a failure, but the
// calling test runs on.
void WriteText(const fs::path& path, const std::string& text) { ASSERT_TRUE(ZR::ReplaceFile(path, text)); }

/// Centred and physical, with voxels of one unit.
CoordinateFrame UnitFrame() { return CoordinateFrame(glm::vec3(1.0f), glm::vec3(0.0f)); }

std::vector<int64_t> Ids(const std::vector<SWCP::Vertex>& vertices)
{
    std::vector<int64_t> ids;
    for (const SWCP::Vertex& vertex : vertices)
        ids.push_back(vertex.id);
    return ids;
}

// Vertex firstId + i lies at x = i, and each edge names the earlier vertex first. Chain(3) gives
// 0, 1, 2 with edges 0-1 and 1-2.
SWCP::Graph Chain(int64_t count, int64_t firstId = 0)
{
    SWCP::Graph graph;
    for (int64_t i = 0; i < count; ++i)
    {
        graph.vertices.emplace_back(firstId + i, 3, double(i), 0.0, 0.0, 1.0f);
        if (i > 0)
            graph.edges.emplace_back(firstId + i - 1, firstId + i);
    }
    return graph;
}

/// Settings first, since a manager reads some of them when it is made.
bool Configure()
{
    // GoogleTest makes a new fixture for each test, so these calls also undo the changes to
    // demoMode and loopControl that some tests make.
    ConfigManager::SetBoolVariable("demoMode", false);
    ConfigManager::SetBoolVariable("loopControl", true);
    ConfigManager::SetBoolVariable("componentColoring", false);
    ConfigManager::SetStringVariable("swcTypes", "1:Soma;2:Axon;3:Dendrite");
    return true;
}

class Skeleton : public testing::Test
{
protected:
    Skeleton()
    {
        m_db.AddExperiment("default");
        m_db.SetExperiment("default");
    }

    /// Stores the graph and loads it back.
    void Load(const SWCP::Graph& graph)
    {
        // The order matters: the ingest writes to the database named here, and InjectDB then reads
        // the records back into the manager.
        m_swc.UseDatabase(m_db);
        m_swc.IngestSWCGraph(graph, UnitFrame());
        m_swc.InjectDB(m_db);
    }

    std::vector<int64_t> Members(int64_t id) const
    {
        return m_swc.GetComponents().Members(m_swc.GetComponents().Of(id));
    }

    // Has to stay above m_swc. Members are initialised in the order of their declaration, so
    // moving it below would make the manager before its settings exist.
    bool m_isConfigured = Configure();
    // Only a path; tests that write files create the directory first.
    fs::path m_folder = fs::temp_directory_path() / fs::unique_path();
    DBAccessor m_db = DBAccessor::CreateInMemory();
    SWCManager m_swc;
};

// A position is divided by the voxel size on its way into the database and multiplied on its way
// back: 10 becomes 20, 20 and 5 with voxels of 0.5, 0.5 and 2, and z loads as 10 again. The radius
// is stored unscaled.
TEST_F(Skeleton, StoresVerticesInVoxelsWithVisitedBeforeType)
{
    m_db.PutVec3("voxelSize", glm::vec3(0.5f, 0.5f, 2.0f));
    m_swc.InjectDB(m_db);
    const int64_t id = m_swc.InsertPoint(glm::vec3(10.0f), 1.0f, 3);

    std::string bytes;
    ASSERT_TRUE(m_db.GetRaw("default::swcVertices::0", bytes));
    // The flag sits at byte 36 and the four bytes of the type follow it, 41 in all. Changing this
    // layout would make stored projects unreadable.
    ASSERT_EQ(bytes.size(), 41u);
    EXPECT_EQ(bytes[36], 1);
    // The length is passed because a string made from the bare literal would end at its first zero
    // byte.
    EXPECT_EQ(bytes.substr(37), std::string("\x03\0\0\0", 4));
    const SWCP::Vertex stored = m_db.GetRecord<SWCP::Vertex>("default::swcVertices::0");
    EXPECT_EQ(glm::dvec3(stored.x, stored.y, stored.z), glm::dvec3(20, 20, 5));
    EXPECT_FLOAT_EQ(stored.radius, 1.0f);

    m_swc.InjectDB(m_db);
    ASSERT_EQ(m_swc.GetGraph().vertices.size(), 1u);
    EXPECT_EQ(m_swc.GetGraph().vertices[0].id, id);
    EXPECT_DOUBLE_EQ(m_swc.GetGraph().vertices[0].z, 10.0);
    // The record carries a flag of 1, yet the vertex counts as unvisited once it is loaded.
    EXPECT_FALSE(m_swc.GetGraph().vertices[0].visited);
}

TEST_F(Skeleton, LoadsInNumericOrderOfSixtyFourBitIdsAndMigratesOlderRecords)
{
    // Does not fit in 32 bits, so an id cut short anywhere between key and graph would show.
    const int64_t large = int64_t(1) << 40;
    // Written out of order on purpose. Compared as text, 10 and 100 would come before 9, so the
    // load has to order the ids as numbers.
    for (const int64_t id : {int64_t(10), int64_t(9), large, int64_t(100)})
        m_db.PutRecord(SWCRecords::VertexKey(m_db, id), SWCP::Vertex(id, 0, 0, 0, 0, 1));
    m_db.PutRaw("default::swcVertices::55", "");
    m_db.PutVec3("voxelSize", glm::vec3(2.0f));
    // A record under the older key holds a physical position. Loading moves it to the swcVertices
    // key and divides by the voxel size, so 4 is stored as 2 and still reads as 4 in the graph.
    m_db.PutRecord("default::vertex::7", SWCP::Vertex(7, 0, 4, 4, 4, 2));

    m_swc.InjectDB(m_db);
    EXPECT_THAT(Ids(m_swc.GetGraph().vertices), ElementsAre(7, 9, 10, 100, large));
    EXPECT_FALSE(m_db.HasKey("default::vertex::7"));
    EXPECT_DOUBLE_EQ(m_db.GetRecord<SWCP::Vertex>("default::swcVertices::7").x, 2.0);
    EXPECT_DOUBLE_EQ(m_swc.GetGraph().vertices[0].x, 4.0);
}

TEST_F(Skeleton, EditsKeepComponentsAndKeysInStep)
{
    m_swc.InjectDB(m_db);
    for (int i = 0; i < 10; ++i)
        m_swc.InsertPoint(glm::vec3(float(i), 0, 0), 1, 3);
    m_swc.InsertEdge(4, 9);
    // The key puts the second argument first, the same parent-child order that imported edges get.
    EXPECT_TRUE(m_db.HasKey("default::edge::9-4"));
    EXPECT_THAT(Members(4), ElementsAre(9, 4));

    // Three members against two: the larger keeps its id.
    m_swc.InsertEdge(1, 0);
    m_swc.InsertEdge(2, 1);
    const int64_t larger = m_swc.GetComponents().Of(0);
    // Joins {9, 4} to {0, 1, 2}. The members of the smaller component are appended in their own
    // order, which gives 0, 1, 2, 9, 4.
    m_swc.InsertEdge(9, 2);
    EXPECT_EQ(m_swc.GetComponents().Of(4), larger);
    EXPECT_THAT(Members(4), ElementsAre(0, 1, 2, 9, 4));

    // Loop control refuses an edge inside one component.
    m_swc.InsertEdge(0, 4);
    EXPECT_FALSE(m_db.HasKey("default::edge::4-0"));
    EXPECT_EQ(m_swc.GetGraph().edges.size(), 4u);

    // In demo mode an edit reaches the loaded graph but not the database: vertex 6 has type 7 in
    // memory while its record keeps type 3.
    ConfigManager::SetBoolVariable("demoMode", true);
    m_swc.InsertEdge(6, 5);
    m_swc.UpdateType(6, 7);
    EXPECT_FALSE(m_db.HasKey("default::edge::5-6"));
    EXPECT_EQ(m_db.GetRecord<SWCP::Vertex>("default::swcVertices::6").type, 3);
    // Index and id agree here because the ten points were inserted in order into an empty graph.
    EXPECT_EQ(m_swc.GetGraph().vertices[6].type, 7);
}

TEST_F(Skeleton, DeletingAVertexSplitsItsComponent)
{
    Load(Chain(5));
    ASSERT_THAT(m_swc.GetAdjacency().at(2), ElementsAre(1, 3));
    m_swc.DeletePoint(2);
    // Without 2 the chain 0 to 4 falls apart into 0-1 and 3-4, and the edge records on both sides
    // of 2 go with it.
    EXPECT_NE(m_swc.GetComponents().Of(1), m_swc.GetComponents().Of(3));
    EXPECT_THAT(Members(0), ElementsAre(0, 1));
    EXPECT_THAT(Members(4), ElementsAre(3, 4));
    EXPECT_FALSE(m_db.HasKey("default::swcVertices::2"));
    EXPECT_FALSE(m_db.HasKey("default::edge::1-2"));
    EXPECT_FALSE(m_db.HasKey("default::edge::2-3"));
    EXPECT_TRUE(m_swc.IsLeaf(1));

    // An unknown id is ignored, so the four remaining vertices stay.
    m_swc.DeletePoint(42);
    EXPECT_EQ(m_swc.GetGraph().vertices.size(), 4u);
}

TEST_F(Skeleton, WalksALongChainWithoutRecursion)
{
    // Long enough that a walk using one nested call per vertex would risk running out of stack.
    // Loading, splitting and both exports each have to get through it.
    constexpr int64_t k_length = 200000;
    Load(Chain(k_length));
    EXPECT_EQ(m_swc.GetComponents().NonEmpty().size(), 1u);

    m_swc.DeletePoint(k_length / 2);
    EXPECT_EQ(m_swc.GetComponents().NonEmpty().size(), 2u);
    // Deleting vertex 100000 leaves 0 to 99999 on this side, which is 100000 vertices, and 99999
    // on the other.
    EXPECT_EQ(m_swc.GetComponents().Size(m_swc.GetComponents().Of(0)), size_t(k_length / 2));

    fs::create_directories(m_folder);
    ASSERT_TRUE(m_swc.DumpSWC(m_folder / "chain.swc", UnitFrame(), "chain"));
    ASSERT_TRUE(m_swc.DumpHOC(m_folder / "chain.hoc", UnitFrame(), "chain"));
    // Each component gets a file of its own, numbered from 00000, so this is the second half of
    // the split chain.
    EXPECT_TRUE(fs::exists(m_folder / "chain00001.swc"));
}

TEST_F(Skeleton, NumbersComponentsDepthFirstForExport)
{
    SWCP::Graph graph;
    for (const int64_t id : {0, 4, 6, 9})
        graph.vertices.emplace_back(id, 3, double(id), 0.0, 0.0, 1.0f);
    graph.edges = {{0, 4}, {4, 6}, {0, 9}};
    Load(graph);

    fs::create_directories(m_folder);
    ASSERT_TRUE(m_swc.DumpSWC(m_folder / "cell.swc", UnitFrame(), "cell"));
    const std::string text = Read(m_folder / "cell00000.swc");
    // Ids 0, 4, 6 and 9 become rows 1 to 4. Vertex 6 comes before 9 because the branch through 4
    // is finished first; a breadth-first walk would swap the last two rows.
    EXPECT_THAT(text, testing::HasSubstr("#|    3 = Dendrite\n#|\n\n1 3 0 0 0 1 -1\n2 3 4 0 0 1 1\n3 3 6 0 0 1 2\n"
                                         "4 3 9 0 0 1 1\n"));
}

TEST_F(Skeleton, FindsShortestPathsAndUndoesThem)
{
    pointVec nodes;
    for (int i = 0; i < 10; ++i)
        nodes.push_back({double(i) * 10, 0, 0});
    // Far beyond the radius of the other nodes, so node 10 has no link and no path leads to it.
    nodes.push_back({1000, 0, 0});
    m_swc.SetHelperNodes(nodes);
    m_swc.SetHelperGraphRadius(10);
    // Neighbours lie exactly 10 apart, so the radius is inclusive: ten nodes in a row give nine
    // links.
    EXPECT_EQ(m_swc.RecalculateHelperGraph(), 9);

    EXPECT_TRUE(m_swc.ComputeShortestPath({2, 5}, false));
    EXPECT_TRUE(m_swc.ComputeShortestPath({5, 7}, false));
    // The first path is 2, 3, 4, 5. The second starts at 5, which is already in the trace, so it
    // adds only 6 and 7.
    EXPECT_THAT(m_swc.GetTempTraceSegments(), ElementsAre(4, 2));
    EXPECT_FALSE(m_swc.ComputeShortestPath({7, 10}, false));
    // The search finds no path, but the trace then has 8 entries, two more than the six nodes 2 to
    // 7. One undo brings it back to 6.
    EXPECT_EQ(m_swc.GetTempTrace().size(), 8u);
    m_swc.UndoTempTrace();
    EXPECT_EQ(m_swc.GetTempTrace().size(), 6u);

    m_swc.InjectDB(m_db);
    // Nodes 2 to 7 become six vertices joined by five edges, and the trace is emptied.
    m_swc.TempTracingToSWC(2);
    EXPECT_EQ(m_swc.GetGraph().vertices.size(), 6u);
    EXPECT_EQ(m_swc.GetGraph().edges.size(), 5u);
    EXPECT_TRUE(m_swc.IsTempTraceEmpty());
}

TEST_F(Skeleton, ReplaysVisitsOfTheProofreadFile)
{
    Load(Chain(4));
    m_swc.SetVisited(2);
    // Visiting a vertex again neither raises the count nor adds a second entry to the history.
    m_swc.SetVisited(2);
    EXPECT_EQ(m_swc.GetVisitedCount(), 1);
    EXPECT_EQ(m_swc.FormatVisits(), "{\n   \"visitedNodes\" : [\n      {\n         \"id\" : 2\n      }\n   ]\n}\n");

    // A second manager on the same database starts with no visits of its own, so its history comes
    // from the replayed text alone.
    SWCManager replayed;
    replayed.InjectDB(m_db);
    ASSERT_TRUE(replayed.ReplayVisits(m_swc.FormatVisits()));
    EXPECT_EQ(replayed.GetVisitHistory(), std::vector<int64_t>({2}));
    // The brackets balance, so a parser cannot refuse this for a missing end. One that calls
    // itself for each level needs a limit on depth to survive it.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    for (const std::string& damaged : {std::string("not json"), deep, m_swc.FormatVisits().substr(0, 30)})
        EXPECT_FALSE(replayed.ReplayVisits(damaged)) << damaged.substr(0, 30);
    EXPECT_EQ(replayed.GetVisitHistory(), std::vector<int64_t>({2})) << "nothing more visited";
}

TEST_F(Skeleton, CountsShollCrossingsAndRefusesTooManySpheres)
{
    SWCP::Graph graph;
    // The vertices lie on the z axis at 0, 0.5 and 3.5, so a crossing count can be read off
    // directly: a sphere is crossed where its radius falls between the distances of two joined
    // vertices.
    graph.vertices = {{0, 1, 0, 0, 0, 1}, {1, 3, 0, 0, 0.5, 1}, {2, 3, 0, 0, 3.5, 1}};
    graph.edges = {{0, 1}, {1, 2}};
    Load(graph);
    m_swc.SetShollOrigin(0);
    m_swc.SetShollRadius(1);
    EXPECT_EQ(m_swc.GetShollSphereCount(), 4);
    // The length is 0.5 + 3 = 3.5. Spheres 1, 2 and 3 each cut the segment from 0.5 to 3.5, and
    // sphere 4 lies outside the tree.
    EXPECT_EQ(m_swc.FormatShollTable("um"), "# Dendrite Length: 3.500000um\r\n# Total Intersections: 3\r\n"
                                            "Sphere Number, Radius (um), Intersection Count\r\n1, 1.00, 1\r\n"
                                            "2, 2.00, 1\r\n3, 3.00, 1\r\n4, 4.00, 0\r\n");

    // At this step the same tree would need about 350 spheres. The manager refuses and resets both
    // the count and the radius to 0.
    m_swc.SetShollRadius(0.01f);
    EXPECT_EQ(m_swc.GetShollSphereCount(), 0);
    EXPECT_EQ(m_swc.GetShollRadius(), 0);
    EXPECT_THAT(m_swc.FormatShollTable(""), testing::EndsWith("Radius (units), Intersection Count\r\n"));
}

TEST_F(Skeleton, WritesComponentAndAdjacencyTables)
{
    SWCP::Graph graph = Chain(2);
    // A component of one vertex, to show what each table does with a vertex that has no edges.
    graph.vertices.emplace_back(7, 1, 0.5, 0.0, 0.0, 2.0f);
    Load(graph);
    fs::create_directories(m_folder);
    ASSERT_TRUE(m_swc.DumpCSV(m_folder / "tree.csv", UnitFrame()));
    ASSERT_TRUE(m_swc.DumpPositionsCSV(m_folder / "positions.csv", UnitFrame()));
    ASSERT_TRUE(m_swc.DumpAdjListCSV(m_folder / "adjacency.csv"));
    // The first component takes the given name and the next gets a number added to it. Rows are
    // numbered from 1 again in each file.
    EXPECT_EQ(Read(m_folder / "tree.csv"), "id,type,x,y,z,radius,parent_id\n1,3,0,0,0,1,-1\n2,3,1,0,0,1,1\n");
    EXPECT_EQ(Read(m_folder / "tree (1).csv"), "id,type,x,y,z,radius,parent_id\n1,1,0.5,0,0,2,-1\n");
    // This table and the adjacency table write the id plus one instead of a new number per
    // component, so 7 appears as 8.
    EXPECT_THAT(Read(m_folder / "positions.csv"), testing::HasSubstr("8, 0.5000, 0.0000, 0.0000, 2.0000, 1\n"));
    // Vertex 7 has no neighbours and gets no line.
    EXPECT_EQ(Read(m_folder / "adjacency.csv"), "Node ID, Adjacent Node IDs\n1, 2\n2, 1\n");
    // tree.csv is a file, so nothing can be created below it and the export reports failure.
    EXPECT_FALSE(m_swc.DumpAdjListCSV(m_folder / "tree.csv" / "adjacency.csv"));
}

TEST_F(Skeleton, ImportsSWCFilesIntoTheDatabase)
{
    fs::create_directories(m_folder);
    // A leading blank as the text writer puts it, an offset, and a second file whose ids would collide.
    WriteText(m_folder / "a.swc", "# OFFSET 100 0 0\n 1 1 5 5 5 1 -1\n 2 3 6 5 5 1 1\n\n");
    // The third field is "0 1". Split at tabs the line still has seven fields, and x is read as 0;
    // split at blanks as well it would have eight.
    WriteText(m_folder / "b.swc", "5\t3\t0 1\t0\t0\t2\t-1\n6\t3\t1\t0\t0\t2\t5\n");
    m_swc.UseDatabase(m_db);
    ASSERT_TRUE(m_swc.IngestSWCs({m_folder / "a.swc", m_folder / "b.swc"}, "p", UnitFrame()));
    m_swc.InjectDB(m_db);
    // The ids 5 and 6 of the second file are shifted by 2 and arrive as 7 and 8. The parent
    // reference is shifted along with them, hence the edge 7-8.
    EXPECT_THAT(Ids(m_swc.GetGraph().vertices), ElementsAre(1, 2, 7, 8));
    EXPECT_DOUBLE_EQ(m_swc.GetGraph().vertices[0].x, 105.0);
    EXPECT_TRUE(m_db.HasKey("default::edge::7-8"));
    EXPECT_EQ(m_swc.GetGraph().vertices[2].x, 0.0);

    // A malformed or missing file changes nothing.
    const auto before = Dump(m_db);
    // Unlike the single leading blank above, two blanks between fields make the record malformed.
    // That throws, whereas a missing file returns false, and callers have to handle both.
    WriteText(m_folder / "bad.swc", "1  1 0 0 0 1 -1\n");
    EXPECT_THROW(m_swc.IngestSWCs({m_folder / "bad.swc"}, "p", UnitFrame()), std::invalid_argument);
    EXPECT_FALSE(m_swc.IngestSWCs({m_folder / "none.swc"}, "p", UnitFrame()));
    EXPECT_EQ(Dump(m_db), before);
}

TEST_F(Skeleton, ImportsVaa3DFilesWithTheYAxisTurned)
{
    fs::create_directories(m_folder);
    WriteText(m_folder / "v.swc", "#c\n1 1 50 50 5 1 -1\n2 1 0 0 0 1 1\n");
    m_swc.UseDatabase(m_db);
    ASSERT_TRUE(m_swc.IngestSWCFromVaa3D(m_folder / "v.swc", glm::vec3(100, 100, 10), "p"));
    const SWCP::Vertex second = m_db.GetRecord<SWCP::Vertex>("default::swcVertices::2");
    // The centre of the 100 x 100 x 10 volume becomes the origin, so x is 0 - 50 and z is 0 - 5.
    // The y axis is reversed, which turns 0 - 50 into 50.
    EXPECT_EQ(glm::dvec3(second.x, second.y, second.z), glm::dvec3(-50, 50, -5));
}

/// A soma of two points and a dendrite that branches at vertex 2; the last point sits at 1e-07.
SWCP::Graph BranchedCell()
{
    SWCP::Graph graph;
    graph.vertices = {{0, 1, 0, 0, 0, 3},  {1, 3, 1, 0, 0, 1},      {2, 3, 2, 0, 0, 1}, {3, 3, 3, 1, 0, 1},
                      {4, 3, 3, -1, 0, 1}, {5, 3, 4, -1, 1e-07, 1}, {6, 1, -1, 0, 0, 3}};
    // The parent comes first in each pair, so vertex 6 is the root although it is the last in the
    // list.
    graph.edges = {{6, 0}, {0, 1}, {1, 2}, {2, 3}, {2, 4}, {4, 5}};
    return graph;
}

TEST_F(Skeleton, ReadsBackItsOwnHocExport)
{
    Load(BranchedCell());
    fs::create_directories(m_folder);
    ASSERT_TRUE(m_swc.DumpHOC(m_folder / "cell.hoc", UnitFrame(), "cell"));
    const std::string text = Read(m_folder / "cell.hoc");
    EXPECT_THAT(text, testing::HasSubstr("objref Soma\r\nSoma = new SectionList()\r\nobjref Dendrite\r\n"));
    // The last argument of pt3dadd is a diameter, twice the radius of 1. The tiny z has to be
    // written with its exponent, since fixed decimals would round it to 0.
    EXPECT_THAT(text, testing::HasSubstr("pt3dadd(4, -1, 1e-07, 2) // SWC ID = 6"));

    // A mapping left over from an earlier import. A new HOC import has to clear it, or sections
    // would point at vertices that no longer exist.
    m_db.PutRecord("default::sectionMapping::99-9", SWCRecords::SectionRecord{99, 9});
    ASSERT_TRUE(m_swc.IngestHOCs({(m_folder / "cell.hoc").string()}, "cell", UnitFrame()));
    EXPECT_FALSE(m_db.HasKey("default::sectionMapping::99-9"));
    m_swc.InjectDB(m_db);
    const SWCP::Graph& back = m_swc.GetGraph();
    ASSERT_EQ(back.vertices.size(), 7u);
    EXPECT_EQ(back.edges.size(), 6u);
    EXPECT_EQ(m_swc.GetComponents().NonEmpty().size(), 1u);
    // Looked up by position because ids need not survive the round trip; only one vertex of the
    // cell has x = 4.
    const auto deepest = std::ranges::find(back.vertices, 4.0, &SWCP::Vertex::x);
    ASSERT_NE(deepest, back.vertices.end());
    EXPECT_FLOAT_EQ(float(deepest->z), 1e-07f);
    EXPECT_EQ(std::ranges::count(back.vertices, 1, &SWCP::Vertex::type), 3);
    EXPECT_EQ(m_swc.GetSectionMapping().size(), 7u);

    // A failed import leaves the loaded graph as it was.
    EXPECT_FALSE(m_swc.IngestHOCs({(m_folder / "none.hoc").string()}, "cell", UnitFrame()));
    EXPECT_EQ(m_swc.GetGraph().vertices.size(), 7u);
}

TEST_F(Skeleton, ReadsNamedSectionsConnectedInLoops)
{
    // The shape that hand-written and converted morphologies take: sections with names of their own, connected
    // before their points are given, a section given twice or opened and closed on one line, a branch off the start
    // of its parent, and a loop too long to be meant.
    fs::create_directories(m_folder);
    WriteText(m_folder / "cell.hoc", R"(create soma[1], axon[1], dend[3]
proc topol() { local i
  connect dend(0), soma(1)
  for i = 1, 2 connect dend[i](0), dend[i-1](1)
  connect axon(0), soma(0)
  for i = 0, 2000000000 connect dend[i](0), soma(1)
}
proc shape() {
  soma[0] {pt3dclear()
	pt3dadd(0, 0, 0, 4)
	pt3dadd(1, 0, 0, 4)
  }
  axon {pt3dclear()
	pt3dadd(0, 0, 0, 1)
	pt3dadd(-2, 0, 0, 1)
  }
  dend[0] {pt3dclear()
	pt3dadd(1, 0, 0, 2)
	pt3dadd(2, 0, 0, 2)
  }
  dend[0] {  }
  dend[1] {pt3dclear()
	pt3dadd(9, 9, 9, 2)
  }
  dend[1] {pt3dclear()
	pt3dadd(2, 0, 0, 2)
	pt3dadd(3, 1e-3, 0, 2)
  }
  dend[2] {
	pt3dadd(3, 0, 0, 2)
	pt3dadd(4, 0, 0, 2)
  }
}
topol()
shape()
)");
    SWCP::Graph graph;
    // The reader keeps to the graph it is given here and Read fills it, so the graph has to
    // outlive the reader.
    HocReader reader(graph);
    ASSERT_TRUE(reader.Read({m_folder / "cell.hoc"}));
    std::map<int64_t, const SWCP::Vertex*> byId;
    for (const SWCP::Vertex& vertex : graph.vertices)
        byId[vertex.id] = &vertex;
    // Five sections of two points each. The single point at 9, 9, 9 is gone because the second
    // dend[1] block starts with pt3dclear, while the empty dend[0] block removes nothing.
    ASSERT_EQ(byId.size(), 10u);
    // Each edge as the x and y of its two ends; z is 0 throughout.
    using Joint = std::array<float, 4>;
    std::vector<Joint> joints;
    for (const SWCP::Edge& edge : graph.edges)
    {
        const SWCP::Vertex& from = *byId.at(edge.idParent);
        const SWCP::Vertex& to = *byId.at(edge.idChild);
        joints.push_back({float(from.x), float(from.y), float(to.x), float(to.y)});
    }
    // Five edges run inside the sections and four connect them. A connection joins the end of the
    // parent to the start of the child even where both lie at the same place, hence joints such as
    // 1, 0, 1, 0. The overlong loop adds none.
    EXPECT_THAT(joints, testing::UnorderedElementsAre(Joint{0, 0, 1, 0}, Joint{0, 0, -2, 0}, Joint{0, 0, 0, 0},
                                                      Joint{1, 0, 1, 0}, Joint{1, 0, 2, 0}, Joint{2, 0, 2, 0},
                                                      Joint{2, 0, 3, 1e-3f}, Joint{3, 1e-3f, 3, 0}, Joint{3, 0, 4, 0}));
    std::map<int32_t, int> types;
    for (const SWCP::Vertex& vertex : graph.vertices)
        ++types[vertex.type];
    // The types follow from the section names: soma gives two points of type 1, axon two of type
    // 2, and the three dend sections six of type 3.
    EXPECT_THAT(types, ElementsAre(std::pair(1, 2), std::pair(2, 2), std::pair(3, 6)));

    m_swc.UseDatabase(m_db);
    ASSERT_TRUE(m_swc.IngestHOCs({(m_folder / "cell.hoc").string()}, "cell", UnitFrame()));
    m_swc.InjectDB(m_db);
    EXPECT_EQ(m_swc.GetComponents().NonEmpty().size(), 1u);
}

// Runs the reference command with the name of a check and the folder that holds its input, and
// counts only exit status 0 as agreement. The files have to be written before the call.
// REFERENCE_COMMAND must be a string literal, since it is joined to the next one at compile time.
bool Reference(const std::string& command, const fs::path& folder)
{
    return std::system((REFERENCE_COMMAND " " + command + " " + folder.string()).c_str()) == 0;
}

TEST_F(Skeleton, NeuronReadsTheHocExportAsTheSWCExportDescribes)
{
    Load(BranchedCell());
    fs::create_directories(m_folder);
    ASSERT_TRUE(m_swc.DumpHOC(m_folder / "cell.hoc", UnitFrame(), "cell"));
    ASSERT_TRUE(m_swc.DumpSWC(m_folder / "cell.swc", UnitFrame(), "cell"));
    // Tells the check which section list of the HOC file belongs to which type number of the SWC
    // file.
    WriteText(m_folder / "lists.json", R"({"1": "Soma", "3": "Dendrite"})");
    EXPECT_TRUE(Reference("hoc", m_folder));
}

TEST_F(Skeleton, ComponentsAndPathsAfterRandomEditsMatchAnIndependentGraph)
{
    // The standard fixes the output of mt19937 for a given seed, so a failure can be reproduced by
    // running the test again.
    std::mt19937 random(7);
    m_swc.InjectDB(m_db);
    for (int i = 0; i < 60; ++i)
        m_swc.InsertPoint(glm::vec3(float(random() % 100), float(random() % 100), 0.0f), 1, 3);
    // Random edges may now close loops, so components and paths are tested on more than trees.
    ConfigManager::SetBoolVariable("loopControl", false);
    for (int i = 0; i < 50; ++i)
        m_swc.InsertEdge(int64_t(random() % 60), int64_t(random() % 60));
    for (int i = 0; i < 8; ++i)
        m_swc.DeletePoint(int64_t(random() % 60));

    // Loads from the database instead of reusing m_swc, so the comparison also covers what the
    // edits stored.
    SWCManager reopened;
    reopened.InjectDB(m_db);
    Json::Value document;
    // Vertices are listed apart from the edges because one without neighbours would not appear in
    // the adjacency.
    for (const SWCP::Vertex& vertex : reopened.GetGraph().vertices)
        document["vertices"].append(Json::Int64(vertex.id));
    // Adjacency names a neighbour from both ends, so the edge between two vertices is written in
    // both directions.
    for (const auto& [id, neighbours] : reopened.GetAdjacency())
        for (const int64_t neighbour : neighbours)
        {
            Json::Value edge;
            edge.append(Json::Int64(id));
            edge.append(Json::Int64(neighbour));
            document["edges"].append(edge);
        }
    for (const int64_t component : reopened.GetComponents().NonEmpty())
    {
        Json::Value members(Json::arrayValue);
        for (const int64_t id : reopened.GetComponents().Members(component))
            members.append(Json::Int64(id));
        document["components"].append(members);
    }

    pointVec nodes;
    for (int i = 0; i < 80; ++i)
        nodes.push_back({double(random() % 50), double(random() % 50), double(random() % 5)});
    reopened.SetHelperNodes(nodes);
    reopened.SetHelperGraphRadius(8);
    reopened.RecalculateHelperGraph();
    // Has to equal the radius set on the manager above, or the two sides would link different
    // nodes.
    document["radius"] = 8.0;
    for (const point_t& node : nodes)
    {
        Json::Value point;
        for (const double coordinate : node)
            point.append(coordinate);
        document["helperNodes"].append(point);
    }
    for (int64_t goal = 1; goal < 80; goal += 3)
    {
        // With true the result goes to the on-the-fly trace read below, not to the temporary
        // trace. Goals that cannot be reached are left out of the document.
        if (!reopened.ComputeShortestPath({0, goal}, true))
            continue;
        const auto& trace = reopened.GetOnTheFlyTrace();
        double length = 0;
        // Only the ends and the length are compared, so a different path of equal length also
        // passes. Writing i + 1 < size keeps the loop from wrapping round on an empty trace.
        for (size_t i = 0; i + 1 < trace.size(); ++i)
            length += std::sqrt(
                KDTree::Distance2(nodes[size_t(trace[i].helperIndex)], nodes[size_t(trace[i + 1].helperIndex)]));
        Json::Value path;
        path.append(0);
        path.append(Json::Int64(goal));
        path.append(length);
        document["paths"].append(path);
    }
    // Guards against passing with almost nothing compared, should most goals be out of reach.
    ASSERT_TRUE(document["paths"].size() > 3);
    fs::create_directories(m_folder);
    WriteText(m_folder / "graph.json", Json::StyledWriter().write(document));
    EXPECT_TRUE(Reference("components", m_folder));
}

TEST_F(Skeleton, ContractsLoadedAndEditedTreesAsAnIndependentGraphDoes)
{
    // Two random trees, each vertex the child of an earlier one of its tree.
    std::mt19937 random(11);
    SWCP::Graph graph;
    for (int64_t id = 0; id < 300; ++id)
    {
        graph.vertices.emplace_back(id, 3, double(id), 0.0, 0.0, 1.0f);
        // Ids below 150 form one tree and the rest another. A parent is drawn from first up to id
        // - 1, so id 153 hangs off 150, 151 or 152. The first vertex of a tree is skipped, as its
        // remainder would be taken by zero.
        const int64_t first = id < 150 ? 0 : 150;
        if (id != first)
            graph.edges.emplace_back(first + int64_t(random() % uint64_t(id - first)), id);
    }
    Load(graph);
    // Each new point becomes the child of a loaded vertex. Together with the deletion below this
    // makes the contraction follow edits, not only a fresh load.
    for (int i = 0; i < 5; ++i)
        m_swc.InsertEdge(m_swc.InsertPoint(glm::vec3(0.0f), 1, 3), int64_t(random() % 300));
    m_swc.DeletePoint(17);

    Json::Value document;
    for (const SWCP::Edge& edge : m_swc.GetGraph().edges)
    {
        Json::Value pair;
        pair.append(Json::Int64(edge.idParent));
        pair.append(Json::Int64(edge.idChild));
        document["edges"].append(pair);
    }
    for (const SWCP::Vertex& vertex : m_swc.GetGraph().vertices)
        document["vertices"].append(Json::Int64(vertex.id));
    // An entry is the vertex id, its parent vertex and its parent node, in this order; the
    // reference check depends on it.
    for (const auto& [id, node] : m_swc.GetContractedNodes())
    {
        Json::Value entry;
        entry.append(Json::Int64(id));
        entry.append(Json::Int64(node.parentVertex));
        entry.append(Json::Int64(node.parentNode));
        document["nodes"].append(entry);
    }
    fs::create_directories(m_folder);
    WriteText(m_folder / "graph.json", Json::StyledWriter().write(document));
    EXPECT_TRUE(Reference("contraction", m_folder));
}

TEST_F(Skeleton, ShollCountsOfABranchedTreeWithAnisotropicVoxelsMatchNumPy)
{
    m_db.PutVec3("voxelSize", glm::vec3(0.5f, 1.0f, 2.0f));
    std::mt19937 random(3);
    SWCP::Graph graph;
    graph.vertices.emplace_back(0, 1, 0.0, 0.0, 0.0, 1.0f);
    for (int64_t id = 1; id < 300; ++id)
    {
        // Has to be a copy. emplace_back may move the vector to new storage, and a reference would
        // dangle by the time parent.id is read for the edge.
        const SWCP::Vertex parent = graph.vertices[size_t(random() % graph.vertices.size())];
        graph.vertices.emplace_back(id, 3, parent.x + double(random() % 9) - 4, parent.y + double(random() % 9) - 4,
                                    parent.z + double(random() % 9) - 4, 1.0f);
        graph.edges.emplace_back(parent.id, id);
    }
    m_swc.UseDatabase(m_db);
    // Uses the voxel size stored above, so the positions count as physical and the unequal voxels
    // must cancel out in the distances.
    m_swc.IngestSWCGraph(graph, CoordinateFrame(glm::vec3(0.5f, 1.0f, 2.0f), glm::vec3(0.0f)));
    m_swc.InjectDB(m_db);
    m_swc.SetShollOrigin(0);
    m_swc.SetShollRadius(2.5f);
    ASSERT_GT(m_swc.GetShollSphereCount(), 3);

    fs::create_directories(m_folder);
    WriteText(m_folder / "sholl.csv", m_swc.FormatShollTable("um"));
    // Repeats the step given to SetShollRadius; the two have to be changed together.
    WriteText(m_folder / "step.txt", "2.5");
    ASSERT_TRUE(
        m_swc.DumpSWC(m_folder / "tree.swc", CoordinateFrame(glm::vec3(0.5f, 1.0f, 2.0f), glm::vec3(0.0f)), "tree"));
    EXPECT_TRUE(Reference("sholl", m_folder));
}

TEST_F(Skeleton, ImportsMouseLightNeuronsInMemoryOnly)
{
    fs::create_directories(m_folder);
    const std::string neuron =
        R"({"axon": [{"sampleNumber": 1, "structureIdentifier": 2, "x": 6000, "y": 4000, "z": 6800,
                      "parentNumber": -1},
                     {"sampleNumber": 2, "structureIdentifier": 2, "x": 1, "y": 1, "z": 1, "parentNumber": 1},
                     {"sampleNumber": 3, "structureIdentifier": 2, "x": 1, "y": 1, "z": 1, "parentNumber": 2}],
            "soma": {"x": 0, "y": 0, "z": 0}})";
    WriteText(m_folder / "n.json", R"({"neurons": [)" + neuron + "]}");
    // Taken before the import to prove that it changes the loaded graph without touching the
    // database.
    const auto stored = Dump(m_db);
    ASSERT_TRUE(m_swc.ImportDragAndDroppedMouseLightJSON((m_folder / "n.json").string()));
    // The soma would take the last axon node's id.
    EXPECT_THAT(Ids(m_swc.GetGraph().vertices), ElementsAre(1, 2, 3, 4));
    EXPECT_DOUBLE_EQ(m_swc.GetGraph().vertices[0].x, 100.0);
    EXPECT_EQ(Dump(m_db), stored);

    const std::string deep = R"({"neurons": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    // An opening bracket alone, arrays nested too deep, and a neuron cut off in mid-record. Each
    // has to fail and leave the four vertices and two edges of the good import in place.
    for (const std::string& broken : {std::string("{"), deep, R"({"neurons": [)" + neuron.substr(0, 80)})
    {
        WriteText(m_folder / "broken.json", broken);
        EXPECT_FALSE(m_swc.ImportDragAndDroppedMouseLightJSON((m_folder / "broken.json").string()))
            << broken.substr(0, 30);
        EXPECT_EQ(m_swc.GetGraph().vertices.size(), 4u);
        EXPECT_EQ(m_swc.GetEdgeIndices().size(), 2u);
    }
}

TEST_F(Skeleton, ImportsVoltagesPerTimeStep)
{
    fs::create_directories(m_folder / "volts");
    // The file name gives the vertex id and each line is one time step, so the second step holds
    // -4 for vertex 7. Both extensions are accepted, and minimum and maximum run over both files.
    WriteText(m_folder / "volts" / "12.txt", "-1.5\n-2.5\n");
    WriteText(m_folder / "volts" / "7.dat", "-3\n-4\n");
    m_swc.ImportVoltageData(m_folder / "volts");
    ASSERT_EQ(m_swc.GetVoltages().size(), 2u);
    EXPECT_EQ(m_swc.GetVoltages()[1].at(7), -4.0f);
    EXPECT_EQ(m_swc.GetMinVoltage(), -4.0f);
    EXPECT_EQ(m_swc.GetMaxVoltage(), -1.5f);
}

TEST(KDTree, FindsEveryPointWithinTheRadius)
{
    std::vector<KDTree::Point> points;
    // Point i lies at column i % 10 and row i / 10, so 44 is at 4, 4. Radius 1 is inclusive and
    // takes in 34, 43, 45 and 54, but not the diagonal neighbours at about 1.41.
    for (int i = 0; i < 100; ++i)
        points.push_back({double(i % 10), double(i / 10), 0});
    const KDTree tree(points);
    std::vector<uint64_t> found = tree.NeighborhoodIndices({4, 4, 0}, 1);
    // Sorted first, so that the test does not depend on the order in which the tree is walked.
    std::ranges::sort(found);
    EXPECT_THAT(found, ElementsAre(34, 43, 44, 45, 54));
    EXPECT_TRUE(KDTree().NeighborhoodIndices({0, 0, 0}, 5).empty());
    EXPECT_TRUE(tree.NeighborhoodIndices({}, 5).empty());
    EXPECT_TRUE(tree.NeighborhoodPoints({}, 5).empty());
}

struct ParserCase
{
    const char* text;
    bool isRead;
    std::vector<int64_t> ids;
    std::string errors;
};

class SWCText : public testing::TestWithParam<ParserCase>
{
};

TEST_P(SWCText, ReadsRecordsUntilTheFirstFault)
{
    SWCP::Parser parser;
    SWCP::Graph graph;
    graph.meta = {"stale"};
    EXPECT_EQ(parser.ReadSWC(GetParam().text, graph), GetParam().isRead);
    // Records completed before the fault stay in the graph, so a caller has to look at the result
    // and not just at whether there are vertices.
    EXPECT_EQ(Ids(graph.vertices), GetParam().ids);
    EXPECT_EQ(parser.GetErrorMessage(), GetParam().errors);
}

// Records need no line break between them, a lone carriage return is accepted, and 0x10 is read as
// 16. A wrong symbol gives two messages, what was expected and what was found; text that simply
// ends gives only the first, and its incomplete record is not added.
INSTANTIATE_TEST_SUITE_P(
    Cases, SWCText,
    testing::Values(ParserCase{"", true, {}, ""}, ParserCase{"  # a\n#\n", true, {}, ""},
                    ParserCase{"1 1 0 0 0 1 -1 2 1 0 0 0 1 1 # end\r\n", true, {1, 2}, ""},
                    ParserCase{"0x10 010 0 0 0 1 -1\r3 3 0 0 0 1 16\n", true, {16, 3}, ""},
                    ParserCase{"1 1 0 0 0 1 -1\n2 x 0 0 0 1 1\n",
                               false,
                               {1},
                               "Error at line: 2, wrong coordinates. You need to specify type as an integer value.\n"
                               "Error at line: 2, unexpected symbol:x\n"},
                    ParserCase{"1 1 0 0",
                               false,
                               {},
                               "Error at line: 1, wrong coordinates. You need to specify coordinates as three double "
                               "values.\n"},
                    ParserCase{"abc", false, {}, "Error at line: 1, unexpected symbol:a\n"}));

TEST(SWCWriter, TurnsSecondParentsRound)
{
    SWCP::Graph graph;
    for (int64_t id = 1; id <= 4; ++id)
        graph.vertices.emplace_back(id, 3, 0.0, 0.0, 0.0, 0.1f);
    // Vertex 2 has the parents 1 and 4, but a row has room for one. It keeps 1, so 4-2 is turned
    // round to make 2 the parent of 4, and 3-4 in turn makes 4 the parent of 3. Edge 2-3 would
    // close the loop and is left out.
    graph.edges = {{1, 2}, {2, 3}, {3, 4}, {4, 2}};
    graph.meta = {" made by hand"};
    SWCP::Generator generator;
    std::string text;
    ASSERT_TRUE(generator.Write(text, graph));
    EXPECT_EQ(text, "# made by hand\n 1 3 0 0 0 0.1 -1\n 2 3 0 0 0 0.1 1\n 3 3 0 0 0 0.1 4\n 4 3 0 0 0 0.1 2\n");
    // The loop is only reported: Write still returns true, so a caller has to read the message to
    // learn that an edge was dropped.
    EXPECT_EQ(generator.GetErrorMessage(), "Loop detected!\n");

    SWCP::Parser parser;
    SWCP::Graph back;
    ASSERT_TRUE(parser.ReadSWC(text.c_str(), back));
    EXPECT_EQ(back.rootIDs, std::vector<int64_t>({1}));
    EXPECT_EQ(back.meta, graph.meta);
}
} // namespace
