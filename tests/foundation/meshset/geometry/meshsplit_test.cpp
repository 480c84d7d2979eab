/*
 * Cuts small hand-made meshes by a plane, merges pairs of meshes and picks free result names,
 * comparing the outcome with numbers worked out by hand. The cutting cases build their input with
 * MakeColored, whose vertices carry traceable words, and read it back through GetVertex, Normal or
 * the index getters. A last case has no expected numbers: it cuts random closed surfaces and
 * checks properties that must hold for such input, namely that area is conserved and that both
 * halves are open along the same edges. That case needs its random draws in a fixed order to stay
 * repeatable.
 */
#include "foundation/meshset/geometry/meshsplit.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace MeshSplit;

namespace
{
constexpr Side P = Side::Positive, N = Side::Negative;

// Mirrors one vertex of seven 32-bit slots: 3 for the position, 1 for each word, 2 for uv. It is
// copied to and from the float array with memcpy, so it must stay 28 bytes without padding; a new
// field needs a new stride in MakeColored and GetVertex.
struct ColoredVertex
{
    glm::vec3 position;
    uint32_t normalWord;
    uint32_t colorWord;
    glm::vec2 uv;
};

/// Stride 7: each vertex's packed words are distinct, so a copied word can be traced to its corner.
MeshGeometry MakeColored(const std::vector<glm::vec3>& positions, std::vector<uint32_t> indices)
{
    MeshGeometry mesh;
    mesh.stride = 7;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        // The uv is a linear function of the position, (x, 10y), so interpolating it along an edge
        // must give the same function of the cut point. Vertex 2, for example, gets the words
        // 0x7F000002 and 0xFF102032.
        const ColoredVertex vertex{positions[i], 0x7F000000u + uint32_t(i), 0xFF102030u + uint32_t(i),
                                   glm::vec2(positions[i].x, 10 * positions[i].y)};
        const size_t first = mesh.vertices.size();
        mesh.vertices.resize(first + 7);
        std::memcpy(&mesh.vertices[first], &vertex, sizeof vertex);
    }
    mesh.SetIndices(std::move(indices));
    mesh.FitBox();
    return mesh;
}

ColoredVertex GetVertex(const MeshGeometry& mesh, uint32_t i)
{
    ColoredVertex vertex;
    std::memcpy(&vertex, &mesh.vertices[size_t(i) * 7], sizeof vertex);
    return vertex;
}

// Takes a triangle number, not an index offset. The result is not normalized: its length is twice
// the area, and swapping two corners flips its sign, which is what makes it a winding check.
glm::vec3 Normal(const MeshGeometry& mesh, int triangle)
{
    const glm::vec3 a = mesh.GetPosition(mesh.GetIndex(3 * triangle));
    const glm::vec3 b = mesh.GetPosition(mesh.GetIndex(3 * triangle + 1));
    const glm::vec3 c = mesh.GetPosition(mesh.GetIndex(3 * triangle + 2));
    return glm::cross(b - a, c - a);
}

// Two triangles of the z = 0 plane sharing the edge 1-2, wound towards +z, and the plane x = 0.5.
//   2 --- 3
//   | \   |
//   0 --- 1
const std::vector<glm::vec3> k_square{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
// The normal has length 2 on purpose of the test data: sides and cut points must not depend on a
// unit normal. The positive side is x > 0.5.
const Plane k_halfway{{0.5f, 0, 0}, {2, 0, 0}};
} // namespace

// Covers the six mixed combinations of sides. The expected orders are all rotations of 0, 1, 2,
// since a swap would reverse the winding. With {P, N, N} corner 0 is alone, so the triangle
// becomes 1, 2, 0 and the returned side is that of the pair now in front, N.
TEST(MeshSplit, OrderingATriangleTurnsItsLoneCornerLastAndKeepsTheWinding)
{
    const struct
    {
        std::array<Side, 3> sides;
        std::array<uint32_t, 3> ordered;
        Side pairSide;
    } cases[] = {
        {{P, P, N}, {0, 1, 2}, P}, {{P, N, N}, {1, 2, 0}, N}, {{P, N, P}, {2, 0, 1}, P},
        {{N, N, P}, {0, 1, 2}, N}, {{N, P, N}, {2, 0, 1}, N}, {{N, P, P}, {1, 2, 0}, P},
    };
    for (const auto& c : cases)
    {
        std::array<uint32_t, 3> triangle{0, 1, 2};
        EXPECT_EQ(OrderTriangleByPlane(c.sides, triangle), c.pairSide);
        EXPECT_EQ(triangle, c.ordered);
    }
}

// Triangle 0-1-2 has corner 1 alone on the positive side, and triangle 2-1-3 has corner 2 alone on
// the negative side. A cut triangle leaves one triangle on the lone side and a quad of two on the
// other, so each half gets 1 + 2 = 3 triangles. Both triangles cross edge 1-2 at (0.5, 0.5, 0);
// making that vertex once per half gives 5 vertices instead of 6.
TEST(MeshSplit, NeighboursShareOneCutVertexPerSideAndKeepTheirWinding)
{
    const MeshGeometry source = MakeColored(k_square, {0, 1, 2, 2, 1, 3});
    const Halves halves = SplitMeshByPlane(source, k_halfway);

    // Each side has its two source corners and the three vertices where x = 0.5 crosses edges 0-1, 1-2 and 2-3.
    for (const MeshGeometry* half : {&halves.positive, &halves.negative})
    {
        EXPECT_EQ(half->GetVertexCount(), 5);
        EXPECT_EQ(half->GetIndexCount(), 9);
        EXPECT_FALSE(half->indices16.empty());
        // A strict comparison also rejects triangles collapsed to zero area, whose normal has z =
        // 0.
        for (int t = 0; t < 3; ++t)
            EXPECT_GT(Normal(*half, t).z, 0) << "triangle " << t;
        std::set<uint32_t> used;
        for (int i = 0; i < half->GetIndexCount(); ++i)
            used.insert(half->GetIndex(i));
        EXPECT_EQ(used.size(), 5u) << "a cut vertex was made twice or left unused";
    }
    EXPECT_EQ(halves.positive.box, (MeshBox{{0.5f, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(halves.negative.box, (MeshBox{{0, 0, 0}, {0.5f, 1, 0}}));
}

// The corners have uv (0, 0), (0, 10) and (1, 5). A quarter of the way along edge 0-2 lies (0.25,
// 1.25), and along edge 1-2 the v coordinate is 10 - 5/4 = 8.75. The packed words cannot be
// blended as numbers, so they are taken whole from the corner on the pair's side: corner 0 for the
// first crossing, corner 1 for the second.
TEST(MeshSplit, ACutVertexCopiesThePackedWordsAndInterpolatesTheTextureCoordinates)
{
    // One triangle with its corner 2 alone on the positive side; corners 0 and 1 carry the copied words.
    const MeshGeometry source = MakeColored({{0, 0, 0}, {0, 1, 0}, {1, 0.5f, 0}}, {0, 1, 2});
    const Halves halves = SplitMeshByPlane(source, {{0.25f, 0, 0}, {1, 0, 0}});
    // Two source corners plus two crossings on one side, the lone corner plus the same two
    // crossings on the other. These are assertions because GetVertex below reads vertex 3 without
    // a range check.
    ASSERT_EQ(halves.negative.GetVertexCount(), 4);
    ASSERT_EQ(halves.positive.GetVertexCount(), 3);

    // Vertex 2 and 3 of the negative side are the crossings of edges 0-2 and 1-2, a quarter of the way along.
    const ColoredVertex onFirst = GetVertex(halves.negative, 2), onSecond = GetVertex(halves.negative, 3);
    EXPECT_EQ(onFirst.position, glm::vec3(0.25f, 0.125f, 0));
    EXPECT_EQ(onFirst.normalWord, 0x7F000000u);
    EXPECT_EQ(onFirst.colorWord, 0xFF102030u);
    EXPECT_FLOAT_EQ(onFirst.uv.x, 0.25f);
    EXPECT_FLOAT_EQ(onFirst.uv.y, 1.25f);
    EXPECT_EQ(onSecond.colorWord, 0xFF102031u);
    EXPECT_FLOAT_EQ(onSecond.uv.y, 8.75f);
    // The positive half holds its single source corner at 0, so its first crossing is vertex 1.
    // All 28 bytes must match those on the other side, otherwise the halves would show a seam.
    const ColoredVertex onPositive = GetVertex(halves.positive, 1);
    EXPECT_EQ(std::memcmp(&onPositive, &onFirst, sizeof onFirst), 0) << "the sides differ";
}

// Only a signed distance above zero counts as positive. Vertex 0 has distance 0, vertex 1 has NaN,
// which fails any ordered comparison, and vertex 2 has about 0.2 with the normal of length 2. The
// index list is empty, so vertices are shared out even when no triangle uses them.
TEST(MeshSplit, AVertexOnThePlaneAndOneWithoutAPositionGoToTheNegativeSide)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const MeshGeometry source = MakeColored({{0.5f, 0, 0}, {nan, 0, 0}, {0.6f, 0, 0}}, {});
    const Halves halves = SplitMeshByPlane(source, k_halfway);
    EXPECT_EQ(halves.negative.GetVertexCount(), 2);
    EXPECT_EQ(halves.positive.GetVertexCount(), 1);
}

TEST(MeshSplit, APlaneThatMissesLeavesOneSideEmpty)
{
    const MeshGeometry source = MakeColored(k_square, {0, 1, 2, 2, 1, 3});
    const Halves halves = SplitMeshByPlane(source, {{5, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(halves.positive.GetIndexCount(), 0);
    EXPECT_EQ(halves.negative.GetIndices(), source.GetIndices());
    // This compares floats, not bytes. It works since the packed words, read as floats, are
    // finite; a word with a NaN pattern would differ from itself.
    EXPECT_EQ(halves.negative.vertices, source.vertices);
}

TEST(MeshSplit, EachHalfTakesTheIndexWidthOfItsOwnVertexCount)
{
    // A strip along x of two vertices a column, cut between two columns, where the plane crosses three edges.
    struct Case
    {
        uint32_t vertexCount;
        float cutAt;
        int negativeCount, positiveCount;
    };
    // In the first case columns 0 to 29,999 lie before the cut: 60,000 vertices plus 3 crossings,
    // leaving 10,000 + 3 behind it. The second case puts the halves on both sides of the limit:
    // 32,766 columns give 65,532 + 3 = 65,535, and the remaining 65,533 + 3 = 65,536.
    for (const Case& test : {Case{70'000, 29'999.5f, 60'003, 10'003}, Case{131'065, 32'765.5f, 65'535, 65'536}})
    {
        SCOPED_TRACE(testing::Message() << test.vertexCount << " vertices cut at " << test.cutAt);
        std::vector<glm::vec3> positions;
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i < test.vertexCount; ++i)
        {
            positions.emplace_back(float(i / 2), float(i % 2), 0);
            if (i >= 2)
                indices.insert(indices.end(), {i - 2, i - 1, i});
        }
        const MeshGeometry source = MakeColored(positions, indices);
        // The source has long indices, so a half with short ones shows that the width is chosen
        // anew and not inherited.
        ASSERT_TRUE(source.indices16.empty());
        const Halves halves = SplitMeshByPlane(source, {{test.cutAt, 0, 0}, {1, 0, 0}});
        for (const auto& [half, count] :
             {std::pair(&halves.negative, test.negativeCount), std::pair(&halves.positive, test.positiveCount)})
        {
            EXPECT_EQ(half->GetVertexCount(), count);
            // 65,535 vertices still fit, with 65,534 as the highest index; one vertex more moves
            // the half to 32 bits.
            const bool fitsShort = count <= 0xFFFF;
            EXPECT_EQ(half->indices16.empty(), !fitsShort);
            EXPECT_EQ(half->indices32.empty(), fitsShort);
            EXPECT_EQ(half->GetIndexCount(), 3 * (count - 2)) << "a strip of n vertices has n - 2 triangles";
        }
    }
}

// The operands have different strides, so the merge reduces both to four floats: position and
// normal word survive, colour and uv are dropped. Hence 16 bytes are compared per vertex, taken
// from every seventh float of the first mesh. The second mesh follows at float 16, and its indices
// 0, 1, 2 grow by the first mesh's 4 vertices to 4, 5, 6.
TEST(MeshSplit, MergingConcatenatesPlainVerticesAndOffsetsTheSecondsIndices)
{
    const MeshGeometry first = MakeColored(k_square, {0, 1, 2, 2, 1, 3});
    const MeshGeometry second = MeshGeometry::FromAttributes({{{5, 5, 5}, {6, 5, 5}, {5, 7, 5}}, {0, 1, 2}});

    const MeshGeometry merged = MergeMeshes(first, second);
    EXPECT_EQ(merged.stride, 4);
    ASSERT_EQ(merged.GetVertexCount(), 7);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&merged.vertices[4 * i], &first.vertices[7 * i], 16), 0) << "vertex " << i;
    EXPECT_EQ(std::memcmp(&merged.vertices[16], second.vertices.data(), 48), 0);
    EXPECT_EQ(merged.GetIndices(), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}));
    EXPECT_FALSE(merged.indices16.empty());
    EXPECT_EQ(merged.box, (MeshBox{{0, 0, 0}, {6, 7, 5}}));
}

// Short indices need both operands short and at most 65,535 vertices in total: 30,000 + 35,535
// just fits, one more does not. A long operand keeps the result long even for 20 vertices.
TEST(MeshSplit, MergingTakesLongIndicesWhenEitherOperandHasThemOrTheVerticesNeedThem)
{
    const auto make = [](int vertexCount, bool isLong) {
        MeshGeometry mesh;
        mesh.vertices.assign(size_t(vertexCount) * 4, 0);
        if (isLong)
            mesh.indices32 = {0, 1, uint32_t(vertexCount - 1)};
        else
            mesh.indices16 = {0, 1, uint16_t(vertexCount - 1)};
        mesh.box = {glm::vec3(0), glm::vec3(1)};
        return mesh;
    };
    const struct
    {
        int firstCount;
        bool firstLong;
        int secondCount;
        bool secondLong;
        bool mergedLong;
    } cases[] = {
        {40'000, false, 40'000, false, true}, {30'000, false, 35'535, false, false},
        {30'000, false, 35'536, false, true}, {10, true, 10, false, true},
        {10, true, 10, true, true},
    };
    for (const auto& c : cases)
    {
        const MeshGeometry merged = MergeMeshes(make(c.firstCount, c.firstLong), make(c.secondCount, c.secondLong));
        EXPECT_EQ(merged.indices16.empty(), c.mergedLong) << c.firstCount << " + " << c.secondCount;
        // Index 5 is the second mesh's last one, which refers to its last vertex. After the offset
        // it must be the last vertex of the merged mesh, a value that would wrap if it were stored
        // too narrowly.
        EXPECT_EQ(merged.GetIndex(5), uint32_t(c.firstCount + c.secondCount - 1));
    }
}

// The suffix goes before the last extension, and numbering starts at 2 when the plain name is
// taken: a_p.obj and a_p_2.obj exist, so a_p_3.obj is chosen. A dot in a directory name or at the
// start of the file name does not begin an extension, and of x.tar.gz only .gz counts as one.
TEST(MeshSplit, AResultNameSkipsThoseThatAreTaken)
{
    const std::set<std::string> taken{"a_p.obj", "a_p_2.obj", "b_m", "dir.v2/c_n"};
    const auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    const struct
    {
        const char* source;
        const char* suffix;
        const char* result;
    } cases[] = {
        {"a.obj", k_positiveSuffix, "a_p_3.obj"}, {"a.obj", k_negativeSuffix, "a_n.obj"},
        {"b", k_mergedSuffix, "b_m_2"},           {"dir.v2/c", k_negativeSuffix, "dir.v2/c_n_2"},
        {".obj", k_positiveSuffix, ".obj_p"},     {"x.tar.gz", k_mergedSuffix, "x.tar_m.gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseResultName(c.source, c.suffix, isTaken), c.result) << c.source;
}

namespace
{
/// An octahedron divided `levels` times, its vertices pushed out to a bumpy sphere: closed, each edge in two triangles.
MeshAttributes RandomClosedMesh(std::mt19937& random, int levels)
{
    MeshAttributes mesh;
    mesh.positions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    mesh.indices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    for (int level = 0; level < levels; ++level)
    {
        // Keyed by the unordered edge, so the two triangles at an edge get the same middle vertex.
        // With one vertex per triangle the surface would fall apart into unconnected pieces.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        const auto middle = [&](uint32_t a, uint32_t b) {
            // The new vertex's number is the size before the append, so the position must be
            // pushed before the next call.
            const auto [found, isNew] = middles.try_emplace(std::minmax(a, b), uint32_t(mesh.positions.size()));
            if (isNew)
                mesh.positions.push_back(glm::normalize(mesh.positions[a] + mesh.positions[b]));
            return found->second;
        };
        std::vector<uint32_t> finer;
        for (size_t i = 0; i < mesh.indices.size(); i += 3)
        {
            const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
            const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three corner triangles and the central one, all wound like their parent. The count
            // grows fourfold per level: 8 becomes 32, 128, then 512.
            finer.insert(finer.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
        }
        mesh.indices = std::move(finer);
    }
    std::uniform_real_distribution<float> bump(0.8f, 1.2f);
    // Each shared vertex is scaled once, along its own direction, so the connectivity and
    // therefore the closedness are unchanged.
    for (glm::vec3& position : mesh.positions)
        position *= bump(random);
    return mesh;
}

double Area(const MeshGeometry& mesh)
{
    double area = 0;
    for (int i = 0; i + 2 < mesh.GetIndexCount(); i += 3)
    {
        const glm::dvec3 a = mesh.GetPosition(mesh.GetIndex(i)), b = mesh.GetPosition(mesh.GetIndex(i + 1)),
                         c = mesh.GetPosition(mesh.GetIndex(i + 2));
        area += glm::length(glm::cross(b - a, c - a)) / 2;
    }
    return area;
}

/// The edges of the half that only one of its triangles has, as ordered pairs of positions.
std::multiset<std::array<float, 6>> OpenEdges(const MeshGeometry& half,
                                              std::map<std::pair<uint32_t, uint32_t>, int>& uses)
{
    // The map is an output too: it is emptied and refilled here, so the caller can examine the
    // counts of this half afterwards. Edges are counted by vertex index, which makes a duplicated
    // vertex show up as extra open edges.
    uses.clear();
    for (int i = 0; i + 2 < half.GetIndexCount(); i += 3)
        for (int k = 0; k < 3; ++k)
            ++uses[std::minmax(half.GetIndex(i + k), half.GetIndex(i + (k + 1) % 3))];
    std::multiset<std::array<float, 6>> open;
    for (const auto& [edge, count] : uses)
    {
        if (count != 1)
            continue;
        glm::vec3 p = half.GetPosition(edge.first), q = half.GetPosition(edge.second);
        // The halves number their vertices differently, so edges are compared by position, with
        // the smaller end first. This matches only if both halves hold exactly equal coordinates
        // for a crossing.
        if (std::tie(q.x, q.y, q.z) < std::tie(p.x, p.y, p.z))
            std::swap(p, q);
        open.insert({p.x, p.y, p.z, q.x, q.y, q.z});
    }
    return open;
}
} // namespace

TEST(MeshSplit, RandomClosedMeshesCutByRandomPlanesCloseAlongTheCutInBothIndexWidths)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<float> offset(-0.6f, 0.6f), direction(-1, 1);
    for (int mesh = 0; mesh < 6; ++mesh)
    {
        const MeshGeometry short16 = MeshGeometry::FromAttributes(RandomClosedMesh(random, 1 + mesh % 3));
        ASSERT_FALSE(short16.indices16.empty());
        MeshGeometry long32 = short16;
        long32.indices32.assign(short16.indices16.begin(), short16.indices16.end());
        long32.indices16.clear();
        const double size = glm::length(short16.box.max - short16.box.min), total = Area(short16);
        for (int cut = 0; cut < 20; ++cut)
        {
            SCOPED_TRACE(testing::Message() << "mesh " << mesh << ", plane " << cut);
            // Braced initializers are evaluated from left to right, so the six draws have a
            // defined order and the seed leads to the same planes on each run of a given library.
            const Plane plane{{offset(random), offset(random), offset(random)},
                              {direction(random), direction(random), direction(random)}};
            const Halves halves = SplitMeshByPlane(short16, plane), wide = SplitMeshByPlane(long32, plane);
            for (const auto& [narrowHalf, wideHalf] :
                 {std::pair(&halves.positive, &wide.positive), std::pair(&halves.negative, &wide.negative)})
            {
                EXPECT_EQ(narrowHalf->vertices, wideHalf->vertices) << "the index width changes nothing";
                EXPECT_EQ(narrowHalf->GetIndices(), wideHalf->GetIndices());
            }
            // A ratio of 1 means that no piece of the surface was lost or covered twice.
            EXPECT_NEAR((Area(halves.positive) + Area(halves.negative)) / total, 1, 1e-5);

            std::map<std::pair<uint32_t, uint32_t>, int> uses;
            // The counts must be checked before the next OpenEdges call overwrites them. An edge
            // used three times would not appear among the open ones, which is why it is looked for
            // separately.
            const auto positiveOpen = OpenEdges(halves.positive, uses);
            for (const auto& [edge, count] : uses)
                EXPECT_LE(count, 2);
            const auto negativeOpen = OpenEdges(halves.negative, uses);
            for (const auto& [edge, count] : uses)
                EXPECT_LE(count, 2);
            EXPECT_EQ(positiveOpen, negativeOpen) << "each cut edge once on each side, and nothing else open";
            // The plane's normal has arbitrary length; only with a unit normal is the dot product
            // a distance that can be held against the mesh size.
            const glm::vec3 unit = glm::normalize(plane.normal);
            for (const auto& edge : positiveOpen)
                for (const glm::vec3 corner :
                     {glm::vec3(edge[0], edge[1], edge[2]), glm::vec3(edge[3], edge[4], edge[5])})
                    EXPECT_LT(std::abs(glm::dot(corner - plane.point, unit)), 1e-6 * size);
        }
    }
}
