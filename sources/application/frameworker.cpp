/*
 * Runs frames on a separate thread. The host and that thread talk through three flags under one
 * mutex, and one condition variable carries news both ways, so notifications go to all waiters.
 */
#include "application/frameworker.h"

#include "platform/crashsignals.h"

#include <future>

int FrameWorker::Start(Duties duties, bool continuous)
{
    {
        const std::lock_guard lock(m_mutex);
        m_updateRequested = true;
        m_busy = m_stop = false;
    }

    std::promise<int> started;
    std::future<int> result = started.get_future();
    m_thread = std::thread([this, duties = std::move(duties), continuous, started = std::move(started)]() mutable {
        Platform::CrashSignals::CoverThisThread();
        const int failure = duties.startUp();
        started.set_value(failure);
        if (!failure)
            Serve(duties, continuous);
        duties.leave();

        // Reached even when the start-up failed or a frame ended the run, so that Wait returns
        // false instead of blocking.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    });
    return result.get();
}

void FrameWorker::Serve(const Duties& duties, bool continuous)
{
    while (TakeRequest() && duties.frame())
    {
        // Asked for while the frame still counts as busy, so no idle moment arises and Wait
        // returns only once the run has ended.
        if (continuous)
            Request();
    }
}

bool FrameWorker::TakeRequest()
{
    std::unique_lock lock(m_mutex);
    m_busy = false;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_updateRequested || m_stop; });
    // Taking the request and becoming busy share one lock, so Wait cannot slip in between.
    m_updateRequested = false;
    m_busy = true;
    return !m_stop;
}

void FrameWorker::Request()
{
    const std::lock_guard lock(m_mutex);
    m_updateRequested = true;
    m_changed.notify_all();
}

bool FrameWorker::Wait()
{
    if (!IsStarted())
        return true;

    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stop || (!m_updateRequested && !m_busy); });
    return !m_stop;
}

void FrameWorker::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}
