/*
 * Hands out thread numbers and records what the threads of each named pool are doing. One mutex
 * guards both maps, and registering a pool keeps them in step: each number listed in m_pools has
 * an entry in m_states.
 */
#include "zrframework/zrstats/profilerstats.h"

namespace
{
// The counter starts here and is incremented before use, so the first number drawn is 1.
constexpr uint32_t k_noThreadId = 0;
thread_local uint32_t t_threadId = k_noThreadId;
} // namespace

ProfilerStats& ProfilerStats::GetInstance()
{
    static auto* const instance = new ProfilerStats;
    return *instance;
}

uint32_t ProfilerStats::GetCurrentThreadId()
{
    if (t_threadId == k_noThreadId)
        t_threadId = NewThreadId();
    return t_threadId;
}

uint32_t ProfilerStats::NewThreadId()
{
    static std::atomic<uint32_t> last = k_noThreadId;
    return ++last;
}

// Call this before the thread first asks for its number, or reports made under the earlier one
// will not match.
void ProfilerStats::AdoptThreadId(uint32_t threadId) { t_threadId = threadId; }

void ProfilerStats::RegisterThreadPool(const std::string& name, const std::vector<uint32_t>& threadIds)
{
    const std::lock_guard lock(m_mutex);
    m_pools[name] = threadIds;
    for (uint32_t id : threadIds)
        m_states[id] = Waiting;

    // Pools come and go with every project; forget the threads that no pool lists any more.
    std::map<uint32_t, ThreadState> listed;
    for (const auto& [poolName, ids] : m_pools)
        for (uint32_t id : ids)
            listed[id] = m_states[id];
    m_states = std::move(listed);
}

void ProfilerStats::SetThreadState(uint32_t threadId, ThreadState state)
{
    const std::lock_guard lock(m_mutex);
    // Reports from threads outside the registered pools are dropped, so the map cannot grow
    // through them.
    if (const auto listed = m_states.find(threadId); listed != m_states.end())
        listed->second = state;
}

std::map<std::string, std::vector<ProfilerStats::ThreadState>> ProfilerStats::GetThreadPools() const
{
    const std::lock_guard lock(m_mutex);
    std::map<std::string, std::vector<ThreadState>> pools;
    for (const auto& [name, ids] : m_pools)
    {
        std::vector<ThreadState>& states = pools[name];
        // `at` cannot fail here, since registration gives each listed thread a state.
        for (uint32_t id : ids)
            states.push_back(m_states.at(id));
    }
    return pools;
}
