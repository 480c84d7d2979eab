/*
 * Fetches planes of voxels from a local test server and compares each sample with the value the
 * server computes for that voxel. The requests the server records show which box was asked for,
 * and whether anything was asked at all. Switches on the server make it fail or cut its answer
 * short, and the sample buffer must then keep its old contents.
 */
#include "foundation/dvid/service/dvidimageservice.h"
#include "support/data/dvidtestserver.h"

#include <gmock/gmock.h>

namespace
{
// Each axis has its own factor, so swapped axes or a shift by one voxel change the value. Sums
// wrap at 256: {13, 17, 5} gives 297, which is 41.
uint8_t ValueAt(glm::ivec3 p) { return uint8_t(100 + 7 * p.x + 3 * p.y + 11 * p.z); }

class DVIDService : public testing::Test
{
protected:
    DVIDImageService Service(const std::string& uuid = DVIDTestServer::k_uuid)
    {
        return DVIDImageService(
            {.server = m_server.GetAddress(), .uuid = uuid, .dataName = DVIDTestServer::k_dataName});
    }

    DVIDTestServer m_server{ValueAt};
};

struct PlaneCase
{
    const char* name;
    glm::ivec2 size;
    glm::ivec3 centre;
    // Sample i lies at centre + (i - size / 2) * step, so 8 samples around x = 10 cover 6 to 13.
    // Fractions round down, not towards zero: in the diagonal case, sample 1 is at -0.5 and reads
    // voxel -1.
    glm::dvec3 stepU, stepV;
    /// Worked by hand: the voxels of some samples, and the box that the server is asked for.
    std::vector<std::pair<glm::ivec2, glm::ivec3>> samples;
    std::string box;
};

const PlaneCase k_planes[] = {
    {"AlongXY",
     {8, 6},
     {10, 20, 5},
     {1, 0, 0},
     {0, 1, 0},
     {{{0, 0}, {6, 17, 5}}, {{7, 0}, {13, 17, 5}}, {{3, 5}, {9, 22, 5}}},
     "8_6_1/6_17_5"},
    {"AlongYZ", {4, 2}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {{{0, 0}, {0, -2, -1}}, {{3, 1}, {0, 1, 0}}}, "1_4_2/0_-2_-1"},
    {"AtHalfStepsOnTheDiagonal",
     {4, 1},
     {0, 0, 0},
     {0.5, 0.5, 0},
     {0, 0, 1},
     {{{0, 0}, {-1, -1, 0}}, {{1, 0}, {-1, -1, 0}}, {{2, 0}, {0, 0, 0}}, {{3, 0}, {0, 0, 0}}},
     "2_2_1/-1_-1_0"},
};
} // namespace

TEST_F(DVIDService, SamplesThePlaneFromTheBoxAroundIt)
{
    for (const PlaneCase& plane : k_planes)
    {
        SCOPED_TRACE(plane.name);
        std::vector<uint8_t> samples(size_t(plane.size.x * plane.size.y));
        ASSERT_TRUE(Service().RetrieveArbitraryImage(plane.size.x, plane.size.y, plane.centre, plane.stepU, plane.stepV,
                                                     samples));
        for (const auto& [sample, voxel] : plane.samples)
            EXPECT_EQ(samples[size_t(sample.y * plane.size.x + sample.x)], ValueAt(voxel));
        const std::string target = m_server.GetLoopback().GetRequests().back().target;
        EXPECT_THAT(target, testing::HasSubstr("/api/node/3f8c/grayscale/raw/0_1_2/" + plane.box));
    }
}

TEST_F(DVIDService, AFailedFetchLeavesTheSamplesAsTheyWere)
{
    std::vector<uint8_t> samples(16, 42);
    m_server.isDown = true;
    EXPECT_FALSE(Service().RetrieveArbitraryImage(4, 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, samples));
    m_server.isDown = false;
    // Now the server answers, but with too little data, so the length has to be checked before
    // anything is copied.
    m_server.truncates = true;
    EXPECT_FALSE(Service().RetrieveArbitraryImage(4, 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, samples));
    EXPECT_EQ(samples, std::vector<uint8_t>(16, 42));
}

TEST_F(DVIDService, RefusesWhatItCannotAskForWithoutAsking)
{
    std::vector<uint8_t> samples(16, 42);
    EXPECT_FALSE(Service("..").RetrieveArbitraryImage(4, 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, samples));
    EXPECT_FALSE(Service().RetrieveArbitraryImage(0, 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, samples));
    // 8 by 4 needs 32 samples, and the buffer has 16.
    EXPECT_FALSE(Service().RetrieveArbitraryImage(8, 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, samples));
    // Only 16 samples, but the box around them would be 300001 voxels long in both x and y.
    EXPECT_FALSE(Service().RetrieveArbitraryImage(4, 4, {0, 0, 0}, {1e5, 0, 0}, {0, 1e5, 0}, samples));
    EXPECT_TRUE(m_server.GetLoopback().GetRequests().empty());
    EXPECT_EQ(samples, std::vector<uint8_t>(16, 42));
}

TEST_F(DVIDService, AStoppedFetchFailsAtOnce)
{
    std::stop_source stop;
    // The stop is requested before the call, so the fetch has to look at the token and not just
    // react to a later request.
    stop.request_stop();
    std::vector<uint8_t> samples(16, 42);
    EXPECT_FALSE(Service().RetrieveArbitraryImage(4, 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, samples, stop.get_token()));
    EXPECT_EQ(samples, std::vector<uint8_t>(16, 42));
}
