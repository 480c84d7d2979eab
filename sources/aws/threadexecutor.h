#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Aws::Utils::Threading
{
/// A fixed set of threads running submitted tasks in order of submission. Destroying it drops the tasks that have
/// not begun and waits for those that have, so it must not be destroyed by one of its own tasks.
class PooledThreadExecutor
{
public:
    /// At least one thread, whatever `poolSize` says.
    explicit PooledThreadExecutor(size_t poolSize);
    PooledThreadExecutor(const PooledThreadExecutor&) = delete;
    PooledThreadExecutor& operator=(const PooledThreadExecutor&) = delete;
    ~PooledThreadExecutor();

    void Submit(std::function<void()> task);

private:
    void Serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_isStopping = false;
    std::vector<std::thread> m_threads;
};
} // namespace Aws::Utils::Threading
