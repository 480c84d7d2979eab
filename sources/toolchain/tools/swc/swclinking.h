#pragma once

#include "foundation/swcmanager/swcmanager.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

/// The background work of the tracing tool's linking mode: the helper-graph calculation on a thread of its own, and
/// path previews on the task pool. Each holds a ticket of the manager it was started on, which waits for it before it
/// goes. Started, polled and waited for on the frame thread; the destruction waits for everything.
class SWCLinking
{
public:
    SWCLinking() = default;
    SWCLinking(const SWCLinking&) = delete;
    SWCLinking& operator=(const SWCLinking&) = delete;
    ~SWCLinking();

    /// Makes `nodes` the manager's helper nodes, and joins them on a thread of its own.
    void StartCalculation(SWCManager& manager, pointVec nodes);
    bool IsCalculating() const { return m_calculating; }
    /// Once after each calculation has ended: the number of connections it made.
    std::optional<uint64_t> TakeFinishedCalculation();
    /// Has a running calculation stop early, and waits for it.
    void StopCalculation();

    /// Shows the path from the selection's last but one node to its last as the manager's preview, and tells whether
    /// one was found. A search that ends after a later one was launched changes nothing.
    void LaunchSearch(SWCManager& manager, std::vector<int64_t> selection);
    /// The searches launched so far no longer change anything when they end.
    void SupersedeSearches() { ++m_shared->latestLaunch; }
    /// The latest search found no path, and direct linking was off.
    bool IsPathNotFound() const { return m_shared->pathNotFound; }
    void ClearPathNotFound() { m_shared->pathNotFound = false; }
    void WaitForSearches();
    size_t GetPendingSearchCount() const { return m_searches.size(); }

private:
    /// What a search writes, which outlives the searches that may still be queued.
    struct Shared
    {
        std::atomic<bool> pathNotFound = false;
        std::atomic<uint64_t> latestLaunch = 0;
    };

    void PruneFinishedSearches();

    std::thread m_worker;
    std::atomic<bool> m_calculating = false;
    std::atomic<bool> m_finished = false;
    std::atomic<bool> m_stop = false;
    std::atomic<uint64_t> m_connections = 0;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::list<std::future<void>> m_searches; ///< In launch order.
};
