#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ZR
{
class SharedGLContext;

/// Threads with OpenGL contexts of their own that share objects with the frame thread's, to fill new textures side by
/// side with it. A driver that copies texel data on the processor copies in parallel only into different textures,
/// and only when their storage was allocated with glTexStorage rather than specified with glTexImage.
///
/// Frame thread only. Where the window system makes no shared contexts there are no workers, and the frame thread does
/// every job itself.
class ContextWorkers
{
public:
    /// Call with the frame thread's context current.
    explicit ContextWorkers(int count);
    ~ContextWorkers();
    ContextWorkers(const ContextWorkers&) = delete;
    ContextWorkers& operator=(const ContextWorkers&) = delete;

    /// Calls `job(i)` for each i below `count`, on this thread and the workers, and returns once all are done and the
    /// OpenGL work of each is complete; an object that a worker filled shows its contents here once it is bound. The
    /// first exception of a job is thrown here, after the others are done.
    void Run(size_t count, const std::function<void(size_t)>& job);

    int GetWorkerCount() const { return int(m_threads.size()); }

private:
    void Work(SharedGLContext& context);
    void TakeJobs();

    std::vector<std::unique_ptr<SharedGLContext>> m_contexts;
    std::vector<std::thread> m_threads;
    uint32_t m_contextGeneration;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_stopping = false;
    uint64_t m_batch = 0;
    int m_busyWorkers = 0;

    // The batch in hand. The job and its count change only while no worker is busy.
    const std::function<void(size_t)>* m_job = nullptr;
    size_t m_jobCount = 0;
    std::atomic<size_t> m_nextJob = 0;
    std::exception_ptr m_failure;
};
} // namespace ZR
