#include "zrframework/zrgl/contextworkers.h"

#include "taskmanager/threadstart.h"
#include "zrframework/zrgl/sharedglcontext.h"
#include "zrframework/zrgl/zrgl.h"

namespace ZR
{
ContextWorkers::ContextWorkers(int count) : m_contextGeneration(GetGLContextGeneration())
{
    for (int i = 0; i < count; ++i)
    {
        if (std::unique_ptr<SharedGLContext> context = SharedGLContext::Create())
            m_contexts.push_back(std::move(context));
    }
    // A context whose thread cannot start goes unused: the frame thread does that share of the jobs.
    m_contexts.resize(StartThreads(m_threads, m_contexts.size(),
                                   [this, contexts = m_contexts.data()](size_t i) { Work(*contexts[i]); }));
}

ContextWorkers::~ContextWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();

    // Once the frame thread's context is gone, so may be the connection that the shared ones were made on.
    if (m_contextGeneration != GetGLContextGeneration())
    {
        for (std::unique_ptr<SharedGLContext>& context : m_contexts)
            static_cast<void>(context.release());
    }
}

void ContextWorkers::Run(size_t count, const std::function<void(size_t)>& job)
{
    const bool isShared = count > 1 && !m_threads.empty();
    {
        const std::lock_guard lock(m_mutex);
        m_job = &job;
        m_jobCount = count;
        m_nextJob = 0;
        m_failure = nullptr;
        if (isShared)
        {
            m_busyWorkers = GetWorkerCount();
            ++m_batch;
        }
    }
    if (isShared)
        m_wake.notify_all();
    TakeJobs();

    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_busyWorkers == 0; });
    m_job = nullptr;
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void ContextWorkers::Work(SharedGLContext& context)
{
    uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    while (true)
    {
        m_wake.wait(lock, [&] { return m_stopping || m_batch != seen; });
        if (m_stopping)
            return;
        seen = m_batch;
        lock.unlock();

        // Held for a batch only, so that no context is current on a worker when the window system goes away.
        if (m_nextJob < m_jobCount && context.MakeCurrent())
        {
            TakeJobs();
            glFinish();
            context.Release();
        }

        lock.lock();
        if (--m_busyWorkers == 0)
            m_done.notify_one();
    }
}

void ContextWorkers::TakeJobs()
{
    for (size_t i = m_nextJob++; i < m_jobCount; i = m_nextJob++)
    {
        try
        {
            (*m_job)(i);
        }
        catch (...)
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
        }
    }
}
} // namespace ZR
