/*
 * Cuts frames of a source into leaf blocks and hands them to a PyramidBuilder, which writes them
 * and their ancestors. Nodes without data are written first; then the source is read plane by
 * plane into slabs of leaves, or box by box, as it allows. Workers, pending planes and pooled
 * blocks are all derived from the memory limit. Task groups wait in their destructors, so what
 * their tasks refer to must be declared before them or outlive the call.
 */
#include "foundation/voxels/conversion/frameconverter.h"

#include "foundation/voxels/conversion/conversionrun.h"
#include "foundation/voxels/conversion/pyramidbuilder.h"
#include "foundation/voxels/voxeldispatch.h"
#include "zrframework/zrstats/profilerstats.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace
{
/// A busy worker holds a block, its parent and the compressed copy, and perhaps the box that was read.
constexpr uint64_t k_blocksPerWorker = 4;
/// Planes on their way into a slab may take this fraction of the limit.
constexpr uint64_t k_planeShare = 8;
} // namespace

// The members depend on one another in the order of their declaration: the budget needs size, type
// and geometry, and the pool and the workers need the budget.
FrameConverter::FrameConverter(DataProvider source, ProjectIO::Project project, uint64_t memoryLimit,
                               ConversionRun& run)
    : m_source(source),
      m_project(project),
      m_run(run),
      m_sourceSize(source.GetSize()),
      m_type(source.GetRasterType()),
      m_geometry(project.GetGeometry()),
      m_budget(PlanBudget(memoryLimit)),
      m_pool(m_type, m_geometry.blockSize, m_budget.poolBlocks, fs::absolute(project.GetPathToQzgFile()).parent_path()),
      m_workers(m_budget.workers)
{
    ProfilerStats::GetInstance().RegisterThreadPool("ConversionDriver", m_workers.GetWorkerThreadIds());
}

// For a limit of 1024 MiB, blocks of 1 MiB, planes of 8 MiB and 16 cores, this gives 16 workers,
// 1024 / 8 / 8 = 16 pending planes and 1024 - 16 = 1008 pooled blocks.
FrameConverter::Budget FrameConverter::PlanBudget(uint64_t memoryLimit) const
{
    const uint64_t blockBytes = Raster::GetDataSize(m_type, m_geometry.blockSize);
    const uint64_t planeBytes = Raster::GetDataSize(m_type, {m_sourceSize.x, m_sourceSize.y, 1});
    const uint64_t blocks = std::max(memoryLimit / blockBytes, k_blocksPerWorker);
    // The standard library may report 0 when it does not know the number of cores.
    const uint64_t cores = std::max(std::thread::hardware_concurrency(), 1u);

    const uint64_t workers = std::min(blocks / k_blocksPerWorker, cores);
    // At least one plane, because a TaskGroup that allows no pending task would wait forever in
    // Push.
    const uint64_t planes = std::clamp<uint64_t>(memoryLimit / k_planeShare / planeBytes, 1, 2 * workers);
    return {static_cast<int>(workers), planes, blocks - workers};
}

// A source voxel counts once when read, and a node counts as a full block when written, padding
// included. A source of 100 voxels a side in nine blocks of 64 a side makes 1,000,000 + 9 *
// 262,144 = 3,359,296.
double FrameConverter::GetWorkPerFrame() const
{
    const auto nodes = static_cast<double>(ProjectIO::GetNodeCount(m_geometry.pyramidHeight));
    return VoxelBox{glm::ivec3(0), m_sourceSize}.GetVolume() +
           nodes * VoxelBox{glm::ivec3(0), m_geometry.blockSize}.GetVolume();
}

void FrameConverter::Convert(int sourceFrame, int projectFrame)
{
    PyramidBuilder pyramid(m_project, projectFrame, m_sourceSize, m_pool, m_run);
    // Finishes before any leaf is added, so the root, which always holds data, is still the last
    // node written. No node is written twice, since the builder passes only through nodes with
    // data.
    WritePadding(pyramid);
    if (m_source.HasSupportOfArbitraryReads())
        ConvertBoxes(pyramid, sourceFrame);
    else
        ConvertSlabs(pyramid, sourceFrame);
}

void FrameConverter::WritePadding(PyramidBuilder& pyramid)
{
    // Declared before the task group, whose destructor waits for the tasks that refer to this
    // block. One block serves every empty node.
    Raster zeros;
    TaskGroup tasks(m_workers, m_run, 2 * m_budget.workers);
    for (int node = 0; node < ProjectIO::GetNodeCount(m_geometry.pyramidHeight) && !m_run.HasFailed(); ++node)
    {
        const auto [cell, depth] = ProjectIO::LocateNode(node);
        if (!pyramid.GetDataInCell(cell, depth).IsEmpty())
            continue;
        if (!zeros.Valid())
            zeros = Raster::ConstructEmpty(m_type, m_geometry.blockSize);
        tasks.Push([&, node] { pyramid.Write(zeros, node); });
    }
}

void FrameConverter::ConvertSlabs(PyramidBuilder& pyramid, int frame)
{
    Slab unwritten;
    TaskGroup writing(m_workers, m_run, 2 * m_budget.workers);
    const auto writeLeaves = [&](size_t count) {
        for (; count > 0; --count, unwritten.pop_back())
            writing.Push([&pyramid, leaf = std::move(unwritten.back())]() mutable {
                pyramid.AddLeaf(leaf.cell, std::move(leaf.block));
            });
    };

    const glm::ivec3 cells = pyramid.GetCellsWithData(m_geometry.pyramidHeight).end;
    const size_t leavesPerSlab = static_cast<size_t>(cells.x) * cells.y;
    for (int z = 0; z < cells.z && !m_run.HasFailed(); ++z)
    {
        // Leaves of the last slab are handed over one by one until the pool can supply the next
        // slab. If that is not enough, the wait below lets the queued tasks finish and give their
        // blocks back. With memory to spare, the leaves stay here and are written during the next
        // slab's reading.
        while (m_pool.CountAvailable() < leavesPerSlab && !unwritten.empty())
            writeLeaves(1);
        if (m_pool.CountAvailable() < leavesPerSlab)
            writing.Wait();

        Slab slab;
        VoxelBox{{0, 0, z}, {cells.x, cells.y, z + 1}}.ForEach([&](glm::ivec3 cell) {
            slab.push_back({cell, pyramid.GetDataInCell(cell, m_geometry.pyramidHeight), m_pool.Acquire()});
        });
        // The file takes one writer at a time, so the last slab's leaves are spread among this one's planes.
        FillSlab(slab, frame, [&](int planesLeft) { writeLeaves(unwritten.size() / planesLeft); });
        // FillSlab has waited for its planes, so these blocks are complete and may be written from
        // now on.
        unwritten = std::move(slab);
    }
    // No further slab follows whose planes could carry these leaves.
    writeLeaves(unwritten.size());
}

void FrameConverter::FillSlab(const Slab& slab, int frame, const std::function<void(int planesLeft)>& beforePlane)
{
    // The leaves of a slab lie in one layer of cells and share their z range, so the first can
    // stand for all. The slab must not be empty.
    const VoxelBox& first = slab.front().data;
    TaskGroup filling(m_workers, m_run, m_budget.pendingPlanes);
    for (int z = first.begin.z; z < first.end.z && !m_run.HasFailed(); ++z)
    {
        // The count includes the current plane, so the last call passes 1 and hands over whatever
        // is left. Ten leaves over four planes go as 2, 2, 3 and 3.
        beforePlane(first.end.z - z);
        const VoxelBox plane = VoxelBox::At({0, 0, z}, {m_sourceSize.x, m_sourceSize.y, 1});
        ReadThen(filling, plane, frame, [&slab, slice = z - first.begin.z](const Raster& voxels) {
            for (const auto& [cell, data, block] : slab)
            {
                const glm::ivec3 size = data.GetSize();
                // Planes may be copied at the same time without a lock, because each fills its own
                // slice: with blocks of 64, plane 70 goes to slice 6 of the second layer. At the
                // volume's edge only the part with data is copied.
                block->raster.CopyFrom(voxels, {data.begin.x, data.begin.y, 0}, {size.x, size.y, 1}, {0, 0, slice});
                block->Rest(slice, 1);
            }
        });
    }
}

void FrameConverter::ConvertBoxes(PyramidBuilder& pyramid, int frame)
{
    const int height = m_geometry.pyramidHeight;
    TaskGroup tasks(m_workers, m_run, m_budget.workers);
    for (int64_t node = ProjectIO::GetFirstNodeAtDepth(height);
         node < ProjectIO::GetNodeCount(height) && !m_run.HasFailed(); ++node)
    {
        const glm::ivec3 cell = ProjectIO::LocateNode(static_cast<int>(node)).cell;
        const VoxelBox box = pyramid.GetDataInCell(cell, height);
        // WritePadding has already written this leaf.
        if (box.IsEmpty())
            continue;
        ReadThen(tasks, box, frame, [this, &pyramid, cell](const Raster& voxels) {
            // Even a whole block is copied: the padding of a reader's rows is arbitrary, and would reach the hash.
            WorkBlockPtr block = m_pool.Acquire();
            block->raster.Place(voxels, glm::ivec3(0));
            pyramid.AddLeaf(cell, std::move(block));
        });
    }
}

void FrameConverter::ReadThen(TaskGroup& tasks, const VoxelBox& box, int frame,
                              std::function<void(const Raster&)> consume)
{
    // Without concurrent reads, the pushing thread reads, one box after another, and only the
    // consumer goes to a worker. A failed read then throws out of Convert instead of being caught
    // by the run's Attempt. The lambdas copy the box, since the caller's goes out of scope before
    // they run.
    if (m_source.HasSupportOfConcurrentReads())
        tasks.Push([=, this] { consume(Read(box, frame)); });
    else
        tasks.Push([consume, voxels = Read(box, frame)] { consume(voxels); });
}

Raster FrameConverter::Read(const VoxelBox& box, int frame)
{
    // What the reader tells of its own failure names the file and the reason, which the place alone does not.
    TakeReadFailure();
    const Raster voxels = m_source.ReadBlock(box.begin, box.GetSize(), frame);
    // The size and type must match exactly, because consumers copy by the box they asked for, into
    // blocks of the project's type.
    if (!voxels.Valid() || !voxels.GetData() || voxels.GetSize() != box.GetSize() || voxels.GetDataType() != m_type)
    {
        const std::string failure = TakeReadFailure();
        throw std::runtime_error(ZR::Format("The source could not be read at (%d, %d, %d) in frame %d", box.begin.x,
                                            box.begin.y, box.begin.z, frame) +
                                 (failure.empty() ? "" : ": " + failure));
    }
    m_run.CountWork(box.GetVolume());
    MeasureFloats(voxels);
    return voxels;
}

void FrameConverter::MeasureFloats(const Raster& voxels)
{
    if (voxels.GetComponentType() != ProjectIO::FLOAT && voxels.GetComponentType() != ProjectIO::HALF_FLOAT)
        return;
    // Starts inverted, so that the first number replaces both ends.
    glm::vec2 range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    const int rowValues = voxels.GetSize().x * voxels.GetChannelCount();
    DispatchComponentType(voxels.GetComponentType(), [&]<class T>() {
        // Values that are not a number are ignored: comparisons with them are false, and std::min
        // and std::max then return their first argument, the range so far. Rows are addressed one
        // by one because they may be padded.
        for (int z = 0; z < voxels.GetSize().z; ++z)
            for (int y = 0; y < voxels.GetSize().y; ++y)
                for (const T* value = voxels.Row<T>(y, z); value < voxels.Row<T>(y, z) + rowValues; ++value)
                    range = {std::min(range.x, float(*value)), std::max(range.y, float(*value))};
    });

    // Taken once per box, after the scan, so workers hold each other up only for the merge.
    const std::lock_guard lock(m_rangeMutex);
    m_floatRange =
        m_floatRange ? glm::vec2(std::min(m_floatRange->x, range.x), std::max(m_floatRange->y, range.y)) : range;
}

// Empty for a source of integers, and until the first box has been measured.
std::optional<glm::vec2> FrameConverter::GetFloatRange() const
{
    const std::lock_guard lock(m_rangeMutex);
    return m_floatRange;
}
