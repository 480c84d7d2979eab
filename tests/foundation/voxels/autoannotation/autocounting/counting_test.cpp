/*
 * Checks the parts of the automatic count separately, on small inputs whose answers are known or
 * worked out another way. Tiles are planned from a region and placed in the tree of blocks; climbs
 * then move from grid points to bright voxels, and the filter merges end points that overlap
 * enough. The CPU climb is held against a plain version written here, and the k-d tree against an
 * external command that reads the points and the neighbours found from two files.
 */
#include "foundation/voxels/autoannotation/autocounting/climber.h"
#include "foundation/voxels/autoannotation/autocounting/countingtiles.h"
#include "foundation/voxels/autoannotation/autocounting/kdtree.h"
#include "foundation/voxels/raster.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace AutoCounting;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

namespace
{
std::vector<std::pair<int, int>> XRanges(const std::vector<VoxelRange>& tiles)
{
    std::vector<std::pair<int, int>> ranges;
    for (const VoxelRange& tile : tiles)
        ranges.emplace_back(tile.begin.x, tile.end.x);
    return ranges;
}

/// A raster of zeros with a ball of the value 200 falling to 130 at its rim, and a brighter centre voxel.
Raster Ball(const glm::ivec3& size, const glm::ivec3& centre, float radius)
{
    Raster raster = Raster::ConstructEmpty(Raster::R8, size);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                const float d = glm::distance(glm::vec3(x, y, z), glm::vec3(centre));
                // Falls linearly from 200 to 130, as in 186 at distance 1 of radius 5. Even the
                // rim stays above 127, the value an end point must exceed.
                if (d <= radius)
                    raster.GetScanLinePtr(y, z)[x] = uint8_t(200 - 70 * d / radius);
            }
    return raster;
}

/// The distance at which two kernel spheres overlap by `weight`.
float DistanceOfOverlap(float weight, float r)
{
    // The volume shared by two spheres of radius r at distance d, divided by the volume they fill
    // together. It falls from 1 at d = 0 to 0 at d = 2r.
    auto overlap = [r](float d) {
        const float shared = 0.2617994f * (4 * r + d) * (2 * r - d) * (2 * r - d);
        return shared / (2 * 4.1887903f * r * r * r - shared);
    };
    float near = 0, far = 2 * r;
    // Bisection: as overlap shrinks with distance, a midpoint that overlaps more than the weight
    // becomes the near bound, otherwise the far one.
    for (int i = 0; i < 60; ++i)
        (overlap((near + far) / 2) > weight ? near : far) = (near + far) / 2;
    return (near + far) / 2;
}
} // namespace

TEST(CountingTiles, AreCutAtBlockBordersAndAtMost256Voxels)
{
    const VoxelRange region{{0, 0, 0}, {300, 4, 4}};
    EXPECT_THAT(XRanges(PlanTiles(region, {256, 256, 256})), ElementsAre(std::pair(0, 256), std::pair(256, 300)));
    EXPECT_THAT(XRanges(PlanTiles(region, {128, 256, 256})),
                ElementsAre(std::pair(0, 128), std::pair(128, 256), std::pair(256, 300)));
    EXPECT_EQ(XRanges(PlanTiles(region, {100, 256, 256})).front(), std::pair(0, 144));
    // The region has no width in x, so there is nothing to cut, although y and z have an extent.
    EXPECT_THAT(PlanTiles({{5, 5, 5}, {5, 9, 9}}, glm::ivec3(64)), IsEmpty());

    const std::vector<VoxelRange> tiles = PlanTiles({{0, 0, 0}, {100, 70, 10}}, glm::ivec3(64));
    ASSERT_EQ(tiles.size(), 4u);
    // Two cuts in x and two in y give four tiles. The second differs from the first in y, so y
    // advances before x.
    EXPECT_EQ(tiles[1], (VoxelRange{{0, 64, 0}, {64, 70, 10}}));
}

TEST(CountingTiles, TheRegionIsClippedToTheVolume)
{
    const glm::ivec3 extent(64, 64, 32);
    const glm::vec3 voxel(0.5f, 0.5f, 1);
    // Two equal corners at zero mean that no region is set, and the whole volume is taken.
    EXPECT_EQ(RegionInVoxels(glm::vec3(0), glm::vec3(0), voxel, extent), (VoxelRange{glm::ivec3(0), extent}));
    // In x, -4 and 4 become 32 - 8 = 24 and 32 + 8 = 40. In y both ends are clipped, and in z the
    // upper end is.
    EXPECT_EQ(RegionInVoxels({-4, -100, 0}, {4, 100, 100}, voxel, extent), (VoxelRange{{24, 0, 16}, {40, 64, 32}}));
    EXPECT_TRUE(RegionInVoxels({100, 100, 100}, {200, 200, 200}, voxel, extent).IsEmpty());
}

TEST(CountingTiles, FindTheirNodeInIntegers)
{
    const TreeShape tree{glm::ivec3(256), glm::ivec3(64), 2, 8};
    // Ending exactly on the border of a block of the finest level, the tile stays in that block.
    const TileNode finest = FindContainingNode(tree, {{64, 0, 0}, {128, 64, 64}});
    // The children of node n follow from 8n + 1, with x the lowest bit: block (1, 0, 0) of the
    // finest level is the second child of node 1, hence 10. The way back is (10 - 1) / 8 = 1.
    EXPECT_EQ(finest, (TileNode{10, 2, {64, 0, 0}}));
    const TileNode parent = ToParentNode(tree, finest);
    EXPECT_EQ(parent, (TileNode{1, 1, {0, 0, 0}}));
    EXPECT_EQ(ToParentNode(tree, parent), (TileNode{0, 0, {0, 0, 0}}));
    EXPECT_EQ(ToParentNode(tree, TileNode{}), TileNode{});
    EXPECT_EQ(ToParentNode(tree, FindContainingNode(tree, {{200, 200, 200}, {210, 210, 210}})).origin, glm::ivec3(128));
    // Crossing the middle of the volume, only the root holds it.
    EXPECT_EQ(FindContainingNode(tree, {{120, 0, 0}, {136, 8, 8}}).id, 0);

    // At level 1 a voxel spans 2 of the full volume. In x the tile covers 35 up to 41.5, so 7
    // voxels, which grow to 8; in y the 5 voxels grow to 8 too, and in z 32 stays.
    const TilePlacement placed = PlaceTile(tree, parent, {{70, 1, 0}, {83, 9, 64}});
    EXPECT_EQ(placed.scale, glm::ivec3(2));
    EXPECT_EQ(placed.start, glm::ivec3(35, 0, 0));
    EXPECT_EQ(placed.size, glm::ivec3(8, 8, 32));
    // The start goes back to full voxels and is measured from the middle: (35 * 2 - 128) * 0.5 =
    // -29.
    EXPECT_EQ(RasterOrigin(tree, parent, placed, glm::vec3(0.5f)), glm::vec3(-29, -64, -64));

    const TreeShape quadtree{{256, 256, 16}, {64, 64, 16}, 2, 4};
    const TileNode flat = FindContainingNode(quadtree, {{64, 192, 0}, {128, 256, 16}});
    // With four children the id is 4 * 3 + 1 + 3 = 16, the last child of node 3. Depth is not
    // divided, so z keeps scale 1 at the root.
    EXPECT_EQ(flat, (TileNode{16, 2, {64, 192, 0}}));
    EXPECT_EQ(quadtree.LevelScale(0), glm::ivec3(4, 4, 1));
    EXPECT_EQ(ToParentNode(quadtree, flat).origin, glm::ivec3(0, 128, 0));
}

TEST(CountingClimbs, EndOnTheBrightestVoxelOfEachObject)
{
    const Climber climber(glm::vec3(0.5f, 0.5f, 1), glm::vec3(4));
    const Raster raster = Ball({32, 32, 16}, {10, 12, 7}, 5);
    const std::vector<glm::vec3> points = climber.ClimbOnCPU(raster, {-8, -8, -8}, glm::vec3(1));
    ASSERT_FALSE(points.empty());
    // Climbs from several grid points may end on the same voxel and are not merged here, so each
    // point must equal the centre of that voxel, (-2.75, -1.75, -0.5).
    for (const glm::vec3& point : points)
        EXPECT_EQ(point, glm::vec3(-8 + 10.5f * 0.5f, -8 + 12.5f * 0.5f, -8 + 7.5f));

    EXPECT_THAT(climber.ClimbOnCPU(Raster::ConstructEmpty(Raster::R8, glm::ivec3(8)), {}, glm::vec3(1)), IsEmpty());
    // The end value must be above 127.
    for (const auto& [value, found] : {std::pair(127, false), std::pair(128, true)})
    {
        Raster plateau = Raster::ConstructEmpty(Raster::R8, glm::ivec3(4));
        plateau.GetScanLinePtr(1, 1)[1] = uint8_t(value);
        EXPECT_EQ(climber.ClimbOnCPU(plateau, {}, glm::vec3(1)).empty(), !found) << value;
    }
    // The kernel of 4 is divided by the raster's scale, and the spacing never drops below 1: 4 / 8
    // would be 0, and a climb could not move.
    EXPECT_EQ(climber.GetSpacing({1, 2, 8}), glm::ivec3(4, 2, 1));
}

namespace
{
/// The CPU climb as written down: each step finds the window's maximum and then the centre of the voxels that hold
/// it, walking the window twice.
std::vector<glm::vec3> DirectClimb(const Climber& climber, const Raster& raster)
{
    const glm::ivec3 size = raster.GetSize(), spacing = climber.GetSpacing(glm::vec3(1));
    const auto at = [&](int x, int y, int z) { return raster.GetScanLinePtr(y, z)[x]; };
    std::vector<glm::vec3> points;
    for (int x = 0; x < size.x; x += spacing.x)
        for (int y = 0; y < size.y; y += spacing.y)
            for (int z = 0; z < size.z; z += spacing.z)
            {
                glm::ivec3 p(x, y, z);
                // The cap ends a climb that would otherwise circle among ties without settling.
                for (int step = 0; step < 201; ++step)
                {
                    // The window is clipped to the raster, with hi exclusive. It contains p, so at
                    // least one voxel holds the maximum and count cannot be zero.
                    const glm::ivec3 lo = glm::max(glm::ivec3(0), p - spacing), hi = glm::min(size, p + spacing + 1);
                    uint8_t maximum = 0;
                    for (int k = lo.z; k < hi.z; ++k)
                        for (int j = lo.y; j < hi.y; ++j)
                            for (int i = lo.x; i < hi.x; ++i)
                                maximum = std::max(maximum, at(i, j, k));
                    glm::vec3 sum(0);
                    int count = 0;
                    for (int k = lo.z; k < hi.z; ++k)
                        for (int j = lo.y; j < hi.y; ++j)
                            for (int i = lo.x; i < hi.x; ++i)
                                if (at(i, j, k) == maximum)
                                {
                                    sum += glm::vec3(i, j, k);
                                    ++count;
                                }
                    // The rounded mean of the tied voxels need not hold the maximum itself: ties
                    // at x = 4 and x = 8 lead to 6. That is why the value at p, not the maximum,
                    // decides below whether the end point is kept.
                    const glm::ivec3 next(glm::round(sum * (1.0f / float(count))));
                    if (next == p)
                        break;
                    p = next;
                }
                if (at(p.x, p.y, p.z) > 127)
                    points.push_back(climber.ToPhysical(p, glm::vec3(0), glm::vec3(1)));
            }
    return points;
}

/// Balls above 127 and faint specks, so that climbs cross empty windows, ties and objects.
Raster BallsAndSpecks(const glm::ivec3& size, unsigned seed)
{
    Raster raster = Raster::ConstructEmpty(Raster::R8, size);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int ball = 0; ball < 12; ++ball)
    {
        const glm::vec3 centre = glm::vec3(unit(random), unit(random), unit(random)) * glm::vec3(size);
        const float radius = 1.5f + 3 * unit(random);
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                {
                    const float depth = radius - glm::distance(glm::vec3(x, y, z), centre);
                    uint8_t& value = raster.GetScanLinePtr(y, z)[x];
                    // A depth of 0.5 gives 138, and the value is capped at 255. Overlapping balls
                    // keep the brighter value, and specks stay near 40 at most, too faint to yield
                    // a point.
                    if (depth > 0)
                        value = std::max(value, uint8_t(128 + std::min(127.0f, 20 * depth)));
                    else if (unit(random) < 0.002f)
                        value = std::max(value, uint8_t(1 + 40 * unit(random)));
                }
    }
    return raster;
}
} // namespace

TEST(CountingClimbs, EndWhereTheDirectClimbEnds)
{
    // The widest kernel's windows hold sums that a float cannot keep exactly.
    const std::tuple<glm::ivec3, float, unsigned> cases[] = {
        {{40, 33, 21}, 3, 1}, {{17, 50, 9}, 5, 2}, {{64, 40, 30}, 2, 3}, {{90, 80, 70}, 40, 4}};
    for (const auto& [size, kernel, seed] : cases)
    {
        const Climber climber(glm::vec3(0.5f, 0.5f, 1), glm::vec3(kernel));
        const Raster raster = BallsAndSpecks(size, seed);
        const std::vector<glm::vec3> direct = DirectClimb(climber, raster);
        // Two empty lists would also be equal, so the plain climb must find something first.
        EXPECT_FALSE(direct.empty());
        // Compared exactly and in order, so the starts have to be visited with x outermost and z
        // innermost.
        EXPECT_EQ(climber.ClimbOnCPU(raster, glm::vec3(0), glm::vec3(1)), direct) << kernel;
    }
}

TEST(CountingFilter, MergesOverlappingEndPointsByTheirSupport)
{
    const glm::vec3 voxel(0.2f, 0.2f, 0.5f);
    Climber climber(voxel, glm::vec3(5));
    const float r = 5 * voxel.x;
    EXPECT_THAT(climber.FilterPoints({}), IsEmpty());
    EXPECT_FLOAT_EQ(climber.GetProgress(), 1.0f);

    const glm::vec3 a(1, 2, 3);
    for (const float weight : {0.2f, 0.9f})
    {
        // Five end points at a and one at b merge into their mean, a sixth of the way towards b,
        // whether the two overlap by 0.2 or by 0.9.
        const glm::vec3 b = a + glm::vec3(DistanceOfOverlap(weight, r), 0, 0);
        const std::vector<glm::vec3> centres = climber.FilterPoints({a, a, b, a, a, a});
        ASSERT_EQ(centres.size(), 1u) << weight;
        EXPECT_NEAR(glm::distance(centres[0], a + (b - a) / 6.0f), 0, 1e-5) << weight;
    }
    // Beyond 2r, and just within it where they hardly overlap, positions stay apart.
    for (const float d : {2 * r, 2 * r * 0.99f})
        EXPECT_EQ(climber.FilterPoints({a, a, a, a + glm::vec3(0, 0, d)}).size(), 2u) << d;
    EXPECT_THAT(climber.FilterPoints({a}), ElementsAre(a));
    // Progress adds up over the calls on one climber. Six have been made by now: the empty list,
    // two weights, two distances and the single point, which gives 5.
    EXPECT_FLOAT_EQ(climber.GetProgress(), 0.8f * 6 + 0.2f);
}

TEST(KDTree, FindsWhatSciPyFinds)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 20);
    std::vector<KDTree::Point> points;
    for (int i = 0; i < 400; ++i)
        points.push_back({double(coordinate(random)), double(coordinate(random)), double(coordinate(random))});
    // A repeated position must be reported under both of its indices.
    points.push_back(points[3]);
    const std::string folder = std::getenv("HOME");
    std::ofstream pointFile(folder + "/points.txt"), found(folder + "/found.txt");
    for (const KDTree::Point& p : points)
        pointFile << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    const KDTree tree(points);
    // Integer coordinates put many points exactly at radius 3 and 5.
    for (const double radius : {3.0, 5.0})
        for (size_t i = 0; i < points.size(); i += 7)
        {
            // A line holds the radius, the index of the query point and then the indices of its
            // neighbours.
            found << radius << ' ' << i;
            for (const uint64_t index : tree.NeighborhoodIndices(points[i], radius))
                found << ' ' << index;
            found << '\n';
        }
    // Both files are closed first, since the command would otherwise miss what is still buffered.
    pointFile.close();
    found.close();
    EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder).c_str()), 0);
}
