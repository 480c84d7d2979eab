/*
 * Runs the automatic object count on synthetic volumes of balls and compares the points it leaves
 * with the known centres. A fixture sets the kernel and channel, opens its volume and waits for it
 * to render; a test then starts the count, advances frames until the climbers are done, turns the
 * temporary points into counting points and reads their positions. Centres are kept in voxels from
 * the first corner, whereas points are physical and measured from the middle of the volume, so
 * centres are converted before they are compared.
 */
#include "configsettings/configmanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "room/roommanager.h"
#include "support/application/volumetest.h"
#include "zrframework/zrcamera/camera.h"

#include "zrframework/zrstrings.h"

#include <glm/gtx/string_cast.hpp>
#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>

namespace
{
constexpr glm::ivec3 k_size(64, 64, 32);
constexpr glm::vec3 k_voxelSize(0.5f, 0.5f, 1);
constexpr float k_radius = 2.5f;

/// Ball centres in voxels from the first corner, each on a voxel's centre. The third straddles block borders.
const std::vector<glm::vec3> k_centres = {
    {12.5f, 12.5f, 8.5f}, {40.5f, 14.5f, 9.5f}, {32.5f, 40.5f, 16.5f}, {16.5f, 48.5f, 22.5f}, {50.5f, 50.5f, 8.5f}};

TestVolume Balls()
{
    TestVolume volume;
    volume.size = k_size;
    volume.voxelSize = k_voxelSize;
    volume.pyramidHeight = 1;
    // A voxel belongs to a ball when its own centre lies within the radius, measured physically.
    // For the first ball, voxel (17, 12, 8) is 5 * 0.5 = 2.5 away and counts, while (12, 12, 11)
    // is 3 away and does not, so a ball spans 11 voxels in x but 5 in z.
    volume.voxels = [](glm::ivec3 voxel, int) {
        for (const glm::vec3& centre : k_centres)
        {
            if (glm::length((glm::vec3(voxel) + 0.5f - centre) * k_voxelSize) <= k_radius)
                return glm::vec4(1);
        }
        return glm::vec4(0);
    };
    return volume;
}

// Moves the origin to the middle of the volume and scales to physical units: (12.5, 12.5, 8.5)
// becomes (-9.75, -9.75, -7.5). It holds for volumes of k_size alone.
glm::vec3 Physical(const glm::vec3& voxels) { return (voxels - glm::vec3(k_size) * 0.5f) * k_voxelSize; }

class AutoCounter : public VolumeTest
{
protected:
    AutoCounter()
    {
        ConfigManager::SetFloatVariable("autoCountKernel", k_radius);
        ConfigManager::SetIntVariable("autoCountChn", 0);
        Open(Balls());
        RenderComplete();
    }

    CountingPointManager& Counts() { return *Volume().GetCountingPointManager(); }

    /// The temporary points, made counting points.
    std::vector<glm::vec3> Accepted()
    {
        Counts().ClearTempPoints(true);
        std::vector<glm::vec3> points;
        // The list holds whatever was accepted before as well, so a test that counts twice has to
        // erase the points in between.
        for (const auto& point : Counts().GetCountPointList())
            points.push_back(point.position);
        return points;
    }

    /// How many points lie within a voxel's diagonal of each centre.
    static std::vector<int> Hits(const std::vector<glm::vec3>& points)
    {
        // The result keeps the order of k_centres, so an index names a ball. The tolerance is
        // sqrt(0.25 + 0.25 + 1), about 1.22. A point near no centre is not reported here, hence
        // the separate checks of the total.
        std::vector<int> hits;
        for (const glm::vec3& centre : k_centres)
        {
            hits.push_back(int(std::ranges::count_if(points, [&](const glm::vec3& point) {
                return glm::distance(point, Physical(centre)) <= glm::length(k_voxelSize);
            })));
        }
        return hits;
    }
};
} // namespace

TEST_F(AutoCounter, FindsEachObjectOnceAcrossTilesAndBlocks)
{
    for (const bool lowResolution : {false, true})
    {
        ConfigManager::SetBoolVariable("autoCountUseLowRes", lowResolution);
        Volume().ResetAutoCounter();
        Volume().TiledConvolution();
        // The call returns with work outstanding; the frames stepped next carry the count to its
        // end.
        EXPECT_FALSE(Volume().AreClimbersDone());
        ASSERT_TRUE(StepUntil([&] { return Volume().AreClimbersDone(); })) << lowResolution;
        // The progress bar closes once the progress has reached exactly 1.
        Step();
        EXPECT_FALSE(GetCore().GetRoom()->HasProgressBar());
        const std::vector<glm::vec3> points = Accepted();
        // At low resolution the test asks that the count finishes and its progress bar closes, not
        // where the points lie.
        if (!lowResolution)
        {
            EXPECT_THAT(Hits(points), testing::Each(1));
            EXPECT_EQ(points.size(), k_centres.size());
        }
        Counts().EraseAllPoints();
    }
}

TEST_F(AutoCounter, CountsInsideARegionWhoseExtentIsNoMultipleOfFour)
{
    // 58 x 54 x 28 voxels, from a corner off every block and tile border.
    const glm::vec3 lowest = Physical({3, 5, 2});
    const glm::vec3 highest = Physical({61, 59, 30});
    Volume().GetROIManager()->SetRoiBB(lowest, highest);
    Volume().TiledConvolution();
    ASSERT_TRUE(StepUntil([&] { return Volume().AreClimbersDone(); }));
    const std::vector<glm::vec3> points = Accepted();
    EXPECT_THAT(Hits(points), testing::Each(1));
    EXPECT_EQ(points.size(), k_centres.size());
}

TEST_F(AutoCounter, FindsTheCentresThatScikitImageFinds)
{
    // HOME must be set, since the path is built straight from its value.
    const fs::path mask = fs::path(std::getenv("HOME")) / "balls.raw";
    {
        // The inner scope closes the file, and so flushes it, before the command below reads it.
        std::ofstream file(mask.string(), std::ios::binary);
        const TestVolume volume = Balls();
        // With x innermost the bytes lie in z, y, x order, which is why the command is given the
        // sizes as z, y, x.
        for (int z = 0; z < k_size.z; ++z)
            for (int y = 0; y < k_size.y; ++y)
                for (int x = 0; x < k_size.x; ++x)
                    file.put(char(volume.voxels({x, y, z}, 0).x > 0));
    }
    const std::string command = ZR::Format("%s %s %d %d %d %g %g %g 2", PEAKS_COMMAND, mask.c_str(), k_size.z, k_size.y,
                                           k_size.x, k_voxelSize.x, k_voxelSize.y, k_voxelSize.z);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::vector<glm::vec3> peaks;
    // Reads triples until one is incomplete or the output ends. They are in voxels, and Physical
    // brings them into the frame of the counted points.
    for (glm::vec3 peak; std::fscanf(pipe, "%f %f %f", &peak.x, &peak.y, &peak.z) == 3;)
        peaks.push_back(Physical(peak));
    // A command that failed after printing some peaks is caught here, before its output is used as
    // the reference.
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(peaks.size(), k_centres.size());

    Volume().TiledConvolution();
    ASSERT_TRUE(StepUntil([&] { return Volume().AreClimbersDone(); }));
    const std::vector<glm::vec3> points = Accepted();
    ASSERT_EQ(points.size(), peaks.size());
    for (const glm::vec3& peak : peaks)
    {
        EXPECT_TRUE(std::ranges::any_of(points, [&](const glm::vec3& point) {
            return glm::distance(point, peak) <= glm::length(k_voxelSize);
        })) << glm::to_string(peak);
    }
}

TEST_F(AutoCounter, TheDirectModeFindsTheObjectsInsideOneTile)
{
    Volume().TiledConvolution(false);
    EXPECT_TRUE(Volume().AreClimbersDone());
    const std::vector<int> hits = Hits(Accepted());
    // Ball 2 is left out because it straddles block borders, and this mode is expected to find
    // objects inside one tile.
    for (const size_t ball : {0, 1, 3, 4})
        EXPECT_EQ(hits[ball], 1) << ball;
}

TEST_F(AutoCounter, TheDesktopWatchesFromTheRoomsFrontWhileTheCountRuns)
{
    // Held by reference, so that later calls read the camera's current state.
    const ZR::Camera& camera = *GetCore().GetCamera();
    RunFrames();
    const glm::vec3 usersPosition = camera.GetPosition();
    // Were the user already standing at the watching position, the comparisons below would prove
    // nothing.
    ASSERT_NE(usersPosition, glm::vec3(0, 1.5f, 2));

    Volume().TiledConvolution();
    RunFrames();
    ASSERT_FALSE(Volume().AreClimbersDone());
    EXPECT_EQ(camera.GetPosition(), glm::vec3(0, 1.5f, 2));
    EXPECT_NEAR(glm::distance(camera.GetDirection(), glm::vec3(0, 1, 0)), 0, 1e-6f);

    ASSERT_TRUE(RunUntil([&] { return Volume().AreClimbersDone(); }));
    RunFrames();
    EXPECT_EQ(camera.GetPosition(), usersPosition) << "once done, the view is the user's again";
}

TEST_F(AutoCounter, AResetCountLeavesNoPoints)
{
    Volume().TiledConvolution();
    // Two steps let the count get under way before it is reset; the thirty after the reset would
    // show results that still arrive late.
    Step(2);
    Volume().ResetAutoCounter();
    EXPECT_TRUE(Volume().AreClimbersDone());
    Step(30);
    EXPECT_EQ(Counts().GetTempPointCount(), 0);
    EXPECT_FALSE(Counts().GetDrawTempPoints());
}

namespace
{
constexpr glm::ivec3 k_largeSize(256, 256, 128);

/// Sixty balls of physical radius 2 to 3 on a grid whose rows lie on block borders, each centre on a voxel's centre.
std::vector<std::pair<glm::vec3, float>> SixtyBalls()
{
    std::vector<std::pair<glm::vec3, float>> balls;
    // Indices give 5 * 4 * 3 = 60 centres, from (24.5, 32.5, 16.5) to (228.5, 224.5, 80.5).
    // Neighbours are at least 51 * 0.5 = 25.5 apart, far more than two radii of 3, so no balls
    // touch.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k)
                balls.push_back(
                    {glm::vec3(24 + 51 * i, 32 + 64 * j, 16 + 32 * k) + 0.5f, 2.0f + 0.5f * float((i + j + k) % 3)});
    return balls;
}

class ManyBalls : public VolumeTest
{
protected:
    ManyBalls()
    {
        ConfigManager::SetFloatVariable("autoCountKernel", 2.5f);
        ConfigManager::SetIntVariable("autoCountChn", 0);
        TestVolume volume;
        volume.size = k_largeSize;
        volume.voxelSize = k_voxelSize;
        // Shared, because the voxel function that reads this mask outlives the constructor's
        // scope.
        volume.pyramidHeight = 2;
        // Marked ball by ball, since a test's own code is not optimised.
        auto inside = std::make_shared<std::vector<uint8_t>>(size_t(k_largeSize.x) * k_largeSize.y * k_largeSize.z);
        const auto index = [](glm::ivec3 v) {
            return (size_t(v.z) * k_largeSize.y + size_t(v.y)) * k_largeSize.x + size_t(v.x);
        };
        for (const auto& [centre, radius] : SixtyBalls())
        {
            // Half the box to visit, with one voxel to spare: radius 3 gives (7, 7, 4). The index
            // is not checked against the volume, so the grid must keep these boxes inside; the
            // lowest x reached is 24 - 7 = 17 and the highest 228 + 7 = 235.
            const glm::ivec3 reach = glm::ivec3(glm::ceil(radius / k_voxelSize)) + 1;
            for (int z = int(centre.z) - reach.z; z <= int(centre.z) + reach.z; ++z)
                for (int y = int(centre.y) - reach.y; y <= int(centre.y) + reach.y; ++y)
                    for (int x = int(centre.x) - reach.x; x <= int(centre.x) + reach.x; ++x)
                    {
                        const glm::vec3 offset = (glm::vec3(x, y, z) + 0.5f - centre) * k_voxelSize;
                        if (glm::dot(offset, offset) <= radius * radius)
                            (*inside)[index({x, y, z})] = 1;
                    }
        }
        volume.voxels = [inside, index](glm::ivec3 voxel, int) { return glm::vec4((*inside)[index(voxel)]); };
        Open(volume);
        RenderComplete();
    }
};
} // namespace

TEST_F(ManyBalls, TheTiledCountFindsEachOfSixtyBallsOnce)
{
    Volume().TiledConvolution();
    ASSERT_TRUE(StepUntil([&] { return Volume().AreClimbersDone(); }));
    CountingPointManager& counts = *Volume().GetCountingPointManager();
    counts.ClearTempPoints(true);
    std::vector<glm::vec3> points;
    for (const auto& point : counts.GetCountPointList())
        points.push_back(point.position);
    EXPECT_EQ(points.size(), 60u);
    for (const auto& [centre, radius] : SixtyBalls())
    {
        // The same mapping as Physical, but with this volume's size: the first centre becomes
        // (-51.75, -47.75, -47.5).
        const glm::vec3 physical = (centre - glm::vec3(k_largeSize) * 0.5f) * k_voxelSize;
        EXPECT_EQ(std::ranges::count_if(points,
                                        [&](const glm::vec3& point) {
                                            return glm::distance(point, physical) <= glm::length(k_voxelSize);
                                        }),
                  1)
            << glm::to_string(centre);
    }
}
