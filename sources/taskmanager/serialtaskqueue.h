#pragma once

#include "taskmanager/taskmanager.h"

/// Runs callables one at a time, in order, on a thread of its own. Any thread may push and wait.
class SerialTaskQueue
{
public:
    SerialTaskQueue();

    /// Stops the queue. It may be destroyed by one of its own tasks.
    ~SerialTaskQueue();

    SerialTaskQueue(const SerialTaskQueue&) = delete;
    SerialTaskQueue& operator=(const SerialTaskQueue&) = delete;

    /// The queue takes ownership. After `Stop` the task is dropped.
    void Push(TaskManager::MainThreadTask* task);
    void Push(std::function<void()> work);

    /// Drops what is queued and ends the thread for good. Waits for the running task, unless that is the caller.
    void Stop();

    /// Returns when every pushed task has run and been destroyed, or the queue is stopped.
    void WaitUntilIdle();

    std::vector<uint32_t> GetWorkerThreadIds() const { return {m_threadId}; }

private:
    struct State;

    std::shared_ptr<State> m_state;
    uint32_t m_threadId;
    std::thread m_thread;
};
