/*
 * Runs one helper-graph calculation on its own thread and any number of path searches on the task
 * pool. The calculation reports through atomics that the owner polls, while searches carry launch
 * numbers so that only the latest sets the not-found flag.
 */
#include "toolchain/tools/swc/swclinking.h"

#include "taskmanager/taskmanager.h"

#include <chrono>

SWCLinking::~SWCLinking()
{
    StopCalculation();
    WaitForSearches();
}

void SWCLinking::StartCalculation(SWCManager& manager, pointVec nodes)
{
    // Joins the old worker before its nodes are replaced; assigning to a joinable thread would
    // also terminate the program.
    StopCalculation();
    manager.SetHelperNodes(nodes);
    m_stop = false;
    m_finished = false;
    m_connections = 0;
    m_calculating = true;
    m_worker = std::thread([this, &manager, ticket = manager.HoldForBackgroundWork()]() mutable {
        // Stored before m_finished is set, so whoever sees the flag reads the final count.
        // Negative results become 0.
        m_connections = uint64_t(std::max<int64_t>(manager.RecalculateHelperGraph(m_stop), 0));
        ticket.reset();
        m_calculating = false;
        m_finished = true;
    });
}

std::optional<uint64_t> SWCLinking::TakeFinishedCalculation()
{
    // The exchange hands each result out once.
    if (!m_finished.exchange(false))
        return std::nullopt;
    if (m_worker.joinable())
        m_worker.join();
    return m_connections.load();
}

void SWCLinking::StopCalculation()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

void SWCLinking::LaunchSearch(SWCManager& manager, std::vector<int64_t> selection)
{
    PruneFinishedSearches();
    const uint64_t launch = ++m_shared->latestLaunch;
    auto done = std::make_shared<std::promise<void>>();
    m_searches.push_back(done->get_future());
    // A search dropped from the pool's queue breaks its promise, which readies its future all the same.
    TaskManager::GetInstance().PushTask([done, shared = m_shared, &manager, selection = std::move(selection), launch,
                                         ticket = manager.HoldForBackgroundWork()] {
        const auto isLatest = [&] { return shared->latestLaunch == launch; };
        const bool found = manager.ComputeShortestPath(selection, true, isLatest);
        // Checked again because a newer launch may have come during the search.
        if (isLatest())
            shared->pathNotFound = !(found || manager.GetIsDirectLinkingEnabled());
        done->set_value();
    });
}

void SWCLinking::PruneFinishedSearches()
{
    std::erase_if(m_searches, [](const std::future<void>& search) {
        return search.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

void SWCLinking::WaitForSearches()
{
    // Futures from a promise do not block when destroyed, so the wait must be explicit.
    for (std::future<void>& search : m_searches)
        search.wait();
    m_searches.clear();
}
