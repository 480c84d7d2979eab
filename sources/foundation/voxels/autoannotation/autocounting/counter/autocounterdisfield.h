#pragma once

#include "foundation/voxels/autoannotation/autocounting/countingtiles.h"
#include "foundation/voxels/imageprocessing/filters/counting/countingfilters.h"

#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <utility>

class BaseProject;
class CountingPointManager;
class OctreeDriver;
class TaskManager;

/// A count of the objects of one channel in the region of interest, which the project holds while it runs.
class IAutoCounter
{
public:
    virtual ~IAutoCounter() = default;

    virtual void Run() = 0;
    /// 0 to 1; exactly 1 once the points have been handed to the counting points.
    virtual float GetProgress() = 0;
};

/// Counts on the blocks that the graphics card holds, each tile at the finest level loaded for it: the channel is
/// smoothed, turned into a distance field, climbed to its maxima, and the end points are merged into one point per
/// object, which become the project's temporary counting points.
///
/// Tiled, `Run` queues a tile's filters for each frame on the project's task manager, and its climb for a worker; the
/// last climb merges the points of all tiles, so objects on tile borders are merged across them. Direct, `Run` does
/// every tile at once and merges each tile's points alone. Frame thread only. Destroying the counter ends the count:
/// its queued tasks then do nothing.
class AutoCounterDisField : public IAutoCounter
{
public:
    /// `threshold` is a fraction of the full intensity, from 1/255 to 1.
    AutoCounterDisField(BaseProject& project, TaskManager& taskManager, float threshold, bool tiled);
    ~AutoCounterDisField() override;

    void Run() override;
    float GetProgress() override;

private:
    struct State;
    struct FilteredTile
    {
        std::shared_ptr<Raster> field;
        std::shared_ptr<VolumeTexture> texture;
        glm::vec3 origin;
        glm::vec3 scale;
    };

    /// Nothing if the octree has no texture for the tile.
    std::optional<FilteredTile> FilterTile(const AutoCounting::VoxelRange& tile);
    void RunDirect(const std::vector<AutoCounting::VoxelRange>& tiles);
    void QueueTiles(const std::vector<AutoCounting::VoxelRange>& tiles);
    /// No field for a tile without a texture, which then only counts as done.
    void QueueClimb(std::shared_ptr<Raster> field, const glm::vec3& origin, const glm::vec3& scale);
    static void HandOver(State& state, const std::vector<glm::vec3>& points);

    std::shared_ptr<State> m_state;
    SeparableConvFilter m_convolution;
    DistanceFieldFilter m_distanceField;
    OctreeDriver* m_octree;
    TaskManager& m_taskManager;
    AutoCounting::TreeShape m_tree;
    glm::vec3 m_voxelSize;
    bool m_tiled;
    bool m_useLowRes = false;
};
