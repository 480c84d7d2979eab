#pragma once

#include "foundation/voxels/conversion/blockpool.h"
#include "foundation/voxels/conversion/voxelbox.h"
#include "foundation/voxels/dataprovider.h"
#include "projectfileio/project.h"
#include "taskmanager/taskmanager.h"

#include <mutex>
#include <optional>

class ConversionRun;
class PyramidBuilder;
class TaskGroup;

/// Feeds frames of a source to the octree of a project that has a fitting geometry, within a memory limit.
///
/// A source of planes is cut into slabs one block deep. Workers scatter each plane straight into the slab's leaves, and
/// then compress those while the next slab is read, if memory allows. A source of boxes is read leaf by leaf in the
/// tree's own order, which keeps few parents open.
class FrameConverter
{
public:
    FrameConverter(DataProvider source, ProjectIO::Project project, uint64_t memoryLimit, ConversionRun& run);

    /// The work that Convert will count with the run.
    double GetWorkPerFrame() const;

    /// Writes every node of a frame, the root last, unless the run fails.
    void Convert(int sourceFrame, int projectFrame);

    /// The lowest and the highest value read so far, of a source of floating-point voxels.
    std::optional<glm::vec2> GetFloatRange() const;

private:
    /// How the memory limit is spent.
    struct Budget
    {
        int workers;
        size_t pendingPlanes;
        size_t poolBlocks;
    };

    struct Leaf
    {
        glm::ivec3 cell;
        VoxelBox data;
        WorkBlockPtr block;
    };
    using Slab = std::vector<Leaf>;

    Budget PlanBudget(uint64_t memoryLimit) const;
    void WritePadding(PyramidBuilder& pyramid);
    void ConvertSlabs(PyramidBuilder& pyramid, int frame);
    void FillSlab(const Slab& slab, int frame, const std::function<void(int planesLeft)>& beforePlane);
    void ConvertBoxes(PyramidBuilder& pyramid, int frame);
    /// Reads a box, on a worker if the source allows that, and has a worker pass it to `consume`.
    void ReadThen(TaskGroup& tasks, const VoxelBox& box, int frame, std::function<void(const Raster&)> consume);
    Raster Read(const VoxelBox& box, int frame);
    void MeasureFloats(const Raster& voxels);

    DataProvider m_source;
    ProjectIO::Project m_project;
    ConversionRun& m_run;
    const glm::ivec3 m_sourceSize;
    const Raster::DataType m_type;
    const ProjectIO::Geometry m_geometry;
    const Budget m_budget;
    BlockPool m_pool;
    TaskManager m_workers;
    mutable std::mutex m_rangeMutex;
    std::optional<glm::vec2> m_floatRange;
};
