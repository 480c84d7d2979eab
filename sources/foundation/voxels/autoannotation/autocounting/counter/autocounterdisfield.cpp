/*
 * Counts objects by cutting the region of interest into tiles, filtering each into a distance
 * field and climbing to its bright spots. In a tiled run, main-thread tasks filter the tiles and
 * pass each field to a climb task; the last climb to finish merges all the points and sends them
 * back to the frame thread. A direct run works through the tiles before `Run` returns, climbing on
 * the GPU and inserting points tile by tile. The tasks share a state that can outlive the counter,
 * and its reset flag tells them to stop.
 */
#include "foundation/voxels/autoannotation/autocounting/counter/autocounterdisfield.h"

#include "configsettings/configmanager.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/autoannotation/autocounting/climber.h"
#include "foundation/voxels/imageprocessing/filters/counting/gpuclimb.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raster.h"
#include "foundation/voxels/raycasting/volumetexture.h"
#include "projectfileio/project.h"
#include "projects/baseproject.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtime.h"

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace AutoCounting;

/// What the counter's tasks share with it. Once `isReset` is set they do nothing more.
struct AutoCounterDisField::State
{
    State(const glm::vec3& voxelSize, const glm::vec3& kernel) : climber(voxelSize, kernel) {}

    Climber climber;
    CountingPointManager* countingPoints = nullptr;
    std::pair<glm::vec3, glm::vec3> roi;
    int64_t startTime = ZR::GetTimeMicroseconds();

    // Guards `collected` and `tilesDone`, which the climb tasks update together.
    std::mutex mutex;
    std::vector<glm::vec3> collected;
    int tilesDone = 0;

    std::atomic<int> tilesQueued = 0;
    std::atomic<int> climbsStarted = 0;
    std::atomic<bool> isReset = false;
    std::atomic<bool> isHandedOver = false;
};

namespace
{
/// The counting kernel in finest voxels, at least 1.
glm::vec3 KernelInVoxels(const glm::vec3& voxelSize)
{
    // The setting is a physical length: 6 with voxels of (1, 2, 8) gives (6, 3, 0.75), and the
    // last is raised to 1.
    return glm::max(glm::vec3(ConfigManager::GetFloatVariable("autoCountKernel")) / voxelSize, glm::vec3(1));
}

/// An empty region of interest is the whole volume.
std::pair<glm::vec3, glm::vec3> RegionOfInterest(const ROIManager& roi, const glm::vec3& dimensions)
{
    // Physical coordinates are centred on the volume, so a size of 100 runs from -50 to 50.
    if (roi.GetMin() == glm::vec3(0) && roi.GetMax() == glm::vec3(0))
        return {-dimensions * 0.5f, dimensions * 0.5f};
    return {roi.GetMin(), roi.GetMax()};
}
} // namespace

AutoCounterDisField::AutoCounterDisField(BaseProject& project, TaskManager& taskManager, float threshold, bool tiled)
    : m_convolution(project.GetProjectFile().GetVoxelSize(), threshold),
      m_distanceField(project.GetProjectFile().GetVoxelSize(), threshold),
      m_octree(project.GetOctree()),
      m_taskManager(taskManager),
      m_voxelSize(project.GetProjectFile().GetVoxelSize()),
      m_tiled(tiled)
{
    const ProjectIO::Project file = project.GetProjectFile();
    m_tree = {file.GetProjectDimensionsInUnitVoxels(), file.GetBlockSize(), file.GetPyramidHeight(), file.GetTreeK()};
    const glm::vec3 kernel = KernelInVoxels(m_voxelSize);
    m_state = std::make_shared<State>(m_voxelSize, kernel);
    m_state->countingPoints = project.GetCountingPointManager();
    // Needs `m_tree` filled in first, because an empty region takes its size from the tree's
    // extent.
    m_state->roi = RegionOfInterest(*project.GetROIManager(), glm::vec3(m_tree.extent) * m_voxelSize);
    m_convolution.SetKernelSize(kernel);
    m_convolution.SetChannel(ConfigManager::GetIntVariable("autoCountChn"));
}

// Queued tasks hold the state by shared pointer and can still read the flag after this. The tile
// tasks also use `this`, so destroy the counter on the main thread, where none of them can be
// halfway through.
AutoCounterDisField::~AutoCounterDisField() { m_state->isReset = true; }

float AutoCounterDisField::GetProgress()
{
    const State& state = *m_state;
    if (state.isHandedOver)
        return 1;
    // Climbs started make up a fifth of the progress and the point filtering the rest: 10 of 40
    // started with no filtering yet gives 0.05. The lower bound of 1 avoids dividing by zero
    // before tiles are queued.
    const float started = float(state.climbsStarted) / float(std::max(state.tilesQueued.load(), 1));
    return std::min(started * 0.2f + state.climber.GetProgress() * 0.8f, 1.0f);
}

void AutoCounterDisField::Run()
{
    m_useLowRes = ConfigManager::GetBoolVariable("autoCountUseLowRes");
    const auto& [roiMin, roiMax] = m_state->roi;
    const std::vector<VoxelRange> tiles =
        PlanTiles(RegionInVoxels(roiMin, roiMax, m_voxelSize, m_tree.extent), m_tree.blockSize);
    if (tiles.empty())
    {
        Print(LogInfo, "The region of interest holds no voxel of the volume: nothing to count.");
        // Handing over nothing still marks the count as finished, so the progress reaches 1.
        HandOver(*m_state, {});
        return;
    }
    if (m_tiled)
        QueueTiles(tiles);
    else
        RunDirect(tiles);
}

std::optional<AutoCounterDisField::FilteredTile> AutoCounterDisField::FilterTile(const VoxelRange& tile)
{
    // The finest resident node that holds the tile, or the root, loaded or not.
    TileNode node = FindContainingNode(m_tree, tile);
    VolumeTexture* texture = m_octree->GetNodeByID(node.id);
    // With low resolution set the condition holds at every level above 0, so the walk ends at the
    // root. The root's texture is taken without asking whether it is valid.
    while ((m_useLowRes || !texture || !texture->IsValid()) && node.level > 0)
    {
        node = ToParentNode(m_tree, node);
        texture = m_octree->GetNodeByID(node.id);
    }
    if (!texture)
        return std::nullopt;

    // Has to follow the walk, as region, origin and scale all depend on the node it ended on.
    const TilePlacement placement = PlaceTile(m_tree, node, tile);
    const glm::vec3 scale(placement.scale);
    auto output = std::make_shared<VolumeTexture>();
    m_convolution.SetRegion(placement.start, placement.size, scale);
    m_convolution.SetInputTexture(texture);
    m_convolution.SetOutputTexture(output);
    const std::shared_ptr<Raster> field = m_convolution.Apply();
    // The second filter works on the texture and raster of the first, and the same two objects are
    // returned, so both filters must have run by then.
    m_distanceField.SetTexture(output);
    m_distanceField.SetRaster(field);
    m_distanceField.Apply();
    return FilteredTile{field, output, RasterOrigin(m_tree, node, placement, m_voxelSize), scale};
}

void AutoCounterDisField::RunDirect(const std::vector<VoxelRange>& tiles)
{
    State& state = *m_state;
    for (const VoxelRange& tile : tiles)
    {
        if (const std::optional<FilteredTile> filtered = FilterTile(tile))
        {
            state.countingPoints->InsertTempPoints(ClimbOnGPU(state.climber, *filtered->texture,
                                                              filtered->field->GetSize(), filtered->origin,
                                                              filtered->scale),
                                                   state.roi);
        }
    }
    // The points are already inserted; this call switches on their drawing and marks the count as
    // finished.
    HandOver(state, {});
}

void AutoCounterDisField::QueueTiles(const std::vector<VoxelRange>& tiles)
{
    State& state = *m_state;
    {
        const std::lock_guard lock(state.mutex);
        state.collected.clear();
        state.tilesDone = 0;
    }
    state.climbsStarted = 0;
    // Must be set before a task is pushed, because the climbs recognise the last tile by comparing
    // with it.
    state.tilesQueued = int(tiles.size());
    // One tile's filters per frame. A tile looks up its node's texture when it runs, since the octree may have
    // evicted or replaced it meanwhile.
    for (const VoxelRange& tile : tiles)
    {
        m_taskManager.PushMainThreadTask([this, state = m_state, tile] {
            if (state->isReset)
                return;
            const std::optional<FilteredTile> filtered = FilterTile(tile);
            m_convolution.ReleaseInputs();
            m_distanceField.ReleaseInputs();
            // The texture stays on this thread, which frees it.
            QueueClimb(filtered ? filtered->field : nullptr, filtered ? filtered->origin : glm::vec3(0),
                       filtered ? filtered->scale : glm::vec3(1));
        });
    }
}

// A tile without a texture arrives here with a null field and is queued all the same. Skipping it
// would leave `tilesDone` short of `tilesQueued`, and the points would never be filtered or handed
// over.
void AutoCounterDisField::QueueClimb(std::shared_ptr<Raster> field, const glm::vec3& origin, const glm::vec3& scale)
{
    m_taskManager.PushTask([state = m_state, field, origin, scale](TaskManager::Continuation& handOver) {
        if (state->isReset)
            return;
        ++state->climbsStarted;
        std::vector<glm::vec3> points;
        if (field)
            points = state->climber.ClimbOnCPU(*field, origin, scale);

        // Taken after the climb, so that climbs can run side by side. The last task keeps it while
        // filtering, when no other climb has points left to add.
        const std::lock_guard lock(state->mutex);
        state->collected.insert(state->collected.end(), points.begin(), points.end());
        // With three tiles, the tasks that bring the count to 1 and 2 leave here and the one that
        // reaches 3 filters for all.
        if (++state->tilesDone != state->tilesQueued)
            return;
        Print(LogInfo, "%d points before filtering", int(state->collected.size()));
        std::vector<glm::vec3> result = state->climber.FilterPoints(state->collected);
        Print(LogInfo, "%d points after filtering", int(result.size()));
        // The counting points belong to the frame thread.
        handOver = [state, result = std::move(result)] { HandOver(*state, result); };
    });
}

// Must run on the frame thread, which owns the counting points.
void AutoCounterDisField::HandOver(State& state, const std::vector<glm::vec3>& points)
{
    // Checked again because the counter may have gone between the filtering and this call.
    if (state.isReset)
        return;
    state.countingPoints->InsertTempPoints(points, state.roi);
    state.countingPoints->SetDrawTempPoints(true);
    state.countingPoints->SetDrawLastTempPoints(true);
    // Set after the points are in, so a progress of 1 from this flag means they have been
    // inserted.
    state.isHandedOver = true;
    Print(LogInfo, "---------------------- time = %.2f s", float(ZR::GetTimeMicroseconds() - state.startTime) * 1e-6f);
}
