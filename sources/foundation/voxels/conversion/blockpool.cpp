/*
 * Hands out equal blocks of voxels and takes them back through the deleter of the shared pointer.
 * A request is met from free memory blocks first, then from the remaining memory allowance, then
 * from free spilled blocks, and last by mapping a new scratch file. The mutex guards the two free
 * lists and the allowance; the other members are constant.
 */
#include "foundation/voxels/conversion/blockpool.h"

#include "platform/largememory.h"
#include "zrframework/zrstrings.h"

#include <stdexcept>

namespace
{
// The list must not be empty, and the caller holds the lock.
WorkBlock Pop(std::vector<WorkBlock>& blocks)
{
    WorkBlock block = std::move(blocks.back());
    blocks.pop_back();
    return block;
}
} // namespace

void WorkBlock::Rest(int firstSlice, int sliceCount)
{
    // The range ends where the slice after the last one starts: slices 2 to 4 for a first slice of
    // 2 and a count of 3.
    if (isSpilled)
        Platform::EvictMappedPages(
            {raster.GetScanLinePtr(0, firstSlice), raster.GetScanLinePtr(0, firstSlice + sliceCount)});
}

BlockPool::BlockPool(Raster::DataType type, glm::ivec3 blockSize, size_t memoryBlocks, fs::path scratchFolder)
    : m_type(type), m_blockSize(blockSize), m_scratchFolder(std::move(scratchFolder)), m_unallocated(memoryBlocks)
{
}

WorkBlockPtr BlockPool::Acquire()
{
    return {new WorkBlock(Take()), [this](WorkBlock* released) {
                const std::unique_ptr<WorkBlock> block(released);
                // Done before locking, so that giving up pages does not hold up other threads.
                block->Rest();
                const std::lock_guard lock(m_mutex);
                (block->isSpilled ? m_freeSpilled : m_freeInMemory).push_back(std::move(*block));
            }};
}

size_t BlockPool::CountAvailable() const
{
    const std::lock_guard lock(m_mutex);
    // Only a snapshot: another thread may take a block before the caller acts on it.
    return m_freeInMemory.size() + m_unallocated;
}

WorkBlock BlockPool::Take()
{
    std::unique_lock lock(m_mutex);
    if (!m_freeInMemory.empty())
        return Pop(m_freeInMemory);
    if (m_unallocated > 0)
    {
        // Never raised again, since a released block goes to the free list instead. This bounds
        // the blocks in memory.
        --m_unallocated;
        const size_t bytes = Raster::GetDataSize(m_type, m_blockSize);
        return {Raster::ConstructFromData(m_type, m_blockSize, Platform::AllocatePages(bytes))};
    }
    if (!m_freeSpilled.empty())
        return Pop(m_freeSpilled);
    // Making a file can be slow and touches no guarded member, so other threads may use the pool
    // meanwhile.
    lock.unlock();
    return CreateSpilled();
}

WorkBlock BlockPool::CreateSpilled() const
{
    // Each percent sign becomes a random hexadecimal digit, so threads that spill at once get
    // different names.
    const fs::path path = m_scratchFolder / fs::unique_path("%%%%%%%%%%%%%%%%.scratch");
    const Platform::ScratchMapping mapping = Platform::MapScratchFile(path, Raster::GetDataSize(m_type, m_blockSize));
    if (!mapping.bytes)
        throw std::runtime_error("Cannot make a scratch file in " + m_scratchFolder.string() + ": " +
                                 ZR::DescribeSystemError(mapping.error));
    const Raster raster = Raster::ConstructFromData(m_type, m_blockSize, mapping.bytes);

    // The mapping outlives the name, and without a name nothing is left behind by a crash.
    boost::system::error_code ignored;
    fs::remove(path, ignored);
    return {raster, true};
}
