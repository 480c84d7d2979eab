/*
 * Exercises project files from block arithmetic up to damaged and live-written files. The first
 * tests check geometry, node numbers, coordinates and the heap on their own; the others write the
 * fixture's nine-block project, often change its bytes through Load and Save, and compare the
 * reopened project's status, messages and blocks with freshly computed ones. Opening a project
 * that is still open yields the same implementation, so tests that want the file read anew first
 * let the project go, by an inner scope or a dropped temporary.
 */
#include "projectfileio/projectfixture.h"

#include "projectfileio/abandonedconversion.h"
#include "projectfileio/minheap.h"
#include "projectfileio/projectimplinterface.h"
#include "projectfileio/signing.h"
#include "projectfileio/storage/blockfile.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "zrframework/sha256.h"

#include <thread>

using namespace ProjectIO;
using testing::HasSubstr;

namespace
{
class StandardProjectTest : public ProjectFixture
{
};

// Polls twice with Wait in between, so that a load started by the first call can be returned by
// the second. Passing false does not load a block that was never requested, but it does renew a
// request whose block was dropped or evicted.
Raster Poll(Project& project, int frame, int node)
{
    project.GetBlock(frame, node, false);
    project.Wait();
    return project.GetBlock(frame, node, false);
}

TEST(GeometryTest, HalvesUntilABlockFits)
{
    // Width is rounded up to a multiple of 8, height and depth to a multiple of 4: in the first
    // row a depth of 100 halves to 50 and becomes 52. The fourth row is small in volume but long,
    // and its 9001 voxels halve three times to about 1125, which becomes 1128. The last row has
    // fewer than 2^26 voxels and still halves, because the bytes per voxel count as well.
    const struct
    {
        glm::ivec3 source;
        size_t bytesPerVoxel;
        uint64_t bound;
        Geometry expected;
    } cases[] = {{{2048, 2048, 100}, 2, 1 << 26, {{1024, 1024, 52}, 1}},
                 {{5, 3, 1}, 1, 1 << 24, {{8, 4, 4}, 0}},
                 {{1, 1, 1}, 1, 1 << 24, {{8, 4, 4}, 0}},
                 {{9001, 10, 1}, 1, 1 << 24, {{1128, 4, 4}, 3}},
                 {{512, 512, 128}, 16, 1 << 26, {{256, 256, 64}, 1}}};
    for (const auto& row : cases)
        EXPECT_EQ(ChooseGeometry(row.source, row.bytesPerVoxel, row.bound), row.expected) << row.source.x;
}

TEST(GeometryTest, NumbersNodesBreadthFirst)
{
    // The root and its 8 children take numbers 0 to 8, so depth 2 starts at 9. Siblings stay
    // together: cell (1, 0, 0) is the second child of the first parent, 9 + 1 = 10, while cell (2,
    // 0, 0) is the first child of the second parent, 9 + 8 = 17.
    EXPECT_EQ(GetNodeAt({1, 0, 0}, 2), 10);
    EXPECT_EQ(GetNodeAt({2, 0, 0}, 2), 17);
    for (int node = 0; node < GetNodeCount(3); ++node)
        ASSERT_EQ(GetNodeAt(LocateNode(node).cell, LocateNode(node).depth), node);
}

TEST(CoordinateFrameTest, ConvertsBetweenOriginsAndUnits)
{
    const CoordinateFrame frame({1, 2, 3}, {100, 100, 100});
    // The bottom-left origin lies at half the extent, 50 on each axis. A position of 60 is
    // therefore 10 away from it, and the factors 1, 2 and 3 turn that into 10, 20 and 30.
    EXPECT_EQ(frame.FromCustomFrame({0, 0, 0}, CoordinateFrame::BottomLeft, CoordinateFrame::Voxels), glm::vec3(50));
    EXPECT_EQ(frame.ToCustomFrame({60, 60, 60}, CoordinateFrame::BottomLeft, CoordinateFrame::Voxels),
              glm::vec3(10, 20, 30));
    // A plain length has no axis, so one factor of 2, the mean of 1, 2 and 3, serves for both
    // directions: 5 becomes 10 one way and 2.5 the other.
    EXPECT_FLOAT_EQ(frame.ToCustomFrame(5.0f, CoordinateFrame::Voxels), 10.0f);
    EXPECT_FLOAT_EQ(frame.FromCustomFrame(5.0f, CoordinateFrame::Voxels), 2.5f);
}

TEST(MinHeapTest, PopsInKeyOrderAfterKeysChange)
{
    std::vector<uint64_t> keys = {50, 10, 40, 20, 30};
    MinHeap heap(&keys);
    // Runs one past the last key on purpose: id 5 has no key, and it must not turn up among the
    // popped ids.
    for (uint64_t id = 0; id <= keys.size(); ++id)
        heap.Insert(id);
    EXPECT_EQ(heap.Top(), 1u);
    // The heap reads its keys from this vector, so changing one behind its back upsets the order
    // until RemoveIf restores it. With id 4 gone the keys are 20, 40, 45 and 50, which belong to
    // ids 3, 2, 1 and 0.
    keys[1] = 45;
    heap.RemoveIf([](uint64_t id) { return id == 4; });

    std::vector<uint64_t> order;
    while (const auto id = heap.Pop())
        order.push_back(*id);
    EXPECT_THAT(order, testing::ElementsAre(3, 2, 1, 0));
}

TEST_F(StandardProjectTest, ReopensWithItsBlocksHashAndSettings)
{
    std::string hash;
    {
        Project project = Convert(2);
        project.SetVoxelSize({1, 2, 3});
        // The single byte B5 is the micro sign in Latin-1; the reopened project returns the unit
        // as UTF-8.
        project.SetVoxelUnit("\xB5m");
        project.CreateBlockHash();
        hash = project.GetProjectHash();
        EXPECT_TRUE(WasProjectFileOpened(File(".qzg")));
        // A different spelling of the path, here the folder instead of the file and with a detour,
        // must still find the project that is already open.
        EXPECT_EQ(OpenProject(m_folder / "cells/../cells").GetImplementation(), project.GetImplementation());
    }
    // Holds only after the scope above has destroyed the last handle.
    EXPECT_FALSE(fs::exists(File("_meta")));
    EXPECT_FALSE(WasProjectFileOpened(File(".qzg")));

    Project project = Open();
    ASSERT_EQ(project.GetStatus(), PS_VALID);
    EXPECT_TRUE(ShowsFrame(project, 0, 0) && ShowsFrame(project, 1, 1));
    // With a pyramid height of 1 the source is twice the block in each direction, 14 x 12 x 8
    // voxels. Multiplied by the voxel size of 1, 2 and 3 this gives 14, 24 and 24.
    EXPECT_EQ(project.GetProjectDimensions(), glm::vec3(14, 24, 24));
    EXPECT_EQ(project.GetVoxelUnit(), "μm");
    EXPECT_EQ(project.GetProjectHash(), hash);
    EXPECT_THAT(hash, testing::MatchesRegex("[0-9a-f]{256}"));
    EXPECT_THAT(project.GetProjectCreationTime(), testing::MatchesRegex("2...-..-..T..:..:..Z"));
    EXPECT_EQ(project.GetBlockHash(), sha256(MakeBlock(0, 0).GetData(), MakeBlock(0, 0).GetDataSize()));
}

TEST_F(StandardProjectTest, AProjectFileCutShortIsRefusedInPlainWords)
{
    Convert();
    const std::string whole = Load(File(".qzg"));
    const NoAssertions noAssertions;
    // WriteFrame stores the root last, so half a file lacks it. A length of 20 ends inside the
    // header, whose 36 bytes come before the first record.
    for (const size_t length : {whole.size() / 2, size_t(20), size_t(0)})
    {
        Save(File(".qzg"), whole.substr(0, length));
        Project project = Open();
        EXPECT_EQ(project.GetStatus(), PS_INVALID) << length;
        EXPECT_THAT(project.GetLastError(),
                    testing::StartsWith(fs::canonical(File(".qzg")).string() + " cannot be opened: "))
            << length;
        // A refused project must still answer calls, with an invalid raster.
        EXPECT_FALSE(project.GetBlockSynchronous(0, 0, {}, false).Valid()) << length;
        EXPECT_FALSE(IsProjectSigned(File(".qzg"))) << length;
    }
}

// Only a header whose geometry is not that of the blocks is blamed; a damaged first block is said to be one.
TEST_F(StandardProjectTest, AHeaderThatDoesNotFitItsBlocksIsRefusedAndADamagedRootIsNotBlamedOnIt)
{
    Convert();
    const std::string whole = Load(File(".qzg"));
    // The BlockFile is a temporary, so it has let go of the file before the first damaged copy is
    // saved over it.
    const auto root =
        static_cast<size_t>(BlockFile(File(".qzg"), Platform::RandomAccessFile::Mode::Read).GetOffset(0, 0));
    // The end tag follows the payload, whose length stands in the record's own header.
    const size_t rootEnd =
        root + sizeof(RecordHeader) +
        *reinterpret_cast<const uint32_t*>(whole.data() + root + offsetof(RecordHeader, payloadSize));
    // Starts from the intact bytes each time, so damage does not add up from one call to the next.
    const auto refusal = [&](size_t at, char value, size_t count = 1) {
        std::string damaged = whole;
        damaged.replace(at, count, count, value);
        Save(File(".qzg"), damaged);
        const Project project = Open();
        EXPECT_EQ(project.GetStatus(), PS_INVALID) << at;
        return project.GetLastError();
    };
    // A block's width, height and depth, each one byte off as a bad disk leaves them.
    for (const auto& [at, value] : {std::pair<size_t, char>(8, 3), {8, 12}, {12, 2}, {16, 5}})
        EXPECT_THAT(refusal(at, value), testing::HasSubstr("Its header does not fit its blocks")) << at;
    // The start tag, the kind and the end tag of the root's record.
    for (const size_t at : {root, root + offsetof(RecordHeader, kind), rootEnd})
        EXPECT_THAT(refusal(at, 7), testing::HasSubstr("Its first block is damaged")) << at;
    // A payload that is no compressed stream at all.
    const size_t payload = root + sizeof(RecordHeader);
    EXPECT_THAT(refusal(payload, '\xff', rootEnd - payload),
                testing::HasSubstr("Its first block is damaged: it does not decompress."));
    Save(File(".qzg"), whole);
    // The restored bytes open again, which shows that each refusal came from the damage alone.
    // ShowsFrame takes a non-const reference, hence the detour through a pointer.
    EXPECT_TRUE(ShowsFrame(*std::make_unique<Project>(Open()), 0, 0));
}

// A header that disagrees with a sound index is refused, where the rebuild by scanning would take it at its word; flags
// that disagree with what follows the index give way to it, with a notice. The file is left as it was either way.
TEST_F(StandardProjectTest, AHeaderThatDisagreesWithItsFileIsRefusedOrSaidAndTheFileIsLeftAsItWas)
{
    // How the test file comes about, which decides its tail: a converted file ends in a hash, a
    // self-signed one in a signature and a hash, and a live one in neither.
    enum Source
    {
        Converted,
        SelfSigned,
        Live
    };
    enum Field : size_t
    {
        k_flags = 4,
        k_frameCount = 20,
        k_pyramidHeight = 24,
        // Not a header offset like the others but a marker: the node count lies in the index,
        // whose place is looked up in each file.
        k_indexNodes = 1000
    };
    struct Case
    {
        const char* damage;
        Source source;
        Field field;
        uint32_t value;
        /// Of the refusal, or else of the notice.
        const char* said;
        bool opens = false;
    };
    // The flags of an intact converted file. Taking 0x40000 away leaves 2 and denies the hash; the
    // cases add 0x10000 to claim a signature and 0x80000 to claim an unfinished conversion.
    constexpr uint32_t k_hashed = 0x40002;
    // The intact converted files have a pyramid height of 1, two frames and 9 nodes per frame. An
    // index of 73 nodes would fit one level more, 1 + 8 + 64.
    const Case cases[] = {
        {"pyramid height raised", Converted, k_pyramidHeight, 3, "Its header does not fit its blocks"},
        {"pyramid height lowered", Converted, k_pyramidHeight, 0, "Its header does not fit its blocks"},
        {"no frames", Converted, k_frameCount, 0, "Its header does not fit its blocks"},
        {"a frame more than it holds", Converted, k_frameCount, 3, "Its header does not fit its blocks"},
        {"more frames than its index", Converted, k_frameCount, 4, "Its header does not fit its blocks"},
        {"an index of other nodes", Converted, k_indexNodes, 73, "Its header does not fit its blocks"},
        {"signed flag set", Converted, k_flags, k_hashed | 0x10000,
         "says that it ends in a signature and a hash, where it ends in a hash and no signature", true},
        {"hash flag cleared", Converted, k_flags, 2,
         "says that it ends in neither a signature nor a hash, where it ends in a hash and no signature", true},
        {"signed flag cleared", SelfSigned, k_flags, k_hashed,
         "says that it ends in a hash and no signature, where it ends in a signature and a hash", true},
        {"unfinished flag set", Converted, k_flags, k_hashed | 0x80000,
         "says that its conversion is unfinished, where the file holds the hash of a finished one", true},
        {"frame count lowered", Live, k_frameCount, 1, "holds frame 1 beyond those that its header counts", true},
    };

    const NoAssertions noAssertions;
    for (const Case& test : cases)
    {
        // CreateProject refuses a project that exists already, so the previous case has to go
        // first.
        fs::remove_all(m_folder / "cells");
        if (test.source == Live)
        {
            Project project = CreateProject(m_folder, "cells");
            ASSERT_TRUE(project.DefineGeometry(UINT16, SingleChannel, {k_blockSize, 1}));
            // Frames are committed one by one and the conversion is never finished, so this file
            // gets no hash.
            ASSERT_TRUE(WriteFrame(project, 0) && project.CommitFrames(1) && WriteFrame(project, 1) &&
                        project.CommitFrames(2));
        }
        else
            Convert(2);
        if (test.source == SelfSigned)
        {
            ASSERT_TRUE(Sign(File(".qzg")));
        }
        // A project without a hash reports 256 zero characters. The value is taken before the
        // damage, to be compared with what the damaged file reports.
        const std::string hash = test.source == Live ? std::string(256, '\0') : Open().GetProjectHash();

        std::string damaged = Load(File(".qzg"));
        const size_t trailer = test.source == Live ? 0 : test.source == SelfSigned ? 384 : 256;
        uint64_t index = 0;
        // The last 12 bytes ahead of the hash and signature begin with the 64-bit offset of the
        // index. The node count stands 4 bytes into that index.
        std::memcpy(&index, damaged.data() + damaged.size() - trailer - 12, sizeof(index));
        const size_t at = test.field == k_indexNodes ? static_cast<size_t>(index) + 4 : test.field;
        std::memcpy(damaged.data() + at, &test.value, sizeof(test.value));
        Save(File(".qzg"), damaged);

        {
            Project project = Open();
            if (test.opens)
            {
                EXPECT_EQ(project.GetStatus(), PS_VALID) << test.damage << ": " << project.GetLastError();
                EXPECT_THAT(project.GetNotices(), testing::ElementsAre(HasSubstr(test.said))) << test.damage;
                EXPECT_TRUE(ShowsFrame(project, 0, 0)) << test.damage;
                // In the live file the lowered count of 1 wins and the second frame stays hidden;
                // the converted files keep both of theirs.
                EXPECT_EQ(project.GetFrameCount(), test.source == Live ? 1 : 2) << test.damage;
                EXPECT_EQ(project.GetProjectHash(), hash) << test.damage;
            }
            else
            {
                EXPECT_EQ(project.GetStatus(), PS_INVALID) << test.damage;
                EXPECT_THAT(project.GetLastError(), HasSubstr(test.said)) << test.damage;
            }
        }
        EXPECT_EQ(IsProjectSigned(File(".qzg")), test.source == SelfSigned) << test.damage;
        EXPECT_FALSE(IsAbandonedConversion(File(".qzg"))) << test.damage;
        // Compared after the project has been closed, so a silent repair on opening or closing
        // would show.
        EXPECT_TRUE(Load(File(".qzg")) == damaged) << test.damage;
    }
}

TEST_F(StandardProjectTest, AnExperimentItDoesNotHaveIsLoggedAndHasNothing)
{
    Project project = Convert();
    const NoAssertions noAssertions;
    const LogCapture log;
    EXPECT_EQ(project.GetNumberOfCounts("absent"), 0);
    // This experiment exists and merely has no counts, so it must not add a second entry to the
    // log.
    EXPECT_EQ(project.GetNumberOfCounts("default"), 0);
    EXPECT_EQ(log.Count("E: The project has no experiment named \"absent\""), 1u);
    EXPECT_EQ(log.Count("experiment named"), 1u);
}

TEST_F(StandardProjectTest, NeverOverwritesAProjectOrLeavesItsFolder)
{
    {
        Project project = Convert();
        EXPECT_EQ(CreateProject(m_folder, "cells").GetStatus(), PS_INVALID);
        // A converted project ignores another Init and keeps its block size.
        project.Init(UINT8, SingleChannel, {8, 8, 8}, 1, 0);
        EXPECT_EQ(project.GetBlockSize(), k_blockSize);
    }
    EXPECT_THAT(CreateProject(m_folder / "cells", "cells", true).GetLastError(), HasSubstr("exists already"));
    // Each of these names is empty or would lead to another folder than the project's own.
    for (const char* name : {"", "..", "a/b", "../escape"})
        EXPECT_EQ(CreateProject(m_folder, name).GetStatus(), PS_INVALID) << name;

    Project project = Open();
    EXPECT_TRUE(ShowsFrame(project, 0, 0));
}

TEST_F(StandardProjectTest, TheLastBlockAddedWinsAndIsReadableAtOnce)
{
    {
        Project project = Convert();
        // Replaces one block 200 times and reads it back at once, which would expose a stale cache
        // entry or index. Every third version passes true as the last argument.
        for (int version = 1; version <= 200; ++version)
        {
            ASSERT_TRUE(project.AddBlock(MakeBlock(0, 3, version), 0, 3, {}, version % 3 == 0));
            ASSERT_TRUE(Same(project.GetBlockSynchronous(0, 3, {}, true), MakeBlock(0, 3, version)));
        }
        // Refused for its type, 8 bits where the project has 16. The next call is refused for its
        // node, since the valid ones run from 0 to 8.
        EXPECT_FALSE(project.AddBlock(Raster::ConstructEmpty(Raster::R8, k_blockSize), 0, 3, {}, false));
        EXPECT_FALSE(project.AddBlock(MakeBlock(0, 0), 0, k_nodeCount, {}, false));
    }
    EXPECT_TRUE(Same(Open().GetBlockSynchronous(0, 3, {}, false), MakeBlock(0, 3, 200)));
}

TEST_F(StandardProjectTest, APollBringsBackABlockThatWasDroppedOrEvicted)
{
    Project project = Convert();
    EXPECT_FALSE(Poll(project, 0, 1).Valid());

    // The callback answers false, so the queued load is dropped and nothing reaches the cache.
    project.GetBlock(0, 1, true, [] { return false; });
    project.Wait();
    EXPECT_EQ(project.GetCacheSize(), 0u);
    EXPECT_TRUE(Same(Poll(project, 0, 1), MakeBlock(0, 1)));

    // A limit below the size of one block still keeps the latest block, 7 * 6 * 4 * 2 = 336 bytes,
    // so loading node 2 evicts node 1.
    project.SetMaxCacheSize(1);
    project.GetBlockSynchronous(0, 2, {}, true);
    EXPECT_EQ(project.GetCacheSize(), MakeBlock(0, 2).GetDataSize());
    project.Close();
    // Closing does not end the use of the project: the poll still gets its block.
    EXPECT_TRUE(Same(Poll(project, 0, 1), MakeBlock(0, 1)));
}

TEST_F(StandardProjectTest, ADamagedBlockIsZerosToAPollAndInvalidToASynchronousRead)
{
    Convert();
    std::string bytes = Load(File(".qzg"));
    bytes[36] ^= 1; // The start tag of node 8, which is written first.
    Save(File(".qzg"), bytes);

    Project project = Open();
    project.GetBlock(0, 8, true);
    // A failed load gives the poll a zero block of the right size and type. The synchronous read
    // of the same node must report the failure instead of handing out those zeros.
    EXPECT_TRUE(Same(Poll(project, 0, 8), Raster::ConstructEmpty(Raster::R16, k_blockSize)));
    EXPECT_FALSE(project.GetBlockSynchronous(0, 8, {}, true).Valid());
    EXPECT_TRUE(Same(project.GetBlockSynchronous(0, 7, {}, true), MakeBlock(0, 7)));
}

TEST_F(StandardProjectTest, GrowsLiveAndUndoesAnAbortedFrame)
{
    {
        Project project = CreateProject(m_folder, "cells");
        ASSERT_TRUE(project.DefineGeometry(UINT16, SingleChannel, {k_blockSize, 1}));
        ASSERT_TRUE(WriteFrame(project, 0) && project.CommitFrames(1) && project.RepeatPreviousFrame(1));
        // Frame 2 is never committed, and the next call overwrites a block of the committed frame
        // 0. Aborting has to undo both.
        WriteFrame(project, 2);
        project.WriteBlock(MakeBlock(0, 4, 9), 0, 4);
        project.AbortWriting();
        EXPECT_TRUE(ShowsFrame(project, 0, 0));
    }

    // Also when the index has to be rebuilt.
    fs::resize_file(File(".qzg"), fs::file_size(File(".qzg")) - 1);
    Project project = Open();
    EXPECT_EQ(project.GetFrameCount(), 2);
    EXPECT_TRUE(ShowsFrame(project, 0, 0) && ShowsFrame(project, 1, 0));
}

TEST_F(StandardProjectTest, ThreadsOpenAndDropOneProjectFreely)
{
    Convert();
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([this, thread] {
            for (int round = 0; round < 10; ++round)
            {
                Project project = Open();
                project.GetBlock(0, round % k_nodeCount, true);
                // Every thread and round makes a tag of its own, from 0 to 39, so a lost write
                // shows as a total below 40.
                EXPECT_TRUE(project.CreateTag("default", std::to_string(thread * 10 + round)));
            }
        });
    // Joins the threads, so that all tags are written before they are counted.
    threads.clear();
    EXPECT_EQ(Open().GetTags("default").size(), 40u);
}
} // namespace
