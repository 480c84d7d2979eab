#pragma once

#include "foundation/voxels/readers/hdf5/hdf5reader.h"
#include "projectfileio/kinds/foreignproject.h"

namespace ProjectIO
{
/// An Imaris file seen as an octree, without conversion. A block comes from the coarsest of the file's own levels that
/// is fine enough, averaged down the rest of the way.
class ImarisProject final : public ForeignProject
{
public:
    ~ImarisProject() override { StopWorkers(); }

    /// Call it once. A failure is reported and leaves the project invalid. Blocks are small, since the first
    /// picture waits for one to be inflated.
    bool Open(const fs::path& path, uint64_t maxBlockVoxels = 1 << 22);

    /// Does not switch; only the members that take an experiment do.
    void SetExperiment(const std::string&) override { StoreVoxelSize(); }

private:
    struct Level
    {
        int number;
        glm::ivec3 size;
        /// The full-resolution voxels that one of its voxels spans.
        glm::ivec3 scale;
    };

    Raster ReadBlock(BlockKey key) override;
    void ListLevels();
    Raster Read(const Level& level, int frame, glm::ivec3 offset, glm::ivec3 size);

    HDF5Reader m_reader;
    /// Finest first.
    std::vector<Level> m_levels;
};
} // namespace ProjectIO
