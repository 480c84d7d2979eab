/*
 * Checks how a box is divided into regions for proofreading and how a session's totals are
 * estimated from the regions seen. The inputs are built so that the expected grid, counts and
 * statistics can be worked out by hand.
 */
#include "foundation/countingpointmanager/counts/proofsession.h"

#include "projectfileio/dbaccessor.h"

#include <gtest/gtest.h>

using Counts::RegionGrid;

TEST(RegionGrid, TilesTheBoxExactly)
{
    for (const int divisions : {3, 7})
    {
        // A hundred points at the centre of each cell of the grid that is expected.
        const float side = 100.0f / float(divisions);
        std::vector<glm::vec3> corners, points;
        for (int i = 0; i < divisions * divisions * divisions; ++i)
        {
            // Turns the running number into a cell with x changing fastest: with 3 divisions, 5
            // becomes 2, 1, 0. The grid must list its regions in the same order.
            const glm::vec3 cell(i % divisions, i / divisions % divisions, i / divisions / divisions);
            corners.push_back(cell * side - 50.0f);
            points.insert(points.end(), 100, corners.back() + side / 2);
        }

        const RegionGrid grid = RegionGrid::Divide(glm::vec3(-50), glm::vec3(50), points).value();
        EXPECT_EQ(grid.counts, std::vector(corners.size(), 100));
        ASSERT_EQ(grid.origins.size(), corners.size());
        for (size_t i = 0; i < corners.size(); ++i)
            EXPECT_LT(glm::distance(grid.origins[i], corners[i]), 1e-4f);
    }
}

TEST(RegionGrid, LeavesAThinAxisWholeAndCountsAPointOnAFaceTwice)
{
    std::vector<glm::vec3> points(99, glm::vec3(10));
    // The first point lies on the face between two regions and counts in both, giving 99 + 1 and
    // 1; the second is the far corner and belongs to the last region. So 101 points add up to 102.
    points.insert(points.end(), {{10, 50, 10}, {30, 100, 100}});

    const RegionGrid grid = RegionGrid::Divide(glm::vec3(0), {30, 100, 100}, points).value();
    EXPECT_EQ(grid.regionSize, glm::vec3(30, 50, 50));
    EXPECT_EQ(grid.counts, (std::vector{100, 1, 0, 1}));
}

TEST(RegionGrid, GivesUpOnCoincidentPoints)
{
    // Dividing cannot separate points in one place: 100 of them still fit a region, 101 do not.
    EXPECT_TRUE(RegionGrid::Divide(glm::vec3(0), glm::vec3(9), std::vector(100, glm::vec3(1))));
    EXPECT_FALSE(RegionGrid::Divide(glm::vec3(0), glm::vec3(9), std::vector(101, glm::vec3(1))));
}

TEST(ProofSession, ExtrapolatesFromTheRegionsThatWereSeen)
{
    Counts::ProofSession session{.regionsProofed = 3, .regionCount = 27, .currentRegion = 6};
    // Region 1 has a count but no time, so it is left out; region 6 has no time either but is the
    // current one and is included. The mean of 10, 20 and 60 is 30, and 30 * 27 regions gives 810.
    session.regionTimes = {{0, 1.5f}, {1, 0}, {3, 2}, {6, 0}};
    session.regionCounts = {{0, 10}, {1, 99}, {3, 20}, {6, 60}};
    session.Summarise();

    // np.std([10, 20, 60]), and np.sqrt(24 / 26) * that / np.sqrt(3) * 1.96
    EXPECT_FLOAT_EQ(session.regionStdDev, 21.602469f);
    EXPECT_NEAR(session.samplingError, 23.48646f, 1e-4);
    EXPECT_EQ(session.predictedTotal, 810);
    EXPECT_EQ(session.totalTime, 3.5f);
    // Pins the size of the encoded record: a default session takes 108 bytes, all zero.
    EXPECT_EQ(ProjectIO::EncodeRecord(Counts::ProofSession{}), std::string(108, '\0'));
}
