/*
 * Runs queued tasks one after another on a dedicated thread. `Push` appends under the mutex and
 * wakes the thread, whose `Run` loop alternates between `Take` and running what it got until
 * `Take` returns null. The mutex, both conditions, the deque and the flags sit in a shared
 * `State`, so they stay valid when a task destroys the queue.
 */
#include "taskmanager/serialtaskqueue.h"

#include "zrframework/zrstats/profilerstats.h"

/// Shared with the thread, which outlives the queue when one of its own tasks destroys it.
struct SerialTaskQueue::State
{
    using Task = std::unique_ptr<TaskManager::MainThreadTask>;

    void Run()
    {
        ProfilerStats& profiler = ProfilerStats::GetInstance();
        while (Task task = Take())
        {
            profiler.SetCurrentThreadState(ProfilerStats::Working);
            task->work();
            profiler.SetCurrentThreadState(ProfilerStats::Waiting);
        }
    }

    Task Take()
    {
        std::unique_lock lock(mutex);
        // The previous task was destroyed when the loop body in `Run` ended, so a waiter woken
        // here knows its captures are gone too.
        busy = false;
        if (queue.empty())
            idleCondition.notify_all();
        workCondition.wait(lock, [this] { return stopped || !queue.empty(); });
        if (stopped)
            return nullptr;

        busy = true;
        Task task = std::move(queue.front());
        queue.pop_front();
        return task;
    }

    void RequestStop()
    {
        // Declared before the lock, so the tasks die after it is released: a capture whose
        // destructor pushes would otherwise lock the mutex twice.
        std::deque<Task> dropped;
        const std::lock_guard lock(mutex);
        dropped.swap(queue);
        stopped = true;
        workCondition.notify_all();
        idleCondition.notify_all();
    }

    std::mutex mutex;
    std::condition_variable workCondition;
    std::condition_variable idleCondition;
    std::deque<Task> queue;
    bool busy = false;
    bool stopped = false;
};

SerialTaskQueue::SerialTaskQueue()
    : m_state(std::make_shared<State>()),
      m_threadId(ProfilerStats::NewThreadId()),
      m_thread([state = m_state, id = m_threadId] {
          ProfilerStats::AdoptThreadId(id);
          state->Run();
      })
{
}

SerialTaskQueue::~SerialTaskQueue()
{
    Stop();
    // Still joinable only when a task is the caller, and destroying a joinable `std::thread` ends
    // the program.
    if (m_thread.joinable())
        m_thread.detach();
}

void SerialTaskQueue::Push(TaskManager::MainThreadTask* task)
{
    State::Task owned(task);
    const std::lock_guard lock(m_state->mutex);
    if (m_state->stopped)
        return;
    m_state->queue.push_back(std::move(owned));
    m_state->workCondition.notify_one();
}

void SerialTaskQueue::Push(std::function<void()> work) { Push(new TaskManager::MainThreadTask(std::move(work))); }

void SerialTaskQueue::Stop()
{
    m_state->RequestStop();
    if (ProfilerStats::GetCurrentThreadId() != m_threadId && m_thread.joinable())
        m_thread.join();
}

void SerialTaskQueue::WaitUntilIdle()
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    state.idleCondition.wait(lock, [&] { return state.stopped || (state.queue.empty() && !state.busy); });
}
