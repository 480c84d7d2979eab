#include "foundation/voxels/octree/levelvaluemaps.h"

#include "zrframework/zrlog.h"

#include <random>
#include <unordered_set>

namespace
{
/// Finest nodes asked about per block wanted. Most nodes of a sparse volume hold no block.
constexpr int k_triesPerBlock = 16;

/// The same sample every time, so that a view looks the same every time it is opened.
constexpr std::mt19937_64::result_type k_seed = 20211;

size_t BlockBytes(const ProjectIO::Project& project)
{
    return std::max<size_t>(Raster::GetDataSize(project.GetRasterType(), project.GetBlockSize()), 1);
}

std::vector<Raster> SampleFinestBlocks(ProjectIO::Project& project, int frame, const std::atomic<bool>& stop)
{
    const int height = project.GetPyramidHeight();
    const int64_t first = ProjectIO::GetFirstNodeAtDepth(height, project.GetTreeK());
    const int64_t end = ProjectIO::GetNodeCount(height, project.GetTreeK());
    const size_t wanted = std::clamp<size_t>(LevelValueMaps::k_sampleBytes / BlockBytes(project), 1, end - first);

    std::mt19937_64 random(k_seed);
    std::uniform_int_distribution<int64_t> anyFinest(first, end - 1);
    std::unordered_set<int64_t> asked;
    std::vector<Raster> blocks;
    for (size_t tries = 0; tries < wanted * k_triesPerBlock && blocks.size() < wanted && !stop; ++tries)
    {
        const int64_t node = anyFinest(random);
        if (!asked.insert(node).second || !project.DoesBlockExist(frame, int(node)))
            continue;
        Raster block = project.GetBlockSynchronous(frame, int(node), {}, false);
        if (block.Valid())
            blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<ValueMap> Measure(ProjectIO::Project project, int frame, std::shared_ptr<std::atomic<bool>> stop)
{
    const Specimens specimens = JudgeSpecimens(project.GetBlockSynchronous(frame, 0, {}, false));
    const std::vector<Raster> finest = SampleFinestBlocks(project, frame, *stop);
    if (*stop)
        return {};
    return MeasureValueMaps(finest, project.GetPyramidHeight(), project.GetTreeK(), specimens);
}
} // namespace

LevelValueMaps::LevelValueMaps(ProjectIO::Project project, int frame)
{
    // A project that is still being written may lack the blocks that a sample would need.
    if (project.GetStatus() == ProjectIO::PS_VALID && project.GetPyramidHeight() > 0 && project.GetFrameCount() > frame)
        m_measuring = std::async(std::launch::async, Measure, std::move(project), frame, m_stop);
}

LevelValueMaps::~LevelValueMaps() { *m_stop = true; }

bool LevelValueMaps::IsMeasured()
{
    if (!m_measuring.valid())
        return true;
    if (m_measuring.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    try
    {
        m_maps = m_measuring.get();
    }
    catch (const std::exception& error)
    {
        // Every level keeps being drawn as stored, as before the measurement.
        Print(LogWarning, "The levels of the volume cannot be measured: %s", error.what());
    }
    return true;
}

const ValueMap& LevelValueMaps::Of(int level)
{
    IsMeasured();
    return level >= 0 && level < int(m_maps.size()) ? m_maps[level] : m_identity;
}
