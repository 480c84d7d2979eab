#include "taskmanager/taskmanager.h"

#include "platform/crashsignals.h"
#include "taskmanager/threadstart.h"
#include "zrframework/zrstats/profilerstats.h"

#include <algorithm>
#include <limits>
#include <utility>

// A task's captures may push tasks or release memory as they go, so no task is ever destroyed under the lock.

namespace
{
int DefaultWorkerCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1); }

template <typename T>
std::unique_ptr<T> PopFront(std::deque<std::unique_ptr<T>>& list)
{
    std::unique_ptr<T> front = std::move(list.front());
    list.pop_front();
    return front;
}

/// Runs up to `limit` of the entries that are listed now, each with the lock released.
template <typename T>
void RunListed(std::mutex& mutex, std::deque<std::unique_ptr<T>>& list, std::function<void()> T::*callable,
               size_t limit)
{
    std::unique_lock lock(mutex);
    for (size_t remaining = std::min(limit, list.size()); remaining > 0 && !list.empty(); --remaining)
    {
        std::unique_ptr<T> entry = PopFront(list);
        lock.unlock();
        ((*entry).*callable)();
        entry.reset();
        lock.lock();
    }
}
} // namespace

TaskManager::TaskManager() : TaskManager(DefaultWorkerCount()) {}

TaskManager::TaskManager(int workerCount) { StartWorkers(workerCount); }

TaskManager::~TaskManager()
{
    Stop();
    m_stopping = true;
    ClearQueue();
    while (!m_mainThreadTasks.empty())
        PopFront(m_mainThreadTasks);
}

TaskManager& TaskManager::GetInstance()
{
    static TaskManager instance;
    return instance;
}

void TaskManager::PushTask(Task* task)
{
    std::unique_ptr<Task> owned(task);
    const std::lock_guard lock(m_mutex);
    if (m_stopping)
        return;
    m_queue.push_back(std::move(owned));
    m_workCondition.notify_one();
}

void TaskManager::PushTask(std::function<void(Continuation&)> work) { PushTask(new Task(std::move(work))); }

void TaskManager::PushTask(std::function<void()> work)
{
    PushTask(new Task([work = std::move(work)](Continuation&) { work(); }));
}

void TaskManager::PushMainThreadTask(MainThreadTask* task)
{
    std::unique_ptr<MainThreadTask> owned(task);
    const std::lock_guard lock(m_mutex);
    m_mainThreadTasks.push_back(std::move(owned));
}

void TaskManager::PushMainThreadTask(std::function<void()> work)
{
    PushMainThreadTask(new MainThreadTask(std::move(work)));
}

void TaskManager::StartWorkers(int count)
{
    if (!m_workers.empty())
        WaitUntilIdle();
    Stop();

    const std::lock_guard lock(m_mutex);
    std::vector<uint32_t> ids(std::max(count, 0));
    std::ranges::generate(ids, &ProfilerStats::NewThreadId);
    // Whatever allocates does so before the first thread starts: a running thread that is not yet a worker would
    // end the program if an exception passed it by.
    m_workers.reserve(ids.size());
    std::vector<std::thread> threads;
    threads.reserve(ids.size());
    // Where the system starts fewer, the pool works with those; where it starts none, that is thrown.
    StartThreadPool(threads, ids.size(), [this, ids](size_t i) {
        Platform::CrashSignals::CoverThisThread();
        ProfilerStats::AdoptThreadId(ids[i]);
        WorkerLoop();
    });
    for (size_t i = 0; i < threads.size(); ++i)
        m_workers.push_back({std::move(threads[i]), ids[i]});
}

void TaskManager::Stop()
{
    std::unique_lock lock(m_mutex);
    if (m_workers.empty())
        return;
    m_stopping = true;
    ++m_stopCount;
    std::vector<Worker> workers = std::exchange(m_workers, {});
    auto unstarted = std::exchange(m_queue, {});
    auto finished = std::exchange(m_finished, {});
    m_workCondition.notify_all();
    m_idleCondition.notify_all();
    lock.unlock();

    // Before the join: a running task may be waiting for memory that these hold.
    unstarted.clear();
    finished.clear();
    for (Worker& worker : workers)
        worker.thread.join();

    lock.lock();
    m_stopping = false;
}

void TaskManager::ClearQueue()
{
    std::deque<std::unique_ptr<Task>> dropped;
    const std::lock_guard lock(m_mutex);
    dropped.swap(m_queue);
    m_idleCondition.notify_all();
}

void TaskManager::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    const uint64_t stopCount = m_stopCount;
    m_idleCondition.wait(lock, [&] { return IsIdle() || m_stopping || m_stopCount != stopCount; });
}

std::vector<uint32_t> TaskManager::GetWorkerThreadIds() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<uint32_t> ids;
    for (const Worker& worker : m_workers)
        ids.push_back(worker.id);
    return ids;
}

void TaskManager::ProcessMainThreadTasks() { RunPending(std::numeric_limits<size_t>::max()); }

void TaskManager::RunPending(size_t limit)
{
    RunListed(m_mutex, m_finished, &Task::continuation, limit);
    RunListed(m_mutex, m_mainThreadTasks, &MainThreadTask::work, limit);
}

void TaskManager::WorkerLoop()
{
    ProfilerStats& profiler = ProfilerStats::GetInstance();
    while (std::unique_ptr<Task> task = TakeTask())
    {
        profiler.SetCurrentThreadState(ProfilerStats::Working);
        task->work(task->continuation);
        profiler.SetCurrentThreadState(ProfilerStats::Waiting);
        FinishTask(std::move(task));
    }
}

std::unique_ptr<TaskManager::Task> TaskManager::TakeTask()
{
    std::unique_lock lock(m_mutex);
    m_workCondition.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    if (m_stopping)
        return nullptr;
    ++m_activeWorkers;
    return PopFront(m_queue);
}

// The worker counts as active until its task is listed or gone, so whoever sees the pool idle also sees that.
void TaskManager::FinishTask(std::unique_ptr<Task> task)
{
    if (task->continuation)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_stopping)
            m_finished.push_back(std::move(task));
    }
    task.reset();

    const std::lock_guard lock(m_mutex);
    --m_activeWorkers;
    if (IsIdle())
        m_idleCondition.notify_all();
}
