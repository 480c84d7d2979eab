#include "aws/threadexecutor.h"

#include "taskmanager/threadstart.h"

#include <algorithm>

namespace Aws::Utils::Threading
{
PooledThreadExecutor::PooledThreadExecutor(size_t poolSize)
{
    StartThreadPool(m_threads, std::max<size_t>(poolSize, 1), [this](size_t) { Serve(); });
}

PooledThreadExecutor::~PooledThreadExecutor()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_isStopping = true;
        m_tasks.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void PooledThreadExecutor::Submit(std::function<void()> task)
{
    {
        const std::scoped_lock lock(m_mutex);
        if (m_isStopping)
            return;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void PooledThreadExecutor::Serve()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_isStopping || !m_tasks.empty(); });
            if (m_isStopping)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}
} // namespace Aws::Utils::Threading
