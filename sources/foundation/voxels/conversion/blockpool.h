#pragma once

#include "foundation/voxels/raster.h"
#include "platform/fs.h"

#include <mutex>
#include <vector>

/// The voxels of one node while it is being built.
struct WorkBlock
{
    Raster raster;
    /// Backed by a scratch file, for want of memory.
    bool isSpilled = false;

    /// Tells that these slices will not be needed soon. A spilled block gives up the memory under them.
    void Rest(int firstSlice, int sliceCount);
    void Rest() { Rest(0, raster.GetSize().z); }
};

using WorkBlockPtr = std::shared_ptr<WorkBlock>;

/// Equal blocks, reused so that their pages are faulted in only once. Thread-safe; must outlive its blocks.
class BlockPool
{
public:
    /// At most `memoryBlocks` are kept in memory; any more go to nameless files in `scratchFolder`.
    BlockPool(Raster::DataType type, glm::ivec3 blockSize, size_t memoryBlocks, fs::path scratchFolder);

    /// A block with arbitrary contents, which returns to the pool on release. Never waits. Throws if the scratch
    /// folder has no room.
    WorkBlockPtr Acquire();

    /// How many can be acquired now without spilling.
    size_t CountAvailable() const;

private:
    WorkBlock Take();
    WorkBlock CreateSpilled() const;

    const Raster::DataType m_type;
    const glm::ivec3 m_blockSize;
    const fs::path m_scratchFolder;

    mutable std::mutex m_mutex;
    size_t m_unallocated;
    std::vector<WorkBlock> m_freeInMemory;
    std::vector<WorkBlock> m_freeSpilled;
};
