/*
 * Converts small sources into projects in a temporary folder and reads the voxels back, including
 * after reopening from disk. Source yields values that encode position and frame, checks how it is
 * read and can be made to fail late; the Conversion fixture creates the projects, runs the driver
 * and compares whole frames. Other tests append time points, add fragments, refuse bad input, and
 * use finished projects as the source of a box, an appended pair or a stitched pair.
 */
#include "foundation/voxels/conversion/blockaccess.h"
#include "foundation/voxels/conversion/conversiondriver.h"
#include "foundation/voxels/emptyreader.h"
#include "foundation/voxels/projectreaders/projectboxreader.h"
#include "foundation/voxels/projectreaders/projectpairreader.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "support/base/logcapture.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <fstream>

#include <glm/gtx/transform.hpp>
#include <gmock/gmock.h>

using namespace ProjectIO;

namespace
{
constexpr glm::ivec3 k_size{13, 9, 11};
constexpr glm::ivec3 k_blockSize{4, 4, 4};
constexpr int k_height = 2;
// Blocks of 4 doubled over a height of 2 give 16, which is more than k_size on each axis. The
// remainder is padding, and must read as zero.
constexpr glm::ivec3 k_extent{16};

// Distinct for each voxel and frame, as the coordinates stay below 16, and never 0 thanks to the
// leading 1, so data cannot be mistaken for padding. Voxel (1, 2, 3) of frame 1 gives 1 + 1 + 32 +
// 768 + 4096 = 4898.
uint16_t ValueAt(glm::ivec3 p, int frame)
{
    return static_cast<uint16_t>(1 + p.x + 16 * p.y + 256 * p.z + 4096 * frame);
}

/// Two frames of ValueAt. Checks that it is read as it asks to be.
class Source : public EmptyReader
{
public:
    explicit Source(bool isArbitrary) : EmptyReader(k_size, SingleChannel, UINT16, 2), m_isArbitrary(isArbitrary) {}

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override
    {
        // A second caller arriving before the first has left would see 2, and break the promise
        // made by HasSupportOfConcurrentReads.
        EXPECT_EQ(++m_callers, 1);
        EXPECT_TRUE(glm::all(glm::lessThanEqual(offset + size, k_size)));
        // Without arbitrary reads, whole planes must come in order of z, one for each call, and
        // start again at 0 after 11 for the next frame.
        EXPECT_TRUE(m_isArbitrary || (IsWholePlane(offset, size) && offset.z == m_planesRead++ % k_size.z));
        Raster block = Raster::ConstructEmpty(Raster::R16, size);
        VoxelBox{glm::ivec3(0), size}.ForEach(
            [&](glm::ivec3 p) { block.Row<uint16_t>(p.y, p.z)[p.x] = ValueAt(offset + p, frame); });
        --m_callers;
        // Slabs are 4 deep, so z from 8 on is the last one; earlier slabs have been delivered
        // correctly by the time this answer takes over.
        return offset.z >= 8 && lateRead ? lateRead() : block;
    }

    bool HasSupportOfArbitraryReads() const override { return m_isArbitrary; }
    bool HasSupportOfConcurrentReads() const override { return false; }
    glm::vec3 GetVoxelDimensions() override { return {0.5f, 0.5f, 2}; }
    // Byte 0xB5 on its own is not valid UTF-8. The project is expected to hand the unit back as
    // proper UTF-8 text.
    std::string GetVoxelUnit() const override { return "\xB5m"; }

    /// Answers in place of the last slab.
    std::function<Raster()> lateRead;

private:
    const bool m_isArbitrary;
    std::atomic<int> m_callers = 0;
    int m_planesRead = 0;
};

class Conversion : public testing::Test
{
protected:
    ~Conversion() override { fs::remove_all(m_folder); }

    Project Create() { return CreateProject(m_folder, "p" + std::to_string(m_projectCount++)); }

    // Returns the project whether or not the conversion worked, and leaves the driver's error in
    // m_error. The percentage must be 100 even after a failure.
    Project Convert(std::shared_ptr<Source> source = std::make_shared<Source>(false))
    {
        Project project = Create();
        project.Init(UINT16, SingleChannel, k_blockSize, 2, k_height);
        ConversionDriver driver;
        driver.SetInput(DataProvider(source));
        driver.SetOutput(project);
        driver.Start();
        EXPECT_EQ(driver.GetPercentage(), 100);
        m_error = driver.GetError();
        return project;
    }

    static void Reopen(Project& project)
    {
        const fs::path path = project.GetPathToQzgFile();
        // Drops this handle before opening the path again, so that the project is not opened while
        // this variable still holds it.
        project = Project();
        project = OpenProject(path);
    }

    static uint16_t Voxel(Project project, int frame, int depth, glm::ivec3 position, int channel = 0)
    {
        return GetCustomBlock(project, frame, depth, position, glm::vec3(1), true).Row<uint16_t>(0)[channel];
    }

    static void ExpectSourceFrame(Project project, int projectFrame, int sourceFrame)
    {
        // Reads one voxel beyond the extent on every side, from -1 to 16, to cover the outside as
        // well. The raster starts at 0, hence the 1 added to its indices below.
        const Raster all = GetCustomBlock(project, projectFrame, k_height, glm::vec3(-1), k_extent + 2);
        // Mismatches are summed, so that a broken frame gives one failure rather than thousands.
        int wrong = 0;
        VoxelBox{glm::ivec3(-1), k_extent + 1}.ForEach([&](glm::ivec3 p) {
            const bool isData = !VoxelBox::At(p, glm::ivec3(1)).Intersect({glm::ivec3(0), k_size}).IsEmpty();
            wrong += all.Row<uint16_t>(p.y + 1, p.z + 1)[p.x + 1] != (isData ? ValueAt(p, sourceFrame) : 0);
        });
        EXPECT_EQ(wrong, 0);
    }

    const fs::path m_folder = fs::temp_directory_path() / fs::unique_path();
    int m_projectCount = 0;
    std::string m_error;
};

TEST_F(Conversion, PlanesAndBoxesGiveTheSameProject)
{
    Project fromBoxes = Convert(std::make_shared<Source>(true));
    Reopen(fromBoxes);
    ASSERT_EQ(fromBoxes.GetStatus(), PS_VALID);
    ExpectSourceFrame(fromBoxes, 1, 1);
    // A source read by boxes and one read plane by plane have to end in the same hash.
    EXPECT_EQ(fromBoxes.GetProjectHash(), Convert().GetProjectHash());
    EXPECT_EQ(fromBoxes.GetVoxelSize(), glm::vec3(0.5f, 0.5f, 2));
    EXPECT_EQ(fromBoxes.GetVoxelUnit(), "μm");
}

TEST_F(Conversion, AFailingSourceLeavesAnInvalidProject)
{
    // An empty raster, one of the wrong type and size, and an exception, each tried with both ways
    // of reading.
    const std::function<Raster()> failures[] = {[] { return Raster(); },
                                                [] {
                                                    return Raster::ConstructEmpty(Raster::R8, {1, 1, 1});
                                                },
                                                []() -> Raster { throw std::logic_error("unplugged"); }};
    for (const auto& failure : failures)
        for (bool isArbitrary : {false, true})
        {
            const auto source = std::make_shared<Source>(isArbitrary);
            source->lateRead = failure;
            Project project = Convert(source);
            EXPECT_NE(m_error, "");
            EXPECT_EQ(project.GetStatus(), PS_INVALID);
            // Opening it again shows that the invalid status is stored, not merely held in memory.
            Reopen(project);
            EXPECT_EQ(project.GetStatus(), PS_INVALID);
        }
}

TEST_F(Conversion, ASourceThatDidNotOpenIsRefusedAndNothingIsWritten)
{
    fs::create_directories(m_folder);
    std::ofstream(m_folder / "empty.tif").close();
    for (const char* name : {"missing.tif", "empty.tif"})
    {
        Project project = Create();
        const fs::path file = project.GetPathToQzgFile();
        // The file's bytes from before the attempt, compared with those after it once the project
        // has been released.
        const std::optional<std::string> created = ZR::ReadWholeFile(file);
        ConversionDriver driver;
        driver.SetInput(OpenTIFF((m_folder / name).string()));
        driver.SetOutput(project);
        driver.Start();
        EXPECT_EQ(driver.GetError(), "The source is empty or could not be opened: " + (m_folder / name).string());
        EXPECT_EQ(driver.GetPercentage(), 100);
        EXPECT_EQ(project.GetBlockSize(), glm::ivec3(0));
        project = Project();
        EXPECT_EQ(ZR::ReadWholeFile(file), created) << name;
    }
}

TEST_F(Conversion, AFinishedProjectIsNotConvertedOver)
{
    Project project = Convert();
    ConversionDriver driver;
    // This input is valid and matches in size, type and frames, so the refusal comes from the
    // project being finished. Its frame 0 must still hold the first values.
    driver.SetInput(OpenEmptyReader(k_size, SingleChannel, UINT16, 2));
    driver.SetOutput(project);
    driver.Start();
    EXPECT_NE(driver.GetError(), "");
    ASSERT_EQ(project.GetStatus(), PS_VALID);
    ExpectSourceFrame(project, 0, 0);
}

TEST_F(Conversion, ATimepointIsAppendedWholeOrNotAtAll)
{
    Project project = Convert();
    const auto broken = std::make_shared<Source>(true);
    broken->lateRead = [] { return Raster(); };
    for (const DataProvider& input :
         {DataProvider(broken), OpenEmptyReader(k_extent + 1, SingleChannel, UINT16),
          OpenEmptyReader(k_size, SingleChannel, UINT8), DataProvider(std::make_shared<Source>(false))})
    {
        // Checked before each attempt: after the three unusable inputs (a late failure, 17 voxels
        // where 16 fit, another type) there must still be two frames. The last input is good and
        // makes the third.
        EXPECT_EQ(project.GetFrameCount(), 2);
        ConversionDriver driver;
        driver.SetInput(input);
        driver.SetOutput(project);
        driver.AddTimepoint();
    }
    Reopen(project);
    ASSERT_EQ(project.GetFrameCount(), 3);
    ExpectSourceFrame(project, 1, 1);
    // The appended source has two frames, but one time point is added, from its frame 0.
    ExpectSourceFrame(project, 2, 0);
}

TEST_F(Conversion, FragmentsAddUpByChannelAndReachTheRoot)
{
    Project project = Create();
    ASSERT_TRUE(project.DefineGeometry(UINT16, TwoChannels, {k_blockSize, k_height}));
    for (int channel : {0, 1})
    {
        Raster fragment = Raster::ConstructEmpty(Raster::RG16, {1, 1, 1});
        fragment.Row<uint16_t>(0)[channel] = 640 * (channel + 1);
        ConversionDriver driver;
        driver.SetOutput(project);
        // The single voxel is stretched over x 7 to 9, y 0 to 2 and z 14 to 18, of which the part
        // beyond 16 falls outside. Adding the second channel must leave the first as it was.
        driver.AddImageFragment(fragment, glm::translate(glm::vec3(7, 0, 14)) * glm::scale(glm::vec3(2, 2, 4)), 1);
    }
    Reopen(project);

    ASSERT_EQ(project.GetFrameCount(), 2);
    for (auto [x, expected] : {std::pair{6, 0}, {7, 640}, {8, 640}, {9, 0}})
    {
        EXPECT_EQ(Voxel(project, 1, k_height, {x, 1, 15}, 0), expected);
        EXPECT_EQ(Voxel(project, 1, k_height, {x, 1, 15}, 1), 2 * expected);
    }
    // A root voxel stands for 4 * 4 * 4 = 64 voxels. This one covers x 8 to 11, y 0 to 3 and z 12
    // to 15, where 1 * 2 * 2 = 4 are filled, so the mean is 40.
    EXPECT_EQ(Voxel(project, 1, 0, {2, 0, 3}), 640 * 4 / 64);
    EXPECT_EQ(Voxel(project, 0, 0, {2, 0, 3}), 0);
}

TEST_F(Conversion, ABoxOfAFrameOrDepthThatTheProjectLacksIsRefused)
{
    const Project project = Convert();
    ASSERT_EQ(project.GetFrameCount(), 2);
    const struct
    {
        int frame, depth;
        const char* reason;
    } cases[] = {{2, k_height, "no frame 2: it has 2"},
                 {-1, k_height, "no frame -1"},
                 {0, k_height + 1, "no depth 3: its depths are 0 to 2"},
                 {0, -1, "no depth -1"}};
    for (const auto& c : cases)
        for (const bool synchronous : {false, true})
        {
            // Opened before the request, since the reason for the refusal is looked for in the
            // log.
            const LogCapture log;
            EXPECT_FALSE(GetCustomBlock(project, c.frame, c.depth, glm::vec3(0), glm::vec3(2), synchronous).Valid())
                << c.reason;
            EXPECT_THAT(log.GetText(), testing::HasSubstr(c.reason));
        }
    EXPECT_FALSE(GetCustomBlock(Project(), 0, 0, glm::vec3(0), glm::vec3(2)).Valid());
    EXPECT_EQ(Voxel(project, 1, k_height, {1, 2, 3}), ValueAt({1, 2, 3}, 1));
}

TEST_F(Conversion, BlocksAreLocatedInTheTree)
{
    // Three bits choose a child at each level, x lowest. 001 moves by 8 in x, then 110 by 4 in y
    // and z.
    EXPECT_EQ(GetBlockOffset(Convert(), 0, 2, 0b001'110), glm::vec3(8, 4, 4));

    std::map<int, glm::ivec4> nodes;
    // One root, 8 children and 64 grandchildren make 73. Node 17 is the first child of node 2,
    // which starts at x = 2 on the finest level.
    FillTable(8, nodes, 0, 0, glm::ivec3(0), 73);
    EXPECT_EQ(nodes.size(), 73u);
    EXPECT_EQ(nodes[17], glm::ivec4(2, 0, 0, 2));

    std::map<glm::ivec3, int, comparator> leaves;
    FillTable(8, leaves, 0, 0, glm::ivec3(0), 73, 4);
    EXPECT_EQ(leaves.size(), 64u);
    EXPECT_EQ(leaves[glm::ivec3(1, 0, 0)], 10);
}

TEST_F(Conversion, ABoxOfAProjectIsASource)
{
    ProjectBoxReader reader(Convert(), VoxelBox{{3, 2, 1}, {99, 5, 6}});
    reader.SetIncludedChannels({0, 0});
    // The box is clipped to the project's extent of 16, so x keeps 16 - 3 = 13 voxels.
    EXPECT_EQ(reader.GetSize(), glm::ivec3(13, 3, 5));
    const Raster block = reader.ReadBlock({1, 1, 1}, {2, 1, 1}, 1);
    ASSERT_EQ(block.GetDataType(), reader.GetRasterType());
    // Channel 0 was asked for twice, so values lie in pairs and index 3 is the second voxel's
    // second channel: x = 3 + 1 + 1 = 5.
    EXPECT_EQ(block.Row<uint16_t>(0)[3], ValueAt({5, 3, 2}, 1));
    EXPECT_EQ(ProjectBoxReader(Project()).GetSize(), glm::ivec3(0));
}

TEST_F(Conversion, TwoProjectsAreAppendedOrStitched)
{
    const Project project = Convert();
    ProjectPairReader reader(project, project, glm::translate(glm::vec3(-10, 0, 0)));
    const auto read = [&](glm::ivec3 position, int channel = 0) {
        return reader.ReadBlock(position, glm::ivec3(1), 1).Row<uint16_t>(0)[channel];
    };

    EXPECT_EQ(reader.GetChannelsCount(), TwoChannels);
    EXPECT_EQ(read({1, 2, 3}, 0), ValueAt({1, 2, 3}, 1));
    // The second project is shifted by -10, so its voxel 11 lies over voxel 1 of the first.
    EXPECT_EQ(read({1, 2, 3}, 1), ValueAt({11, 2, 3}, 1));

    reader.SetStitchMode(true);
    reader.SetSampleMagnitude(2);
    // Together they span x from -10 to 16, which is 26 voxels, doubled to 52 by the magnitude;
    // voxels shrink by the same factor.
    EXPECT_EQ(reader.GetSize(), glm::ivec3(52, 32, 32));
    EXPECT_EQ(reader.GetVoxelDimensions(), glm::vec3(0.25f, 0.25f, 1));
    EXPECT_EQ(read({1, 4, 7}), ValueAt({0, 2, 3}, 1));
    // 22 / 2 - 10 = 1, where both have data: the second project's voxel 11 is expected, not the
    // first's voxel 1.
    EXPECT_EQ(read({22, 4, 7}), ValueAt({11, 2, 3}, 1));
    // 30 / 2 - 10 = 5. The second project would supply its voxel 15, which is padding, so the
    // first shows.
    EXPECT_EQ(read({30, 4, 7}), ValueAt({5, 2, 3}, 1));
    EXPECT_EQ(ProjectPairReader(project, Project(), glm::mat4(1)).GetSize(), glm::ivec3(0));
}
} // namespace
