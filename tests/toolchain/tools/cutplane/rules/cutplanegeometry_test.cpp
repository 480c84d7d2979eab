#include "toolchain/tools/cutplane/rules/cutplanegeometry.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace CutPlaneGeometry;

namespace
{
constexpr glm::vec3 k_min{-16, -12, -8}, k_max{16, 12, 8};

testing::AssertionResult IsNear(glm::vec4 actual, glm::vec4 expected, float tolerance = 1e-5f)
{
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec4(tolerance))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                       << ") is not near (" << expected.x << ", " << expected.y << ", " << expected.z
                                       << ", " << expected.w << ")";
}

/// A volume three times its size in the world, turned a quarter about z, at (1, 2, 3), with voxels twice as deep.
ProjectFrame TurnedFrame()
{
    ProjectFrame frame;
    frame.rotation = glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(0, 0, 1));
    const glm::mat4 transform =
        glm::translate(glm::mat4(1), glm::vec3(1, 2, 3)) * frame.rotation * glm::scale(glm::mat4(1), glm::vec3(3));
    frame.inverseTransform = glm::inverse(transform);
    frame.correction = {1, 1, 2};
    frame.inverseCorrectedTransform = glm::inverse(transform * glm::scale(glm::mat4(1), frame.correction));
    frame.scale = 3;
    return frame;
}
} // namespace

TEST(CutPlaneGeometry, SnapToAxisKeepsTheLargestComponentsSignAndTheFirstOnATie)
{
    const std::pair<glm::vec3, glm::vec3> cases[] = {
        {{0.2f, -0.9f, 0.3f}, {0, -1, 0}}, {{0.5f, 0.5f, 0.1f}, {1, 0, 0}}, {{0, 0.5f, -0.5f}, {0, 1, 0}},
        {{0, 0, -0.1f}, {0, 0, -1}},       {{0, 0, 0}, {-1, 0, 0}},
    };
    for (const auto& [v, snapped] : cases)
        EXPECT_EQ(SnapToAxis(v), snapped) << v.x << ", " << v.y << ", " << v.z;
}

TEST(CutPlaneGeometry, TheHandsPlaneAndSlabAreInTheVolumesCoordinates)
{
    const ProjectFrame frame = TurnedFrame();
    // World +x is the volume's -y; the world point (4, 2, 3) is 3 world units along +x from the centre.
    const glm::vec3 point(4, 2, 3), direction(1, 0, 0);
    EXPECT_TRUE(IsNear(HandPlane(frame, point, direction, false), {0, -1, 0, -1}));
    // A direction 20 degrees off that snaps to it; unsnapped it keeps its tilt, with the deeper voxels' correction.
    const glm::vec3 tilted(std::cos(glm::radians(20.0f)), 0, std::sin(glm::radians(20.0f)));
    EXPECT_TRUE(IsNear(HandPlane(frame, point, tilted, true), {0, -1, 0, -1}));
    const glm::vec3 unsnapped = glm::vec3(HandPlane(frame, point, tilted, false));
    EXPECT_NEAR(glm::length(unsnapped), 1, 1e-5f);
    EXPECT_NEAR(unsnapped.z / -unsnapped.y, 2 * std::tan(glm::radians(20.0f)), 1e-4f);

    // Two project units wide, times the scale of 3: from y = -1 to y = -3 in the volume.
    const auto [first, second] = HandSlab(frame, point, direction, 2, false);
    EXPECT_TRUE(IsNear(first, {0, -1, 0, -1}));
    EXPECT_TRUE(IsNear(second, {0, 1, 0, 3}));
}

TEST(CutPlaneGeometry, ThePatchLiesInTheCutPlane)
{
    const ProjectFrame frame = TurnedFrame();
    const glm::vec3 direction(1, 0, 0);
    // Snapped, the patch's y axis is the plane's normal, up to its sign.
    const glm::mat4 snapped = ComputePatchMatrix(frame, glm::mat4(1), direction, true);
    const glm::vec3 normal = glm::normalize(glm::vec3(snapped * glm::vec4(0, 1, 0, 0)));
    EXPECT_NEAR(std::abs(normal.y), 1, 1e-5f);
    // Unsnapped, the hand's rotation is carried into the volume.
    const glm::mat4 hand = glm::rotate(glm::mat4(1), glm::radians(-90.0f), glm::vec3(0, 0, 1));
    EXPECT_EQ(ComputePatchMatrix(frame, hand, direction, false), frame.inverseCorrectedTransform * hand);
}

TEST(CutPlaneGeometry, OutlinesAreTheEdgeCrossingsInConvexOrder)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::vector<glm::vec4> planes;
    for (int i = 0; i < 1000; ++i)
    {
        const glm::vec3 normal = glm::normalize(glm::vec3(unit(random), unit(random), unit(random)));
        const glm::vec3 share = (glm::vec3(unit(random), unit(random), unit(random)) + 1.0f) / 2.0f;
        const glm::vec3 through = glm::mix(k_min, k_max, share);
        planes.emplace_back(normal, -glm::dot(normal, through));
    }
    const glm::vec4 special[] = {
        {1, 1, 1, -glm::dot(glm::vec3(1), k_max)}, // through the max corner
        {1, 1, 1, -glm::dot(glm::vec3(1), k_min)}, // through the min corner
        {1, -1, 0, 0},                             // along the diagonal, through the min corner's z edge
        {1, 1, 0, -(k_max.x + k_min.y)},           // containing an edge
        {1, 0, 0, -k_min.x},                       // on the min face
        {0, 0, -1, k_max.z},                       // on the max face
        {0, 1, 0, 0},                              // through the middle
    };
    planes.insert(planes.end(), std::begin(special), std::end(special));

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "cutplane_outlines.txt";
    std::ofstream out(file);
    out.precision(9);
    out << k_min.x << ' ' << k_min.y << ' ' << k_min.z << ' ' << k_max.x << ' ' << k_max.y << ' ' << k_max.z << '\n';
    for (const glm::vec4& plane : planes)
    {
        out << "plane " << plane.x << ' ' << plane.y << ' ' << plane.z << ' ' << plane.w << '\n';
        for (const glm::vec3& point : OutlinePoints(plane, k_min, k_max, false))
            out << "point " << point.x << ' ' << point.y << ' ' << point.z << '\n';
    }
    out.close();
    EXPECT_EQ(std::system((REFERENCE_COMMAND " " + file.string()).c_str()), 0);

    EXPECT_EQ(OutlinePoints({1, 0, 0, -k_min.x}, k_min, k_max, false).size(), 4u) << "a face is a rectangle";
    EXPECT_TRUE(OutlinePoints({0, 0, 0, 0}, k_min, k_max, true).empty()) << "an unused plane draws nothing";
}

TEST(CutPlaneGeometry, WithSnapAPlaneOutsideTheBoxOutlinesTheNearestFace)
{
    const glm::vec4 beyondTop(0, 0, 1, -(k_max.z + 5));
    EXPECT_TRUE(OutlinePoints(beyondTop, k_min, k_max, false).empty());
    const std::vector<glm::vec3> face = OutlinePoints(beyondTop, k_min, k_max, true);
    ASSERT_EQ(face.size(), 4u);
    for (const glm::vec3& corner : face)
        EXPECT_EQ(corner.z, k_max.z);
    // In order round the face: each side runs along one axis, never across the diagonal.
    for (size_t i = 0; i < 4; ++i)
    {
        const glm::bvec3 differs = glm::notEqual(face[i], face[(i + 1) % 4]);
        EXPECT_EQ(int(differs.x) + int(differs.y) + int(differs.z), 1) << "side " << i;
    }
}

TEST(CutPlaneGeometry, DashesAndGapsAlternateAlongEachEdge)
{
    const std::vector<glm::vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const auto dashes = DashOutline(square, 0.3f);
    // Each edge of 1: dashes at 0-0.3 and 0.6-0.9.
    ASSERT_EQ(dashes.size(), 8u);
    EXPECT_NEAR(dashes[1].first.x, 0.6f, 1e-6f);
    EXPECT_NEAR(dashes[1].second.x, 0.9f, 1e-6f);
    EXPECT_NEAR(dashes[2].first.y, 0, 1e-6f);
    EXPECT_TRUE(DashOutline({{0, 0, 0}}, 0.3f).empty()) << "a single point draws nothing";
    EXPECT_TRUE(DashOutline(square, 0).empty());
}

TEST(CutPlaneGeometry, TheDialStepsOncePerFrameAndWraps)
{
    const std::tuple<int, int, int> cases[] = {
        {3, 2, 1}, {7, 2, 1}, {1, 2, -1}, {0, 24, 1}, {24, 0, -1}, {5, 5, 0},
    };
    for (const auto& [detent, previous, step] : cases)
        EXPECT_EQ(DialStep(detent, previous), step) << previous << " to " << detent;
}

TEST(CutPlaneGeometry, TheSlabIsAtLeastAVoxelAndAtMostAFifthOfTheDiagonal)
{
    const glm::vec3 voxel(0.5f, 0.25f, 2), dimensions(30, 40, 0);
    EXPECT_EQ(ClampSlabWidth(0.1f, voxel, dimensions), 0.25f);
    EXPECT_EQ(ClampSlabWidth(3, voxel, dimensions), 3);
    EXPECT_EQ(ClampSlabWidth(50, voxel, dimensions), 10);
}
