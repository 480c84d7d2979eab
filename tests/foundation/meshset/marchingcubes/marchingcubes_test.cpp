/*
 * Checks the steps from a voxel mask to a finished triangle mesh: octree and block arithmetic, the
 * cube tables, extraction, assembly, normals, smoothing and simplification. Arithmetic and tables
 * are compared with fixed numbers. Whole meshes are made from synthetic masks and judged by their
 * shape instead: CountEdgeUses feeds both the closedness check and the Euler characteristic, while
 * SignedVolume is held against a voxel count or another mesh. Because the signed volume means
 * something only for a closed surface, the tests that use it check closedness too.
 */
#include "foundation/meshset/marchingcubes/cubetables.h"
#include "foundation/meshset/marchingcubes/meshassembly.h"
#include "foundation/meshset/marchingcubes/meshsimplifier.h"
#include "foundation/meshset/marchingcubes/octreeblocks.h"
#include "support/data/maskvolumes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace MarchingCubes;

namespace
{
/// For each undirected edge, how often it is used each way round.
std::map<std::pair<int64_t, int64_t>, glm::ivec2> CountEdgeUses(const MarchingCubesMesh& mesh)
{
    // Component 1 counts uses from the lower to the higher vertex number, component 0 the reverse.
    // Triangle 5, 2, 9 adds to component 0 of edge 2-5, component 1 of 2-9 and component 0 of 5-9.
    // New entries start at zero.
    std::map<std::pair<int64_t, int64_t>, glm::ivec2> uses;
    for (uint64_t t = 0; t < mesh.triangleCount; ++t)
    {
        for (int corner = 0; corner < 3; ++corner)
        {
            const int64_t a = mesh.indices[3 * t + corner], b = mesh.indices[3 * t + (corner + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}][a < b];
        }
    }
    return uses;
}

/// Every edge has one triangle on each side, and they agree on the winding.
void ExpectClosed(const MarchingCubesMesh& mesh)
{
    // A border edge gives a sum of 1, and two neighbours with opposite winding give (2, 0) or (0,
    // 2). The assertion leaves only this helper, so the calling test goes on after a failure. A
    // mesh without triangles passes.
    for (const auto& [edge, counts] : CountEdgeUses(mesh))
        ASSERT_EQ(counts, glm::ivec2(1, 1)) << "edge " << edge.first << "-" << edge.second;
}

// Vertices minus edges plus triangles, which is 2 for one sphere-like surface: an octahedron has 6
// - 12 + 8. Vertices that no triangle uses are counted and would raise the result.
int EulerCharacteristic(const MarchingCubesMesh& mesh)
{
    return int(mesh.vertexCount) - int(CountEdgeUses(mesh).size()) + int(mesh.triangleCount);
}

// Adds the signed tetrahedra between the origin and each triangle. On a closed mesh the parts
// outside the surface cancel, and the sum is positive when the triangles are wound outwards.
// Doubles keep that cancellation accurate.
double SignedVolume(const MarchingCubesMesh& mesh)
{
    double volume = 0;
    for (uint64_t t = 0; t < mesh.triangleCount; ++t)
    {
        const auto at = [&](int corner) { return glm::dvec3(mesh.vertices[mesh.indices[3 * t + corner]].position); };
        volume += glm::dot(at(0), glm::cross(at(1), at(2))) / 6;
    }
    return volume;
}

// A voxel has volume 1, so the count is also the volume that the mesh is expected to enclose
// approximately.
size_t CountInside(const Raster& mask)
{
    const glm::ivec3 size = mask.GetSize();
    size_t count = 0;
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                count += mask.Row<uint8_t>(y, z)[x] != 0;
    return count;
}

// The narrowing casts keep the low byte with its sign, so 0xFF becomes -1. x is in the lowest byte
// and the top byte is ignored.
glm::ivec3 UnpackNormal(uint32_t packed) { return {int8_t(packed), int8_t(packed >> 8), int8_t(packed >> 16)}; }
} // namespace

TEST(OctreeBlocks, ChildBoxesNeighboursAndOverlaps)
{
    const MeshBox unit{glm::vec3(0), glm::vec3(1)};
    EXPECT_EQ(OctreeChildBox(unit, 0), (MeshBox{glm::vec3(0), glm::vec3(0.5f)}));
    EXPECT_EQ(OctreeChildBox(unit, 7), (MeshBox{glm::vec3(0.5f), glm::vec3(1)}));
    EXPECT_EQ(OctreeChildBox(unit, 1), (MeshBox{{0.5f, 0, 0}, {1, 0.5f, 0.5f}}));

    // The children of node n are 8n + 1 to 8n + 8. Node 10 is the second child of node 1, so a
    // step in direction 0 leaves its parent for node 2, whose first child is 8 * 2 + 1 = 17.
    // Likewise 16, the last child of node 1, leads diagonally to 65, the first child of node 8.
    // The result is -1 at the border of the root box and for direction 7.
    for (const auto& [node, direction, neighbour] : {std::tuple{1, 0, 2},
                                                     {2, 0, -1},
                                                     {1, 5, 7},
                                                     {10, 0, 17},
                                                     {0, 0, -1},
                                                     {1, 7, -1},
                                                     {1, 6, 8},
                                                     {8, 6, -1},
                                                     {9, 6, 16},
                                                     {16, 6, 65}})
        EXPECT_EQ(OctreeNeighbour(node, direction), neighbour) << node << " towards " << direction;

    // The boxes share the face x = 0.5, and touching does not count as overlapping.
    const MeshBox left{glm::vec3(0), {0.5f, 1, 1}}, right{{0.5f, 0, 0}, glm::vec3(1)};
    EXPECT_FALSE(BoxesOverlap(left, right));
    EXPECT_TRUE(BoxesOverlap(unit, right));
    EXPECT_EQ(FirstNodeOfDepth(2), 9);
}

TEST(OctreeBlocks, RegionInBlockAndSlabs)
{
    const MeshBox block = OctreeChildBox({glm::vec3(0), glm::vec3(1)}, 7);
    // The result is relative to the block, from 0 to 1 on each axis. Here the region ends exactly
    // at the block's sides and the sides are marked as cut.
    const RegionInBlock same = RoiInBlock(block, block, 0.5f, true);
    EXPECT_EQ(same.box, (MeshBox{glm::vec3(0), glm::vec3(1)}));
    EXPECT_THAT(same.cutSides, testing::Each(true));

    const MeshBox inner = OctreeChildBox(OctreeChildBox({glm::vec3(0), glm::vec3(1)}, 0), 7);
    // The region reaches beyond the inner block on all sides, so it is clamped to the whole block
    // and no side is a cut.
    const RegionInBlock enclosing = RoiInBlock({glm::vec3(0), glm::vec3(1)}, inner, 0.25f, true);
    EXPECT_EQ(enclosing.box, (MeshBox{glm::vec3(0), glm::vec3(1)}));
    EXPECT_THAT(enclosing.cutSides, testing::Each(false));

    // The block starts at 0.5 and is 0.5 wide, so 0.6 maps to 0.1 / 0.5 = 0.2 and 0.7 maps to 0.4.
    const RegionInBlock within = RoiInBlock({glm::vec3(0.6f), glm::vec3(0.7f)}, block, 0.5f, false);
    EXPECT_NEAR(within.box.min.x, 0.2f, 1e-6f);
    EXPECT_NEAR(within.box.max.z, 0.4f, 1e-6f);
    EXPECT_THAT(within.cutSides, testing::Each(false));

    const glm::ivec3 size(4, 5, 6);
    // A slab is one voxel thick along the axes of its direction and starts just past the block
    // there; along the others it has the block's full extent. Two axes leave a row of voxels,
    // three a single one.
    EXPECT_EQ(NeighbourSlab(size, PlusX).size, glm::ivec3(1, 5, 6));
    EXPECT_EQ(NeighbourSlab(size, PlusX).position, glm::ivec3(4, 0, 0));
    EXPECT_EQ(NeighbourSlab(size, PlusYZ).size, glm::ivec3(4, 1, 1));
    EXPECT_EQ(NeighbourSlab(size, PlusYZ).position, glm::ivec3(0, 5, 6));
    EXPECT_EQ(NeighbourSlab(size, PlusXYZ).size, glm::ivec3(1));
    EXPECT_EQ(NeighbourSlab(size, 9).position, size);
}

TEST(MarchingCubes, TrianglesCrossExactlyTheEdgesOfTheirCube)
{
    // 0x109 has bits 0, 3 and 8 set, the three edges that meet at the cube's first corner.
    EXPECT_EQ(CrossedEdges(1), 0x109u);
    for (int cube = 0; cube < 256; ++cube)
    {
        uint32_t used = 0;
        const auto row = TriangleRow(cube);
        // A negative entry ends the row, so the loop has no other bound.
        for (size_t i = 0; row[i] >= 0; ++i)
            used |= 1u << row[i];
        EXPECT_EQ(used, CrossedEdges(cube)) << "cube " << cube;
        // Complementing the cube index swaps inside and outside, which leaves the set of edges
        // with differing ends unchanged.
        EXPECT_EQ(CrossedEdges(cube), CrossedEdges(255 - cube));
    }
}

TEST(MarchingCubes, EdgeIdentifiersAndMidpoints)
{
    const glm::uvec3 cell(2, 3, 4);
    // An identifier is three times the number of the voxel where the edge starts, plus the axis.
    // Edge 0 starts at the cell's own voxel and runs along y: 3 * 832 + 1 = 2497. Edge 10 starts
    // one voxel further in x and y and runs along z. Counting from the starting voxel gives
    // neighbouring cells the same identifier for a shared edge, which lets their vertices be
    // merged.
    EXPECT_EQ(EdgeId(cell, 0, 10, 20), 3 * ((4 * 20 + 3) * 10 + 2) + 1);
    EXPECT_EQ(EdgeId(cell, 10, 10, 20), 3 * ((4 * 20 + 4) * 10 + 3) + 2);
    EXPECT_EQ(EdgeId(cell, 12, 10, 20), -1);

    const auto position = [&](int edge) {
        const EdgeVertex vertex = EdgeMidpoint(cell, edge);
        return glm::vec3(vertex.x, vertex.y, vertex.z);
    };
    // Voxel centres lie at half-integers, so edge 0 runs from (2.5, 3.5, 4.5) to (2.5, 4.5, 4.5)
    // and its middle has y = 4.
    EXPECT_EQ(position(0), glm::vec3(2.5f, 4, 4.5f));
    EXPECT_EQ(position(3), glm::vec3(3, 3.5f, 4.5f));
    EXPECT_EQ(position(8), glm::vec3(2.5f, 3.5f, 5));
    EXPECT_EQ(position(10), glm::vec3(3.5f, 4.5f, 5));
}

// Each of the six neighbours contributes a vertex halfway to its centre, and each of the eight
// cells around the voxel contributes one triangle.
TEST(MarchingCubes, OneVoxelIsAClosedOctahedron)
{
    const Raster mask = MaskVolumes::Make(glm::ivec3(4), [](glm::ivec3 v) { return v == glm::ivec3(1, 2, 1); });
    const auto mesh = MaskVolumes::Mesh(mask, 1);
    EXPECT_EQ(mesh->triangleCount, 8u);
    EXPECT_EQ(mesh->vertexCount, 6u);
    ExpectClosed(*mesh);
    for (const MarchingCubesVertex& vertex : mesh->vertices)
        EXPECT_FLOAT_EQ(glm::distance(vertex.position, glm::vec3(1.5f, 2.5f, 1.5f)), 0.5f);
    EXPECT_GT(SignedVolume(*mesh), 0);
}

// Random masks take every cube index in every neighbourhood.
TEST(MarchingCubes, BlocksMeetWithoutCracks)
{
    std::mt19937 random(7);
    // The outermost voxel layer stays empty, otherwise the surface would end open at the border of
    // the volume.
    const Raster noise = MaskVolumes::Make(glm::ivec3(16), [&](glm::ivec3 v) {
        return glm::all(glm::greaterThan(v, glm::ivec3(0))) && glm::all(glm::lessThan(v, glm::ivec3(15))) &&
               random() % 2;
    });
    const auto whole = MaskVolumes::Mesh(noise, 1);
    // The same mask in 4 blocks along each axis instead of one. Equal vertex counts show that
    // vertices on block borders are merged, not doubled.
    const auto blocks = MaskVolumes::Mesh(noise, 4);
    ExpectClosed(*whole);
    EXPECT_EQ(blocks->vertexCount, whole->vertexCount);
    EXPECT_EQ(blocks->triangleCount, whole->triangleCount);
    ExpectClosed(*blocks);
    EXPECT_NEAR(SignedVolume(*blocks), SignedVolume(*whole), 1e-6);
    // Comparing by number also requires that the order of the vertices does not depend on the
    // division into blocks.
    for (size_t v = 0; v < whole->vertexCount; ++v)
        ASSERT_EQ(blocks->vertices[v].position, whole->vertices[v].position);
}

// Two isolated voxels hold 1 and 5, and each yields 8 triangles when matched. By bit, label n
// stands for bit n - 1: label 3 tests bit 2, which only the value 5 has. Label 20 would need bit
// 19, which a 16-bit voxel lacks, and must give nothing. Counts are stored at the label minus one.
TEST(MarchingCubes, LabelsAreMatchedByValueOrByBit)
{
    Raster labels = Raster::ConstructEmpty(Raster::R16, glm::ivec3(6));
    labels.Row<uint16_t>(1, 1)[1] = 1;
    labels.Row<uint16_t>(3, 3)[3] = 4 | 1;
    MarchingCubesResults results;
    results.Reset(true);
    const std::vector<uint16_t> wanted{1, 3, 5, 20};
    ExtractLabelBlock(labels, {glm::ivec3(0), glm::ivec3(5)}, wanted, glm::ivec3(0), glm::ivec3(6), results, true);
    EXPECT_EQ(AssembleMesh(results, false, 1)->triangleCount, 16u); // Bit 0 is in both voxels.
    EXPECT_EQ(AssembleMesh(results, false, 3)->triangleCount, 8u);
    EXPECT_EQ(results.blockCounts[4], 0);
    EXPECT_EQ(results.blockCounts[19], 0);

    results.Reset(true);
    // By value the voxels no longer overlap: labels 1 and 5 get one each, and label 3, which bit 2
    // matched above, gets none. Label 2 was not asked for, and assembling it gives an empty mesh.
    ExtractLabelBlock(labels, {glm::ivec3(0), glm::ivec3(5)}, wanted, glm::ivec3(0), glm::ivec3(6), results, false);
    EXPECT_EQ(AssembleMesh(results, false, 1)->triangleCount, 8u);
    EXPECT_EQ(AssembleMesh(results, false, 5)->triangleCount, 8u);
    EXPECT_EQ(results.blockCounts[2], 0);
    EXPECT_EQ(AssembleMesh(results, false, 2)->vertexCount, 0u);
}

TEST(MarchingCubes, BallIsAClosedSphereOfItsVolume)
{
    const Raster ball = MaskVolumes::Ball(glm::ivec3(32), glm::vec3(16), 11);
    const auto mesh = MaskVolumes::Mesh(ball, 2);
    ExpectClosed(*mesh);
    EXPECT_EQ(EulerCharacteristic(*mesh), 2);
    // The surface passes through edge midpoints and cuts voxel corners, so the volume agrees with
    // the voxel count only approximately.
    EXPECT_NEAR(SignedVolume(*mesh), double(CountInside(ball)), 0.03 * double(CountInside(ball)));

    mesh->ComputeNormals();
    // The packed normals are not unit vectors, but the sign is enough: they must point away from
    // the ball's centre.
    for (const MarchingCubesVertex& vertex : mesh->vertices)
        EXPECT_GT(glm::dot(glm::vec3(UnpackNormal(vertex.normal)), vertex.position - glm::vec3(16)), 0);
}

TEST(MarchingCubes, SimplifiedBallStaysClosed)
{
    const Raster ball = MaskVolumes::Ball(glm::ivec3(32), glm::vec3(16), 11);
    const auto full = MaskVolumes::Mesh(ball, 2);
    const auto simplified = MaskVolumes::Mesh(ball, 2, true);
    // The two bounds belong together: at least two thirds of the triangles must go, yet a mesh
    // collapsed to almost nothing must not pass.
    EXPECT_LE(simplified->triangleCount, full->triangleCount / 3);
    EXPECT_GT(simplified->triangleCount, 100u);
    ExpectClosed(*simplified);
    EXPECT_EQ(EulerCharacteristic(*simplified), 2);
    EXPECT_NEAR(SignedVolume(*simplified), SignedVolume(*full), 0.03 * SignedVolume(*full));
}

TEST(MarchingCubes, SmallComponentsAreDropped)
{
    // A ball, a single voxel and a small cube, apart.
    const Raster mask = MaskVolumes::Make(glm::ivec3(32), [](glm::ivec3 v) {
        const bool isInCube = glm::all(glm::greaterThanEqual(v, glm::ivec3(22, 4, 4))) &&
                              glm::all(glm::lessThan(v, glm::ivec3(25, 7, 7)));
        return glm::distance(glm::vec3(v) + 0.5f, glm::vec3(10)) < 6 || v == glm::ivec3(25) || isInCube;
    });
    const auto mesh = MaskVolumes::Mesh(mask, 2, false, true);
    // Of the three bodies only the ball survives. The single voxel and the cube of 3 voxels a side
    // fall below the minimum size.
    ASSERT_EQ(mesh->componentCount, 1u);
    EXPECT_GE(mesh->componentVertexCounts[0], k_minComponentSize);

    mesh->ComputeNormals();
    const auto parts = SplitIntoComponents(*mesh);
    ASSERT_EQ(parts.size(), 1u);
    const MarchingCubesMesh& ball = *parts[0];
    EXPECT_EQ(ball.vertexCount, mesh->componentVertexCounts[0]);
    EXPECT_EQ(ball.triangleCount, mesh->componentTriangleCounts[0]);
    // A part has its own vertex numbers, given in the order of first use, so its first triangle is
    // 0, 1, 2.
    EXPECT_EQ(std::vector<int64_t>(ball.indices.begin(), ball.indices.begin() + 3), (std::vector<int64_t>{0, 1, 2}));
    ExpectClosed(ball);
    // The outermost voxel centres are at x = 4.5 and 15.5, and the surface lies half a voxel
    // beyond them, at 4 and 16. A difference of exactly 0.5 still passes.
    EXPECT_NEAR(ball.bbMin.x, 4.5f, 0.5f);
    EXPECT_NEAR(ball.bbMax.x, 15.5f, 0.5f);
}

TEST(MarchingCubes, SmoothingNormalsAndTransform)
{
    MarchingCubesMesh mesh;
    mesh.vertexCount = 3;
    mesh.vertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    mesh.triangleCount = 1;
    mesh.indices = {0, 1, 2};
    mesh.ComputeNormals();
    // The triangle faces +z, and full length is 127 in the third byte.
    for (const MarchingCubesVertex& vertex : mesh.vertices)
        EXPECT_EQ(vertex.normal, 127u << 16);

    // Without the flag the box keeps its huge starting value; the second call, with the flag,
    // computes it from the moved vertices.
    mesh.Transform(glm::mat4(1), false);
    EXPECT_EQ(mesh.bbMin, glm::vec3(1e12f));
    mesh.Transform(glm::translate(glm::mat4(1), glm::vec3(0, 0, 2)), true);
    EXPECT_EQ(mesh.bbMin, glm::vec3(0, 0, 2));
    EXPECT_EQ(mesh.bbMax, glm::vec3(1, 1, 2));

    // One pass moves each vertex to the mean of itself and its neighbours, here all three corners,
    // so they meet at the centroid. The means must come from the old positions: updating in place
    // would put the second vertex at x = (1/3 + 1 + 0) / 3 = 4/9.
    SmoothMesh(mesh, 1);
    for (const MarchingCubesVertex& vertex : mesh.vertices)
        EXPECT_EQ(vertex.position, glm::vec3(1 / 3.0f, 1 / 3.0f, 2));

    // Two coinciding triangles with opposite winding have normals that sum to zero. Such a vertex
    // must get a packed zero and not the result of a division by zero length.
    MarchingCubesMesh opposite;
    opposite.vertexCount = 4;
    opposite.vertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}};
    opposite.triangleCount = 2;
    opposite.indices = {0, 1, 2, 0, 2, 1};
    opposite.ComputeNormals();
    EXPECT_EQ(opposite.vertices[0].normal, 0u);
}

TEST(MeshSimplifier, CollapsePointsOfFlatAndBorderEdges)
{
    // A square of side 2 in the plane z = 0, split along the diagonal 0-2. Its outer edges belong
    // to one triangle each, so vertex 0 is marked as a border vertex once the topology has been
    // refreshed.
    MeshSimplifier simplifier;
    simplifier.vertices.resize(4);
    simplifier.vertices[1].p = {2, 0, 0};
    simplifier.vertices[2].p = {2, 2, 0};
    simplifier.vertices[3].p = {0, 2, 0};
    simplifier.triangles.resize(2);
    simplifier.triangles[0].v = {0, 1, 2};
    simplifier.triangles[1].v = {0, 2, 3};
    simplifier.RefreshTopology(0);
    EXPECT_EQ(simplifier.vertices[0].border, 1);

    // The plane's quadric is singular, and every point of it costs nothing: the midpoint wins the tie.
    glm::vec3 point;
    EXPECT_EQ(simplifier.EdgeCollapseCost(0, 1, point), 0);
    EXPECT_EQ(point, glm::vec3(1, 0, 0));

    // With a target above the count only unused vertices go.
    simplifier.vertices.push_back({.p = glm::vec3(5)});
    simplifier.Simplify(2, 7);
    EXPECT_EQ(simplifier.triangles.size(), 2u);
    EXPECT_EQ(simplifier.vertices.size(), 4u);
}
