#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

/// What the worker pools and the memory budget are doing, for the profiler window to show. Thread-safe.
class ProfilerStats
{
public:
    enum ThreadState : uint8_t
    {
        Waiting,
        Working,
        Throttled, ///< Waiting for room in a memory budget.
    };

    /// Never destroyed, so workers may report while the process exits.
    static ProfilerStats& GetInstance();

    /// Threads are known by small numbers that are never used twice. A thread gets one when it first asks, unless it
    /// adopts one that its creator drew for it.
    static uint32_t GetCurrentThreadId();
    static uint32_t NewThreadId();
    static void AdoptThreadId(uint32_t threadId);

    /// Replaces any pool of that name. Its threads show as waiting until they next report.
    void RegisterThreadPool(const std::string& name, const std::vector<uint32_t>& threadIds);
    void SetThreadState(uint32_t threadId, ThreadState state);
    void SetCurrentThreadState(ThreadState state) { SetThreadState(GetCurrentThreadId(), state); }

    /// The state of each thread of each pool, by pool name.
    std::map<std::string, std::vector<ThreadState>> GetThreadPools() const;

    void SetReservedMemory(uint64_t bytes) { m_reservedMemory = bytes; }
    uint64_t GetReservedMemory() const { return m_reservedMemory; }
    void SetCacheSize(uint64_t bytes) { m_cacheSize = bytes; }
    uint64_t GetCacheSize() const { return m_cacheSize; }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<uint32_t>> m_pools;
    std::map<uint32_t, ThreadState> m_states;
    std::atomic<uint64_t> m_reservedMemory = 0;
    std::atomic<uint64_t> m_cacheSize = 0;
};
