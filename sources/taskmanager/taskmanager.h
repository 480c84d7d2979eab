#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// A pool of worker threads, with a way back to the frame thread.
///
/// Any thread may push and wait. `StartWorkers`, `Stop` and the destructor are for the pool's owner, never for one of
/// its workers. Tasks run and are destroyed with no lock held, so they may push more; they must not throw.
class TaskManager
{
public:
    using Continuation = std::function<void()>;

    struct Task
    {
        explicit Task(std::function<void(Continuation&)> taskWork) : work(std::move(taskWork)) {}

        /// Runs on a worker. If it fills its argument, that runs later in `ProcessMainThreadTasks`.
        std::function<void(Continuation&)> work;
        Continuation continuation;
    };

    struct MainThreadTask
    {
        explicit MainThreadTask(std::function<void()> taskWork) : work(std::move(taskWork)) {}

        std::function<void()> work;
    };

    /// Starts one worker fewer than there are hardware threads, and at least one.
    TaskManager();
    explicit TaskManager(int workerCount);
    virtual ~TaskManager();

    /// The process-wide pool, which the frame loop serves.
    static TaskManager& GetInstance();

    /// Tasks start in the order they are pushed. One pushed during `Stop` is dropped. The pool takes ownership.
    void PushTask(Task* task);
    void PushTask(std::function<void(Continuation&)> work);
    void PushTask(std::function<void()> work);

    void PushMainThreadTask(MainThreadTask* task);
    void PushMainThreadTask(std::function<void()> work);

    /// Lets the current workers finish the queue, then replaces them with `count` new ones.
    void StartWorkers(int count);

    /// Drops queued tasks and pending continuations, lets running tasks finish and joins the workers. What is pushed
    /// afterwards waits for `StartWorkers`. Does nothing to a pool without workers.
    void Stop();

    /// Drops the tasks that no worker has taken yet.
    void ClearQueue();

    /// Returns when every pushed task has run and has been destroyed or had its continuation listed, or when the pool
    /// is stopped meanwhile.
    void WaitUntilIdle();

    /// In starting order, as `ProfilerStats` knows them.
    std::vector<uint32_t> GetWorkerThreadIds() const;

    /// Runs the pending continuations, then the main-thread tasks. A task that queues itself again runs once per call.
    virtual void ProcessMainThreadTasks();

protected:
    /// Runs at most `limit` continuations and at most `limit` main-thread tasks.
    void RunPending(size_t limit);

private:
    struct Worker
    {
        std::thread thread;
        uint32_t id;
    };

    void WorkerLoop();
    std::unique_ptr<Task> TakeTask();
    void FinishTask(std::unique_ptr<Task> task);
    bool IsIdle() const { return m_queue.empty() && m_activeWorkers == 0; }

    mutable std::mutex m_mutex;
    std::condition_variable m_workCondition;
    std::condition_variable m_idleCondition;
    std::deque<std::unique_ptr<Task>> m_queue;
    std::deque<std::unique_ptr<Task>> m_finished;
    std::deque<std::unique_ptr<MainThreadTask>> m_mainThreadTasks;
    std::vector<Worker> m_workers;
    int m_activeWorkers = 0;
    uint64_t m_stopCount = 0;
    bool m_stopping = false;
};

/// Spreads the frame thread's share over frames: one continuation and one main-thread task per call.
class PacedTaskManager : public TaskManager
{
public:
    using TaskManager::TaskManager;

    void ProcessMainThreadTasks() override { RunPending(1); }
};
