#pragma once

#include "projectfileio/projectimplinterface.h"
#include "projectfileio/storage/blockcache.h"
#include "projectfileio/storage/mainheader.h"

#include <atomic>

class SerialTaskQueue;

namespace ProjectIO
{
/// What the kinds of project share: a cache of blocks, a memory budget, and the workers that fill the one within the
/// other. A kind supplies its header and reads single blocks; its destructor must call `StopWorkers`.
class CachedProject : public ProjectImplInterface
{
public:
    ~CachedProject() override;

    void InitMemoryReservation() override;
    void Terminate() override;
    void Wait() override;

    // Refused, unless the kind can be written.
    void Init(DataType dataType, Channels channels, glm::ivec3 blockSize, int frameCount, int pyramidHeight) override;
    bool AddBlock(Raster block, int path, int timePoint, MemoryReservation reservation, bool keepInCache) override;
    void FinalizeConversion() override;
    void CreateIndex() override {}

    using ProjectImplInterface::GetBlock;
    Raster GetBlock(int path, int timePoint, bool request, std::function<bool()> stillNeeded) override;
    Raster GetBlockSynchronous(int path, int timePoint, MemoryReservation reservation, bool keepInCache) override;
    bool DoesBlockExist(int, int) override { return true; }
    bool HasDamagedBlocks() override { return m_cache->HasDamaged(); }

    void FreeBlock() override { m_cache->EvictOldest(); }
    void UpdateCacheSize() override;
    MemoryReserver GetReserver() override;
    size_t GetCacheSize() override { return m_cache->GetSize(); }
    void SetMinCacheSize(size_t bytes) override { m_minCacheSize = bytes; }
    void SetMaxCacheSize(size_t bytes) override;
    size_t GetMaxCacheSize() override { return m_maxCacheSize; }

    ProjectStatus GetStatus() override { return m_status; }
    int GetFrameCount() override { return GetHeader().frameCount; }
    int GetPyramidHeight() override { return GetHeader().pyramidHeight; }
    glm::ivec3 GetBlockSize() override { return GetHeader().blockSize; }
    Channels GetChannelCount() override { return GetHeader().channels; }
    DataType GetDataType() override { return GetHeader().dataType; }

protected:
    CachedProject();

    virtual MainHeader GetHeader() const = 0;
    /// Called from any thread, with a node of the tree and a frame that is not negative. Throws if it is damaged.
    virtual Raster ReadBlock(BlockKey key) = 0;

    /// Runs `open`, after which the project is valid; or reports what that throws, and leaves it invalid.
    bool TryToOpen(const fs::path& path, const std::function<void()>& open);

    /// Runs the task on one of the workers, and hands it the queue that writes to the file.
    void Submit(std::function<void(SerialTaskQueue&)> task);
    /// Drops the queued reads and finishes the queued writes.
    void StopWorkers();

    void KeepInCache(BlockKey key, const Raster& block, BlockCache::Ticket ticket,
                     const MemoryReservation& charge = {});

    std::atomic<ProjectStatus> m_status = PS_INVALID;
    /// The budget's callback may outlive the project.
    const std::shared_ptr<BlockCache> m_cache = std::make_shared<BlockCache>();

private:
    struct Workers;

    bool CanRead(BlockKey key);
    Raster TryToReadBlock(BlockKey key);
    void Load(BlockKey key);

    MemoryReserver m_reserver;
    std::atomic<size_t> m_minCacheSize = 0;
    std::atomic<size_t> m_maxCacheSize;

    std::mutex m_workersMutex;
    std::shared_ptr<Workers> m_workers;
    /// Held while the workers wind down.
    std::mutex m_stopMutex;
    std::atomic<bool> m_stopping = false;
};
} // namespace ProjectIO
