/*
 * Drives the thread pool, its paced variant and the serial queue through the orders of events that
 * are easiest to get wrong: stopping, clearing, restarting and pushing from within tasks. Workers
 * run the pushed tasks, and a task may leave a continuation, which waits until the test's own
 * thread calls `ProcessMainThreadTasks`. Most tests record what ran in a plain string or counter,
 * which works because the pool's waits and joins put the accesses in order. Latches, promises and
 * guards that report their destruction stand in for sleeps.
 */
#include "support/base/fewthreads.h"
#include "taskmanager/serialtaskqueue.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrstats/profilerstats.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <latch>

using testing::ElementsAre;

namespace
{
/// Calls `action` when its last copy goes.
std::shared_ptr<void> OnDestruction(std::function<void()> action)
{
    // A `shared_ptr` built from null and a deleter still calls the deleter when its last owner
    // goes. A task that captures one thus reports its end whether it ran or was dropped.
    return {nullptr, [action = std::move(action)](void*) { action(); }};
}

TEST(TaskManager, WorksWithTheThreadsThatTheSystemCouldStart)
{
    ExpectAPoolServesWithTheThreadsThatTheSystemCouldStart([](int threads, std::function<void()> task) {
        auto pool = std::make_shared<TaskManager>(threads);
        pool->PushTask(std::move(task));
        // The deleter made for `TaskManager` goes along with the `void` pointer, so dropping the
        // result destroys the pool properly.
        return std::shared_ptr<void>(pool);
    });
}

TEST(TaskManager, ListsEveryContinuationBeforeItIsIdle)
{
    TaskManager pool(4);
    const std::thread::id frameThread = std::this_thread::get_id();
    int continued = 0;
    // The window between a task's end and the listing of its continuation is tiny, hence the many
    // rounds. If the pool went idle too early, `continued` would lag behind `round`.
    for (int round = 1; round <= 2000; ++round)
    {
        pool.PushTask([&](TaskManager::Continuation& then) {
            EXPECT_NE(std::this_thread::get_id(), frameThread);
            then = [&] { continued += std::this_thread::get_id() == frameThread; };
        });
        pool.WaitUntilIdle();
        pool.ProcessMainThreadTasks();
        ASSERT_EQ(continued, round);
    }
}

TEST(TaskManager, FrameThreadTasksMayPushMore)
{
    TaskManager pool(1);
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        pool.PushMainThreadTask(again);
    };
    // The continuation pushes `again` during the first call below, and that same call runs it. The
    // copy that `again` then pushes of itself must wait for the next call, or the first would
    // never return.
    pool.PushTask([&](TaskManager::Continuation& then) { then = [&] { pool.PushMainThreadTask(again); }; });
    pool.WaitUntilIdle();

    pool.ProcessMainThreadTasks();
    EXPECT_EQ(runs, 1);
    pool.ProcessMainThreadTasks();
    EXPECT_EQ(runs, 2);
}

TEST(TaskManager, PacedPoolRunsOneOfEachPerFrame)
{
    PacedTaskManager pool(1);
    std::string ran;
    // One worker takes the tasks in order, so continuation a is listed before b.
    for (char name : {'a', 'b'})
        pool.PushTask([&, name](TaskManager::Continuation& then) { then = [&, name] { ran += name; }; });
    for (char name : {'1', '2', '3'})
        pool.PushMainThreadTask([&, name] { ran += name; });
    pool.WaitUntilIdle();

    // A frame runs one continuation, then one frame thread task. The third has no continuation
    // left and runs only task 3.
    for (const char* expected : {"a1", "a1b2", "a1b23"})
    {
        pool.ProcessMainThreadTasks();
        EXPECT_EQ(ran, expected);
    }
}

TEST(TaskManager, StopDropsWhatIsPendingAndKeepsWhatIsPushedAfterwards)
{
    TaskManager pool(1);
    std::string ran;
    std::latch started(1), queueDropped(1);
    // The only worker finishes this before it starts the next task, so its continuation is already
    // listed when `Stop` comes and has to be dropped.
    pool.PushTask([&](TaskManager::Continuation& then) { then = [&] { ran += "continuation "; }; });
    pool.PushTask([&](TaskManager::Continuation& then) {
        started.count_down();
        // Holds the worker until the queued task below is destroyed. `Stop` must therefore empty
        // the queue before it joins the worker, or both would wait forever.
        queueDropped.wait();
        // Pushed while `Stop` is under way, so it is dropped like the tasks before it.
        pool.PushTask([&] { ran += "during "; });
        ran += "running ";
        then = [&] { ran += "late "; };
    });
    pool.PushTask([&, guard = OnDestruction([&] { queueDropped.count_down(); })] { ran += "queued "; });
    started.wait();

    pool.Stop();
    EXPECT_TRUE(pool.GetWorkerThreadIds().empty());
    pool.PushTask([&] { ran += "after"; });
    // With the pool already stopped, a second `Stop` must leave the task just pushed alone.
    pool.Stop();
    pool.StartWorkers(2);
    pool.WaitUntilIdle();
    pool.ProcessMainThreadTasks();
    EXPECT_EQ(ran, "running after");
}

TEST(TaskManager, ClearQueueDropsTasksAndWakesWaiters)
{
    // Without workers nothing can take the task, so only `ClearQueue` can end the wait. If the
    // waiter comes late, it finds the queue empty and returns at once.
    TaskManager pool(0);
    pool.PushTask([] { FAIL(); });
    std::jthread waiter([&] { pool.WaitUntilIdle(); });
    pool.ClearQueue();
    waiter.join();
    pool.StartWorkers(1);
    pool.WaitUntilIdle();
}

TEST(TaskManager, WorkersReportToTheProfiler)
{
    TaskManager pool(1);
    ProfilerStats& profiler = ProfilerStats::GetInstance();
    profiler.RegisterThreadPool("pool", pool.GetWorkerThreadIds());
    pool.PushTask([&] { EXPECT_THAT(profiler.GetThreadPools()["pool"], ElementsAre(ProfilerStats::Working)); });
    pool.WaitUntilIdle();
    // The worker must have reported that it waits before the pool counts as idle, or this would
    // sometimes still see it working.
    EXPECT_THAT(profiler.GetThreadPools()["pool"], ElementsAre(ProfilerStats::Waiting));
}

TEST(TaskManager, EveryTaskIsDestroyedOnceWhileThePoolIsRestartedUnderLoad)
{
    constexpr int k_threads = 8, k_tasksEach = 1000;
    std::atomic<int> destroyed = 0, worked = 0;
    int continued = 0;
    {
        TaskManager pool(8);
        std::atomic<int> producing = k_threads;
        std::vector<std::jthread> producers;
        for (int i = 0; i < k_threads; ++i)
            producers.emplace_back([&] {
                for (int n = 0; n < k_tasksEach; ++n)
                {
                    // The guard lives in the task itself, so running, clearing, stopping and
                    // destroying the pool each have to release it: 8 * 1000 = 8000 times in all.
                    pool.PushTask([&, guard = OnDestruction([&] { ++destroyed; })](TaskManager::Continuation& then) {
                        ++worked;
                        then = [&] { pool.PushMainThreadTask([&] { ++continued; }); };
                    });
                    if (n % 50 == 0)
                        pool.WaitUntilIdle();
                    if (n % 300 == 0 && pool.GetWorkerThreadIds().size() == 3)
                        pool.ClearQueue();
                }
                --producing;
            });
        // Has to go on until the last producer is done, as a producer in `WaitUntilIdle` may need
        // the workers that this loop starts again.
        for (int round = 0; producing > 0; ++round)
        {
            pool.ProcessMainThreadTasks();
            if (round % 2 == 0)
                pool.Stop();
            pool.StartWorkers(1 + round % 8);
        }
    }
    // The inner scope has joined the producers and then destroyed the pool, so leftover tasks are
    // counted as well.
    EXPECT_EQ(destroyed, k_threads * k_tasksEach);
    // Continuations may be dropped by a `Stop`, so there is only an upper bound.
    EXPECT_LE(continued, worked);
}

TEST(SerialTaskQueue, KeepsEachProducersOrder)
{
    SerialTaskQueue queue;
    std::array<int, 8> next{};
    {
        std::vector<std::jthread> producers;
        for (int& counter : next)
            producers.emplace_back([&] {
                for (int n = 0; n < 500; ++n)
                    queue.Push([&counter, n] { counter += counter == n; });
                queue.WaitUntilIdle();
            });
    }
    EXPECT_THAT(next, testing::Each(500));
}

TEST(SerialTaskQueue, MayBeStoppedAndDestroyedByItsOwnTask)
{
    auto queue = std::make_unique<SerialTaskQueue>();
    std::promise<void> pushed;
    auto finished = std::make_shared<std::promise<void>>();
    queue->Push([&, finished] {
        // Waits until the second task is queued, so that `Stop` really has a pending task to drop.
        pushed.get_future().wait();
        queue->Stop();
        queue->Push([] { FAIL(); });
        // Destroys the queue from within its own task. The lambda goes on to use its captured
        // `finished`, so the queue must keep the running task alive until it returns.
        queue.reset();
        finished->set_value();
    });
    queue->Push([] { FAIL(); });
    pushed.set_value();
    finished->get_future().wait();
}
} // namespace
