/*
 * Keeps the state that a conversion's threads share with its observers: clock, work counters, the
 * first failure and the warnings. Begin resets it and End closes it; in between, tasks go through
 * Attempt, which turns an exception into the run's failure and skips work once there is one.
 * TaskGroup bounds how many tasks are unfinished and lets the pushing thread wait for them.
 */
#include "foundation/voxels/conversion/conversionrun.h"

#include "taskmanager/taskmanager.h"
#include "zrframework/zrlog.h"

#include <algorithm>
#include <chrono>

namespace
{
/// The rest stands for saving the index and the database.
constexpr double k_percentOfBlocks = 99;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
} // namespace

void ConversionRun::Begin()
{
    const std::lock_guard lock(m_errorMutex);
    m_error.clear();
    m_warnings.clear();
    m_hasFailed = false;
    m_doneWork = 0;
    m_expectedWork = 0;
    m_startTime = Now();
    // Comes last, so that an observer who sees Running no longer meets the previous run's
    // counters.
    m_phase = Phase::Running;
}

void ConversionRun::End()
{
    // Stored before the phase changes, because GetElapsedSeconds reads it as soon as the phase is
    // not Running.
    m_endTime = Now();
    m_phase = Phase::Ended;
}

void ConversionRun::Warn(const std::string& warning)
{
    Print(LogWarning, "%s", warning.c_str());
    const std::lock_guard lock(m_errorMutex);
    m_warnings.push_back(warning);
}

std::vector<std::string> ConversionRun::GetWarnings() const
{
    const std::lock_guard lock(m_errorMutex);
    return m_warnings;
}

void ConversionRun::Fail(const std::string& reason)
{
    const std::lock_guard lock(m_errorMutex);
    if (!m_hasFailed.exchange(true))
        m_error = reason.empty() ? "The conversion failed" : reason;
}

std::string ConversionRun::GetError() const
{
    const std::lock_guard lock(m_errorMutex);
    return m_error;
}

void ConversionRun::Attempt(const std::function<void()>& work)
{
    try
    {
        if (!HasFailed())
            work();
    }
    catch (const std::bad_alloc&)
    {
        Fail("There is not enough memory");
    }
    catch (const std::exception& error)
    {
        Fail(error.what());
    }
    catch (...)
    {
        Fail("The source failed without saying why");
    }
}

float ConversionRun::GetPercentage() const
{
    if (m_phase == Phase::Ended)
        return 100;
    const double expected = m_expectedWork;
    // With 50 of 200 voxels done this gives 24.75; work beyond the expected amount stays at 99.
    return expected > 0 ? static_cast<float>(k_percentOfBlocks * std::min(m_doneWork / expected, 1.0)) : 0;
}

float ConversionRun::GetElapsedSeconds() const
{
    return static_cast<float>((m_phase == Phase::Running ? Now() : m_endTime.load()) - m_startTime);
}

float ConversionRun::GetRemainingSeconds() const
{
    const float percentage = GetPercentage();
    return percentage > 0 ? GetElapsedSeconds() * (100 - percentage) / percentage : 0;
}

void TaskGroup::Push(std::function<void()> task)
{
    std::unique_lock lock(m_mutex);
    m_taskFinished.wait(lock, [this] { return m_pending < m_maxPending; });
    m_workers.PushTask(std::function<void()>([this, task = std::move(task)]() mutable {
        m_run.Attempt(task);
        // Destroys the captures before the count drops, so that blocks they hold are released by
        // the time Wait returns.
        task = nullptr;
        const std::lock_guard finishing(m_mutex);
        --m_pending;
        m_taskFinished.notify_all();
    }));
    // The lock is still held, so even a task that finishes at once cannot decrement before this.
    ++m_pending;
}

void TaskGroup::Wait()
{
    std::unique_lock lock(m_mutex);
    m_taskFinished.wait(lock, [this] { return m_pending == 0; });
}
