/*
 * Serves blocks from a cache and fills it in the background, for kinds that supply the reading of
 * one block. GetBlock answers at once with what the cache holds and, on a miss, may queue a read
 * on the pool; GetBlockSynchronous reads on the caller's thread. Both go through TryToReadBlock,
 * which records damage, and KeepInCache, which trims the cache. The first Submit makes the
 * workers, StopWorkers drops them, and a later Submit makes new ones.
 */
#include "projectfileio/kinds/cachedproject.h"

#include "platform/process.h"
#include "projectfileio/database/database.h"
#include "projectfileio/project.h"
#include "taskmanager/serialtaskqueue.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstats/profilerstats.h"

#include <algorithm>

namespace ProjectIO
{
namespace
{
size_t GetDefaultMaxCacheSize()
{
    static const size_t size = Platform::GetMemoryStatus().totalPhysical / 10 * 8;
    return size;
}
} // namespace

struct CachedProject::Workers
{
    Workers()
    {
        ProfilerStats::GetInstance().RegisterThreadPool("LZ4 Compression", pool.GetWorkerThreadIds());
        ProfilerStats::GetInstance().RegisterThreadPool("Project IO", writer.GetWorkerThreadIds());
    }

    /// The pool feeds the writer, so it goes first.
    void WaitUntilIdle()
    {
        pool.WaitUntilIdle();
        writer.WaitUntilIdle();
    }

    // Declared before the pool and so destroyed after it, because the pool's tasks hold a
    // reference to this queue.
    SerialTaskQueue writer;
    TaskManager pool;
};

// The reserver's callback holds a weak pointer, so it does nothing once the cache is gone. The
// cache is declared ahead of the reserver and already exists here.
CachedProject::CachedProject()
    : m_reserver([] {},
                 [weak = std::weak_ptr(m_cache)] {
                     if (const auto cache = weak.lock())
                         cache->EvictOldest();
                 }),
      m_maxCacheSize(GetDefaultMaxCacheSize())
{
}

CachedProject::~CachedProject() = default;

void CachedProject::InitMemoryReservation() { m_reserver.SetLimit(Platform::GetMemoryStatus().availablePhysical / 2); }

MemoryReserver CachedProject::GetReserver()
{
    // Put off until now, because a project that is never opened should cost nothing.
    if (m_reserver.GetLimit() == 0)
        InitMemoryReservation();
    return m_reserver;
}

bool CachedProject::TryToOpen(const fs::path& path, const std::function<void()>& open)
{
    try
    {
        m_paths = ProjectPaths(path);
        open();
        InitMemoryReservation();
        // Set last, so that a first opening lets no block be read before everything is ready.
        m_status = PS_VALID;
        return true;
    }
    catch (const std::exception& error)
    {
        m_db.GetDatabase().Close();
        return Fail(DescribeOpenFailure(path, error.what()));
    }
}

void CachedProject::Submit(std::function<void(SerialTaskQueue&)> task)
{
    // The lock covers the push as well, so a task can not land in workers that StopWorkers has
    // already taken.
    const std::lock_guard lock(m_workersMutex);
    if (!m_workers)
        m_workers = std::make_shared<Workers>();
    m_workers->pool.PushTask(
        std::function<void()>([task = std::move(task), &writer = m_workers->writer] { task(writer); }));
}

void CachedProject::Wait()
{
    std::shared_ptr<Workers> workers;
    {
        // The stop lock makes a caller wait out a StopWorkers in progress, when m_workers is
        // already empty and the tasks still running would be missed. Both locks are free again
        // before the waiting starts.
        const std::scoped_lock lock(m_stopMutex, m_workersMutex);
        workers = m_workers;
    }
    if (workers)
        workers->WaitUntilIdle();
}

// Must run while the derived object is whole, because queued reads hold a bare this and reach its
// GetHeader and ReadBlock. They see m_stopping and skip Load, but still call EndLoad.
void CachedProject::StopWorkers()
{
    const std::lock_guard stopLock(m_stopMutex);
    std::shared_ptr<Workers> workers;
    {
        const std::lock_guard lock(m_workersMutex);
        workers.swap(m_workers);
    }
    m_stopping = true;
    if (workers)
        workers->WaitUntilIdle();
    m_stopping = false;
}

void CachedProject::Terminate()
{
    // Comes first, so that the queued writes are done before the snapshot is taken.
    StopWorkers();
    m_db.GetDatabase().SaveSnapshot();
}

void CachedProject::Init(DataType, Channels, glm::ivec3, int, int) { RefuseWriting(); }

bool CachedProject::AddBlock(Raster, int, int, MemoryReservation, bool) { return RefuseWriting(); }

void CachedProject::FinalizeConversion()
{
    Fail("Project is not in conversion state, but 'FinalizeConversion' was called.");
}

bool CachedProject::CanRead(BlockKey key)
{
    const MainHeader header = GetHeader();
    // A project that failed to open has no blocks, and a block beyond its tree is simply not there.
    const bool isReadable = m_status != PS_INVALID;
    // A tree of height 2 has 1 + 8 + 64 = 73 nodes, so 72 is the last index accepted.
    const bool isInTree = key.frame >= 0 && key.node >= 0 && key.node < GetNodeCount(header.pyramidHeight);
    return isReadable && isInTree && !header.IsFresh();
}

Raster CachedProject::GetBlock(int path, int timePoint, bool request, std::function<bool()> stillNeeded)
{
    const BlockKey key{timePoint, path};
    if (!CanRead(key))
        return {};

    const Raster block = m_cache->Find(key);
    if (!block.Valid() && m_cache->BeginLoad(key, request))
    {
        Submit([this, key, stillNeeded = std::move(stillNeeded)](SerialTaskQueue&) {
            if (!m_stopping && (!stillNeeded || stillNeeded()))
                Load(key);
            m_cache->EndLoad(key);
        });
    }
    return block;
}

void CachedProject::Load(BlockKey key)
{
    const MainHeader header = GetHeader();
    const size_t bytes = header.GetBlockBytes();
    // Charged before the read that allocates the voxels. A block as large as the whole budget, or
    // larger, is loaded without a charge.
    const MemoryReservation charge = bytes < m_reserver.GetLimit() ? m_reserver.Reserve(bytes) : MemoryReservation();
    const BlockCache::Ticket ticket = m_cache->GetTicket();
    try
    {
        // Callers poll until a block arrives, so even a damaged one must.
        const Raster block = TryToReadBlock(key);
        KeepInCache(key, block.Valid() ? block : Raster::ConstructEmpty(header.GetRasterType(), header.blockSize),
                    ticket, charge);
    }
    catch (const std::bad_alloc&)
    {
        Print(LogError, "There is not enough memory for block %d of frame %d.", key.node, key.frame);
        FreeBlock();
    }
}

Raster CachedProject::TryToReadBlock(BlockKey key)
{
    try
    {
        return ReadBlock(key);
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory says nothing about the file, so it must not mark the block as
        // damaged. Load handles it, while GetBlockSynchronous lets it reach the caller.
        throw;
    }
    catch (const std::exception& error)
    {
        Print(LogError, "Block %d of frame %d of %s is damaged: %s", key.node, key.frame, m_paths.voxels.c_str(),
              error.what());
        m_cache->MarkDamaged(key);
        return {};
    }
}

Raster CachedProject::GetBlockSynchronous(int path, int timePoint, MemoryReservation reservation, bool keepInCache)
{
    const BlockKey key{timePoint, path};
    if (!CanRead(key))
        return {};

    // For a damaged block the cache holds zeros, which must not pass for its voxels here.
    Raster block = m_cache->Find(key);
    if (block.Valid() && !m_cache->IsDamaged(key))
        return block;

    const BlockCache::Ticket ticket = m_cache->GetTicket();
    block = TryToReadBlock(key);
    if (!block.Valid())
        return block;
    if (keepInCache)
        KeepInCache(key, block, ticket);
    if (reservation.GetSize() >= block.GetDataSize())
        block.AssignMemoryReservation(reservation);
    return block;
}

void CachedProject::KeepInCache(BlockKey key, const Raster& block, BlockCache::Ticket ticket,
                                const MemoryReservation& charge)
{
    m_cache->Insert(key, block, ticket, charge);
    UpdateCacheSize();
}

void CachedProject::UpdateCacheSize()
{
    // The minimum wins over both other bounds: with a maximum of 8 GB, a budget of 6 GB and a
    // minimum of 7 GB, the target is 7 GB.
    m_cache->EvictDownTo(std::max<size_t>(m_minCacheSize, std::min<size_t>(m_maxCacheSize, m_reserver.GetLimit())));
}

void CachedProject::SetMaxCacheSize(size_t bytes)
{
    m_maxCacheSize = bytes;
    UpdateCacheSize();
}
} // namespace ProjectIO
