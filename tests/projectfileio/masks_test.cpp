/*
 * Checks how masks are stored beside a project, read back as blocks or boxes, turned into
 * statistics and exported as TIFF planes. The fixture builds a project of two frames with eight
 * leaf blocks under one root, and the tests paint single voxels into its mask file. As the image
 * values follow from x and z, the expected sums and means can be worked out by hand.
 */
#include "projectfileio/projectfixture.h"

#include "foundation/voxels/readers/tiffreader.h"
#include "projectfileio/masks/maskfile.h"
#include "projectfileio/masks/maskoctreerasterextractor.h"
#include "projectfileio/masks/maskoctreereader.h"
#include "projectfileio/masks/maskstatscalculator.h"
#include "support/base/logcapture.h"

using namespace ProjectIO;

namespace
{
/// A volume of 16 × 8 × 8 whose two channels hold x and 100 + z.
class MasksTest : public ProjectFixture
{
protected:
    static constexpr glm::ivec3 k_size{8, 4, 4};

    MasksTest()
    {
        m_project.Init(UINT8, TwoChannels, k_size, 2, 1);
        for (int child = 0; child < 8; ++child)
        {
            const glm::ivec3 origin = Raster::GetMask(child) * k_size;
            Raster block = Raster::ConstructEmpty(Raster::RG8, k_size);
            // A block plane has 8 × 4 = 32 voxels, so i % 8 is x and i / 32 is z. Indexing past
            // the first row relies on the rows lying back to back.
            for (int i = 0; i < 8 * 4 * 4; ++i)
                block.Row<glm::u8vec2>(0)[i] = glm::u8vec2(origin.x + i % 8, 100 + origin.z + i / 32);
            m_project.WriteBlock(block, 0, 1 + child);
        }
        m_project.FinilizeConversion();
        m_project.SetVoxelSize({1, 1, 2});
        m_project.SetVoxelUnit("nm");
    }

    // Reads the whole block, changes one voxel and writes it back, so earlier voxels in that block
    // survive. Voxel {9, 1, 5} falls into cell {1, 0, 1}, node 6, at local {1, 1, 1}. A failed
    // assertion leaves only this method, not the calling test.
    void Paint(glm::ivec3 voxel, uint16_t id, int frame = 0)
    {
        const int node = GetNodeAt(voxel / k_size, 1);
        Raster block = m_project.GetMaskFile().ReadBlock(frame, node);
        block.Row<uint16_t>(voxel.y % 4, voxel.z % 4)[voxel.x % 8] = id;
        ASSERT_TRUE(m_project.GetMaskFile().WriteBlock(frame, node, block));
    }

    Project m_project = CreateProject(m_folder, "cells");
};

TEST_F(MasksTest, MasksAreKeptByFrameAndOverwrittenInPlace)
{
    MaskOctreeReader reader(m_project);
    // Reading a mask that was never painted gives zeros and must not create the file.
    EXPECT_TRUE(Same(reader.GetBlock(0, 3, {}), Raster::ConstructEmpty(Raster::R16, k_size)));
    EXPECT_FALSE(fs::exists(File(".qzk")));

    Paint({9, 1, 5}, 300, 1);
    const uintmax_t size = fs::file_size(File(".qzk"));
    Paint({10, 1, 5}, 301, 1);
    // The block is already stored, so this succeeds without growing the file.
    EXPECT_TRUE(m_project.GetMaskFile().AppendBlock(1, 6));
    EXPECT_EQ(fs::file_size(File(".qzk")), size);
    EXPECT_EQ(m_project.GetMaskFile().GetPayloadOffset(1, 6), 56u);
    EXPECT_THAT(Load(File(".qzk")), testing::EndsWith("INDX"));
    // Frames are 0 and 1 and nodes 0 to 8, so both requests are out of range.
    EXPECT_FALSE(m_project.GetMaskFile().AppendBlock(2, 0) || m_project.GetMaskFile().AppendBlock(0, 9));

    // The box covers x from 7 to 10 and crosses from an unpainted block into node 6.
    const Raster row = reader.GetCustomBlock(1, 1, {7, 1, 5}, {4, 1, 1});
    EXPECT_THAT(std::span(row.Row<uint16_t>(0), 4), testing::ElementsAre(0, 0, 300, 301));
    EXPECT_EQ(reader.GetCustomBlock(0, 1, {9, 1, 5}, {1, 1, 1}).Row<uint16_t>(0)[0], 0);
    EXPECT_EQ(reader.GetBlockByPoint(1, 1, {9, 1, 5}).offset, glm::vec3(8, 0, 4));
    EXPECT_FALSE(reader.GetBlockByPoint(1, 1, {16, 0, 0}).raster.Valid());

    // Of a frame or depth that the project does not have there is no box, not one of zeros.
    for (const auto& [frame, depth] : {std::pair(2, 1), {-1, 1}, {0, 2}, {0, -1}})
    {
        // A new capture for each pair keeps an earlier message from satisfying the check.
        const LogCapture log;
        EXPECT_FALSE(reader.GetCustomBlock(frame, depth, {0, 0, 0}, {1, 1, 1}).Valid()) << frame << " " << depth;
        EXPECT_THAT(log.GetText(), testing::HasSubstr("E: Cannot read a box of the mask: The project has no"));
    }
}

TEST_F(MasksTest, AnUnreadableMaskFileIsNeitherTakenForBlankNorOverwritten)
{
    Save(File(".qzk"), "not a mask file");
    EXPECT_FALSE(m_project.GetMaskFile().AppendBlock(0, 1));
    EXPECT_FALSE(MaskOctreeReader(m_project).GetCustomBlock(0, 1, {0, 0, 0}, {1, 1, 1}).Valid());
    EXPECT_FALSE(MaskStatsCalculator(m_project).Calculate("default", true));
    EXPECT_EQ(Load(File(".qzk")), "not a mask file");
}

TEST_F(MasksTest, StatisticsSpanBlocks)
{
    Paint({2, 0, 0}, 700);
    Paint({12, 7, 6}, 700);
    Paint({8, 4, 4}, 5);

    MaskStatsCalculator calculator(m_project);
    ASSERT_TRUE(calculator.Calculate("default", true));
    EXPECT_EQ(calculator.GetNumVoxelsProcessed(), 1024u);
    // Results are ordered by mask id, so index 1 is mask 700, with 2² + 12² = 148.
    EXPECT_EQ(calculator.GetResults().at(1).sumSqrsR, 148);
    ASSERT_TRUE(calculator.ExportResultsToCSV((m_folder / "masks.csv").string()));
    // Centroids use voxel centres, measured from the middle of the volume and scaled by voxel
    // size. For mask 700, x is (2.5 + 12.5) / 2 - 8 = -0.5 and z is (3.5 - 4) × 2 = -1. Its volume
    // is two voxels of 1 × 1 × 2.
    EXPECT_THAT(Load(m_folder / "masks.csv"),
                testing::AllOf(testing::StartsWith("Mask,Volume (nm^3),Centroid X"),
                               testing::EndsWith("Ch. 2 Standard Deviation\n"
                                                 "5,2,0.5,0.5,1,8,8,8,8,0,104,104,104,104,0\n"
                                                 "700,4,-0.5,0,-1,2,12,14,7,5,100,106,206,103,3\n")));
}

TEST_F(MasksTest, ARegionsBitMaskIsStretchedOverItsBox)
{
    Raster mask = Raster::ConstructEmpty(Raster::R16, {2, 1, 1});
    mask.Row<uint16_t>(0)[0] = 0b001;
    mask.Row<uint16_t>(0)[1] = 0b101;
    DBAccessor db = m_project.GetDBAccessor();
    db.PutRaster("default::roiMask::-1", mask);
    // The two corners are relative to the middle of the volume: x from -2 to 2 covers voxels 6 to
    // 9, so each of the two mask elements stretches over two voxels.
    db.PutRecord("default::roiMeta::-1", std::pair(-1, std::pair(glm::vec3(-2, 0, 0), glm::vec3(2, 1, 1))));

    MaskStatsCalculator calculator(m_project);
    ASSERT_TRUE(calculator.Calculate("default", false, -1));
    const auto isMask = [](int id, double sum) {
        return testing::AllOf(testing::Field(&MaskStat::maskId, id), testing::Field(&MaskStat::sumR, sum));
    };
    // Bit n stands for mask n + 1. Bit 0 is set in both elements, bit 2 only in the second, and
    // bit 1 in neither, so mask 2 has no entry.
    EXPECT_THAT(calculator.GetResults(), testing::ElementsAre(isMask(1, 6 + 7 + 8 + 9), isMask(3, 8 + 9)));

    // No region was stored under 4, which has to count as a failure and not as an empty result.
    EXPECT_FALSE(calculator.Calculate("default", false, 4));
    EXPECT_EQ(calculator.GetMaskStatisticsStatus(), MASK_STATS_FAILED);
}

TEST_F(MasksTest, ExportsEveryPlaneOfMaskAndImage)
{
    Paint({12, 7, 6}, 700);
    MaskOctreeRasterExtractor extractor(nullptr);
    extractor.SetShouldCancel(true);
    extractor.ExportTiffFile(m_project, m_folder.string());
    EXPECT_FALSE(fs::exists(m_folder / "Mask"));

    // The cancel request stopped only the export before; this one runs without a reset.
    extractor.ExportTiffFile(m_project, m_folder.string());
    const auto read = [&](const char* file) {
        TIFFReader reader;
        reader.OpenFile((m_folder / file).string());
        return reader.ReadBlock({0, 0, 0}, {16, 8, 1}, 0);
    };
    EXPECT_EQ(read("Mask/cells_C-0_Z-00006.tiff").Row<uint16_t>(7)[12], 700);
    // Plane numbers in the names count from 0: Z-00007 holds 100 + 7 in the second channel.
    EXPECT_EQ(read("Image/cells_C-1_Z-00007.tiff").Row<glm::u8vec2>(7)[12], glm::u8vec2(12, 107));
}
} // namespace
