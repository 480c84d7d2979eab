/*
 * Runs the BossDB reader against a small archive served on the loopback interface. Archive answers
 * a request from a table of JSON documents or hands it to Cutout, which computes the voxels from
 * their position, packs them with Blosc and, for certain channel names, refuses or damages the
 * reply. Since Voxel gives the expected value for any position, the tests can check a block
 * without stored data. The fixture points the configuration at the server and starts the web
 * service before any reader is opened.
 */
#include "foundation/voxels/readers/bossdb/bossdbreader.h"

#include "configsettings/configmanager.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "online/http/service.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "support/data/loopbackserver.h"

#include <blosc.h>
#include <gmock/gmock.h>

using testing::ElementsAre;

namespace
{
const glm::ivec3 k_offset(10, 20, 3);
// 234 voxels against a limit of 20. Halving each axis leaves up to 7 x 5 x 1 = 35, still too many;
// halving again leaves at most 4 x 3 x 1 = 12, so a read needs two rounds of splitting.
const glm::ivec3 k_size(13, 9, 2);
/// The whole box, and its larger octants too, are too much for the service.
constexpr int k_mostVoxelsInCutout = 20;

// Unique within the 40 x 40 x 6 frame at resolutions 0 and 1, so a misplaced voxel or a mixed-up
// channel shows. The largest value, 34489, fits 16 bits.
uint16_t Voxel(int resolution, glm::ivec3 p)
{
    return static_cast<uint16_t>(resolution * 20000 + p.z * 2500 + p.y * 50 + p.x);
}

HttpReply Cutout(const std::string& target)
{
    char name[32];
    int resolution;
    glm::ivec3 low, high;
    // The doubled percent signs match the escapes in the target, so names must arrive encoded. The
    // width 31 leaves room for the terminating zero in name, and 8 counts the name, the resolution
    // and the six bounds.
    if (sscanf(target.c_str(), "/v1/cutout/my%%20lab/a%%2Fb/%31[^/]/%d/%d:%d/%d:%d/%d:%d/0:1/", name, &resolution,
               &low.x, &high.x, &low.y, &high.y, &low.z, &high.z) != 8)
        return {404};
    const std::string channel = name;
    if (channel == "private")
        return HttpReply::Json(R"({"message": "Forbidden"})", 403);
    if (channel == "down")
        return {503};
    // Only gfp is served at resolution 1 and the others only at 0, so a reader that ignores
    // base_resolution gets no voxels.
    if ((channel == "gfp") != (resolution == 1))
        return {400};

    // The upper bounds are exclusive and x runs fastest.
    std::vector<uint16_t> voxels;
    for (int z = low.z; z < high.z; ++z)
        for (int y = low.y; y < high.y; ++y)
            for (int x = low.x; x < high.x; ++x)
                voxels.push_back(Voxel(resolution, {x, y, z}));
    if (voxels.empty() || voxels.size() > k_mostVoxelsInCutout)
        return HttpReply::Json(R"({"code": 2000})", 413);

    // The bool adds one voxel or none. The chunk remains valid Blosc data but unpacks to more than
    // the box holds.
    voxels.resize(voxels.size() + (channel == "oversized"));
    std::string chunk(1000, 0);
    chunk.resize(blosc_compress_ctx(5, BLOSC_SHUFFLE, 2, voxels.size() * 2, voxels.data(), chunk.data(), chunk.size(),
                                    "blosclz", 0, 1));
    // Drops the last byte, so the chunk is shorter than its own header says.
    chunk.resize(chunk.size() - (channel == "cut"));
    return {200, chunk};
}

// The order matters: the token comes first, then the exact documents, then a general uint16
// description for any other path below the experiment, and only what is left counts as a cutout.
HttpReply Archive(const HttpRequest& request)
{
    const std::string experiment = "/v1/collection/my%20lab/experiment/a%2Fb/";
    const std::map<std::string, std::string> documents = {
        {"/v1/collection/", R"({"collections": ["my lab"]})"},
        {"/v1/collection/my%20lab/experiment/", R"({"experiments": ["a/b"]})"},
        {experiment, R"({"coord_frame": "f", "channels": ["em"]})"},
        {"/v1/coord/f/", R"({"voxel_unit": "micrometers", "x_voxel_size": 0.5, "y_voxel_size": 4,
                             "x_start": 100, "x_stop": 140, "y_stop": 40, "z_stop": 6})"},
        {experiment + "channel/",
         R"({"channels": ["mask", "ids", "em", "gfp", "private", "down", "oversized", "cut"]})"},
        {experiment + "channel/mask", R"({"datatype": "uint8"})"},
        {experiment + "channel/ids", R"({"datatype": "uint64"})"},
        {experiment + "channel/gfp", R"({"datatype": "uint16", "base_resolution": 1})"}};

    if (request.headers.at("authorization") != "Token public")
        return {401};
    if (documents.contains(request.target))
        return HttpReply::Json(documents.at(request.target));
    if (request.target.starts_with(experiment))
        return HttpReply::Json(R"({"datatype": "uint16"})");
    return Cutout(request.target);
}

class BossDB : public testing::Test
{
protected:
    BossDB()
    {
        ConfigManager::SetPersistent(false);
        ConfigManager::SetStringVariable("bossDBApiUrl", m_server.GetUrl("/v1"));
        WebUtils::Service::GetInstance().Init(2, {});
    }
    // Runs before m_server is destroyed, so the service stops while the server can still answer.
    // For the same reason of member lifetime, the server already has its URL when the constructor
    // body asks for it.
    ~BossDB() override { WebUtils::Service::GetInstance().Shutdown(); }

    static DataProvider Open(const char* channel)
    {
        return GetBossDBDataProvider("my lab", "a/b", channel, k_offset, k_size);
    }

    LoopbackServer m_server{Archive};
};

TEST_F(BossDB, DescribesTheArchiveAndTheOpenedChannel)
{
    BossDBReader reader;
    EXPECT_THAT(reader.GetCollections(), ElementsAre("my lab"));
    EXPECT_THAT(reader.GetCollectionExperiments("my lab"), ElementsAre("a/b"));
    EXPECT_THAT(reader.GetCollectionExperimentsChannels("my lab", "a/b"), ElementsAre("em"));
    EXPECT_EQ(reader.GetChannelBitDepth("my lab", "a/b", "em"), 16);

    reader.OpenExperiment("my lab", "a/b", "gfp", k_offset, k_size);
    // The x extent is 140 - 100; y and z have no start and count from 0. Likewise z has no voxel
    // size and gets 1.
    EXPECT_EQ(reader.GetTotalSize(), glm::ivec3(40, 40, 6));
    EXPECT_EQ(reader.GetVoxelDimensions(), glm::vec3(0.5f, 4, 1));
    EXPECT_EQ(reader.GetVoxelUnit(), "\xB5m");
    EXPECT_EQ(reader.GetChannelNames().at(1), "em");
    // Block offsets are relative to the opened box: 10 + 1 = 11. The frame's x_start of 100 is not
    // added.
    EXPECT_EQ(reader.ReadBlock({1, 0, 0}, {1, 1, 1}, 0).Row<uint16_t>(0)[0], Voxel(1, {11, 20, 3}));

    // 30 + 13 = 43 passes the frame's 40 voxels in x.
    EXPECT_FALSE(GetBossDBDataProvider("my lab", "a/b", "em", {30, 0, 0}, k_size).Valid());
    {
        const NoAssertions noAssertions;
        const LogCapture log;
        // The reader already had a valid box open; after the refusal it must not go on serving
        // that one.
        reader.OpenExperiment("my lab", "a/b", "gfp", {30, 0, 0}, k_size);
        EXPECT_FALSE(reader.ReadBlock({0, 0, 0}, {1, 1, 1}, 0).Valid());
        EXPECT_EQ(log.Count("E: Invalid dimensions."), 1u);
    }
    // As a part of a URL path ".." would mean one level up, not a collection.
    EXPECT_FALSE(GetBossDBDataProvider("..", "a/b", "em", k_offset, k_size).Valid());
}

TEST_F(BossDB, ConcurrentReadsSplitTwiceAndKeepTheirChannelsApart)
{
    DataProvider source = Open("mask");
    source.SetIncludedChannels({2, 1});
    // Declared after source, so its futures, which wait for their threads when destroyed, go first
    // even if an assertion leaves the test early.
    std::vector<std::future<Raster>> reads;
    for (int i = 0; i < 4; ++i)
        reads.push_back(std::async(std::launch::async, [&] { return source.ReadBlock({0, 0, 0}, k_size, 0); }));

    for (std::future<Raster>& read : reads)
    {
        const Raster block = read.get();
        ASSERT_EQ(block.GetDataType(), Raster::RG16);
        // The order {2, 1} puts gfp, at resolution 1, in the even values and em, at resolution 0,
        // in the odd ones.
        for (int z = 0; z < k_size.z; ++z)
            for (int y = 0; y < k_size.y; ++y)
                for (int i = 0; i < 2 * k_size.x; ++i)
                    ASSERT_EQ(block.Row<uint16_t>(y, z)[i], Voxel(1 - i % 2, k_offset + glm::ivec3(i / 2, y, z)));
    }
}

TEST_F(BossDB, RefusalsAndDamagedChunksGiveNoVoxels)
{
    // The box of 9 voxels is below the limit, so no split is involved. The server would deliver
    // voxels for ids and unknown, so those refusals must come from the reader: one is uint64, the
    // other is not in the channel listing.
    for (const char* channel : {"private", "oversized", "cut", "ids", "unknown"})
        EXPECT_FALSE(Open(channel).ReadBlock({0, 0, 0}, {3, 3, 1}, 0).Valid()) << channel;
}

TEST_F(BossDB, ShutdownEndsTheWaitForAnotherAttempt)
{
    DataProvider source = Open("down");
    // Counted after opening, which makes requests of its own, so a higher count means that the
    // read has reached the server.
    const size_t before = m_server.GetRequests().size();
    auto read = std::async(std::launch::async, [&] { return source.ReadBlock({0, 0, 0}, k_size, 0); });
    while (m_server.GetRequests().size() == before)
        std::this_thread::yield();
    // The 503 replies keep the read waiting to try again, and the shutdown must end that wait with
    // an invalid block. The fixture's destructor calls Shutdown a second time.
    WebUtils::Service::GetInstance().Shutdown();
    EXPECT_FALSE(read.get().Valid());
}
} // namespace
