#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TaskManager;

/// What the threads of one conversion share with each other and with whoever watches. Thread-safe.
class ConversionRun
{
public:
    /// Starts afresh, at 0 percent.
    void Begin();
    /// Stops the clock and moves to 100 percent.
    void End();

    /// Work is counted in voxels read or written.
    void ExpectWork(double voxels) { m_expectedWork = voxels; }
    void CountWork(double voxels) { m_doneWork += voxels; }

    /// Logs what the user should know of the run's result, and keeps it.
    void Warn(const std::string& warning);
    std::vector<std::string> GetWarnings() const;

    /// The first reason is kept.
    void Fail(const std::string& reason);
    bool HasFailed() const { return m_hasFailed; }
    std::string GetError() const;

    /// Does `work` unless the run has failed; an exception from it fails the run.
    void Attempt(const std::function<void()>& work);

    /// Below 100 until End.
    float GetPercentage() const;
    float GetElapsedSeconds() const;
    float GetRemainingSeconds() const;

private:
    enum class Phase
    {
        NotStarted,
        Running,
        Ended
    };

    std::atomic<Phase> m_phase = Phase::NotStarted;
    std::atomic<double> m_startTime = 0;
    std::atomic<double> m_endTime = 0;
    std::atomic<double> m_expectedWork = 0;
    std::atomic<double> m_doneWork = 0;
    std::atomic<bool> m_hasFailed = false;
    mutable std::mutex m_errorMutex;
    std::string m_error;
    std::vector<std::string> m_warnings;
};

/// Tasks of a run that can be waited for together. One thread pushes and waits.
class TaskGroup
{
public:
    TaskGroup(TaskManager& workers, ConversionRun& run, size_t maxPending)
        : m_workers(workers), m_run(run), m_maxPending(maxPending)
    {
    }
    ~TaskGroup() { Wait(); }

    /// Waits while `maxPending` tasks are unfinished, then has a worker attempt this one.
    void Push(std::function<void()> task);
    /// Returns when every task has run and has let go of what it captured.
    void Wait();

private:
    TaskManager& m_workers;
    ConversionRun& m_run;
    const size_t m_maxPending;
    std::mutex m_mutex;
    std::condition_variable m_taskFinished;
    size_t m_pending = 0;
};
