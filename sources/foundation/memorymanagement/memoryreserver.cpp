/*
 * Accounts for bytes against a limit and makes callers wait until their request fits.
 * MemoryReserver::Reserve counts the bytes in the shared MemoryReserverImpl and wraps them in a
 * MemoryReservation, whose State hands them back when it is destroyed. A reservation can itself be
 * the source of smaller ones, which return their bytes either to it or to its own reserver. The
 * owner's callbacks must run without the mutex, because dropping a reservation inside them leads
 * to Release, which locks it.
 */
#include "foundation/memorymanagement/memoryreserver.h"

#include "zrframework/zrstats/profilerstats.h"
#include "zrframework/zrverify.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
/// How long to wait for a release before asking the owner again.
constexpr std::chrono::milliseconds k_retryInterval{10};

/// `SetLimit` gives up after asking this often in a row for nothing: the rest is then held by others than the owner.
constexpr int k_maxFruitlessRequests = 50;

class MemoryReserverImpl final : public IMemoryReserverImpl
{
public:
    void Reset(std::function<void()> purgeCallback, std::function<void()> freeCallback) override
    {
        const std::lock_guard lock(m_mutex);
        SetUsed(0);
        m_purgeCallback = std::move(purgeCallback);
        m_freeCallback = std::move(freeCallback);
    }

    void Reserve(size_t additionalSpace) override
    {
        m_purgeCallback();

        std::unique_lock lock(m_mutex);
        while (!Fits(additionalSpace))
        {
            AskForRoom(lock);
            // Tested after asking, so even an impossible request gives the owner one chance to
            // free memory. The limit is read anew each round, as another thread may change it
            // while the lock is released.
            if (additionalSpace >= m_limit)
                break;
        }
        // Counted even when over the limit, so that the later Release balances.
        SetUsed(m_used + additionalSpace);
        const size_t cacheSize = m_limit;
        lock.unlock();

        QZCHECK(additionalSpace < cacheSize, "Critical error. Trying to allocate more memory than allowed");
    }

    void SetLimit(size_t limit) override
    {
        std::unique_lock lock(m_mutex);
        m_limit = limit;
        // Any release resets the count. Fifty rounds in vain, each waiting 10 ms, amount to about
        // half a second plus the time spent in the callback.
        for (int fruitless = 0; m_used > m_limit && fruitless < k_maxFruitlessRequests;)
            fruitless = AskForRoom(lock) ? 0 : fruitless + 1;
    }

    void Release(size_t size) override
    {
        const std::lock_guard lock(m_mutex);
        // Capped so that the unsigned count stops at 0: releasing 10 with 4 in use leaves 0.
        SetUsed(m_used - std::min(size, m_used));
        ++m_releaseCount;
        m_released.notify_all();
    }

    size_t GetLimit() override
    {
        const std::lock_guard lock(m_mutex);
        return m_limit;
    }

    size_t GetUsed() override
    {
        const std::lock_guard lock(m_mutex);
        return m_used;
    }

private:
    // Avoids adding, which could overflow; the first test keeps the subtraction from wrapping.
    // With a limit of 100 and 60 in use, 39 fits (60 < 61) but 40 does not (60 < 60). Under a
    // limit of 0 not even size 0 fits.
    bool Fits(size_t size) const { return size < m_limit && m_used < m_limit - size; }

    void SetUsed(size_t used)
    {
        m_used = used;
        ProfilerStats::GetInstance().SetReservedMemory(used);
    }

    /// Calls the owner with the lock released. True if any thread gave bytes back then or shortly after.
    bool AskForRoom(std::unique_lock<std::mutex>& lock)
    {
        // Read before unlocking, so that a release made inside the callback counts. Its
        // notification comes before the wait, but wait_for checks the condition before it sleeps.
        const uint64_t releaseCount = m_releaseCount;
        lock.unlock();
        m_freeCallback();
        lock.lock();
        return m_released.wait_for(lock, k_retryInterval, [&] { return m_releaseCount != releaseCount; });
    }

    // Guards the limit and both counts. The callbacks are called without it, which is why Reset
    // must come before sharing.
    std::mutex m_mutex;
    std::condition_variable m_released;
    size_t m_limit = 0;
    size_t m_used = 0;
    uint64_t m_releaseCount = 0;
    std::function<void()> m_purgeCallback;
    std::function<void()> m_freeCallback;
};
} // namespace

struct MemoryReservation::State
{
    ~State()
    {
        // Skipped for 0 bytes, which also covers a default reservation with its null reserver.
        if (m_reservationSize != 0)
            m_reserver->Release(m_reservationSize);
    }

    /// Removes `size` bytes if there are as many, and says whether it did; otherwise nothing changes.
    bool Take(size_t size)
    {
        size_t held = m_reservationSize;
        // A failed exchange loads the current value into held, and the size is checked again.
        // Taking 4 from 10 stores 6 and leaves held at 10, so the result is true; if another
        // thread has left only 3, the loop ends with false.
        while (size <= held && !m_reservationSize.compare_exchange_weak(held, held - size))
        {
        }
        return size <= held;
    }

    // State is an aggregate that make_shared fills in member order, so the size must stay first.
    std::atomic<size_t> m_reservationSize;
    const std::shared_ptr<IMemoryReserverImpl> m_reserver;
};

/// What a lent reservation owes its bytes to: its parent, which it keeps alive.
class ReservationReserverImpl final : public IMemoryReserverImpl
{
public:
    explicit ReservationReserverImpl(std::shared_ptr<MemoryReservation::State> parent) : m_parent(std::move(parent)) {}

    // An atomic addition, since a piece may be dropped on any thread.
    void Release(size_t size) override { m_parent->m_reservationSize += size; }

    // A State calls only Release on its reserver, so the remaining functions have nothing to do.
    void Reset(std::function<void()>, std::function<void()>) override {}
    void Reserve(size_t) override {}
    void SetLimit(size_t) override {}
    size_t GetLimit() override { return 0; }
    size_t GetUsed() override { return 0; }

private:
    std::shared_ptr<MemoryReservation::State> m_parent;
};

MemoryReservation::MemoryReservation() : MemoryReservation(0, nullptr) {}

MemoryReservation::MemoryReservation(size_t size, std::shared_ptr<IMemoryReserverImpl> reserver)
    : m_impl(std::make_shared<State>(size, std::move(reserver)))
{
}

MemoryReservation MemoryReservation::MakeAReservation(size_t size)
{
    if (!QZCHECK(m_impl->m_reservationSize != 0, "Uninitialized MemoryReservation was used!") ||
        !QZCHECK(m_impl->Take(size), "Initial reservation happened to be not enough."))
        return {};
    // Lending 30 of 100 leaves 70 here, and 100 again once the last copy of the piece is gone.
    return {size, std::make_shared<ReservationReserverImpl>(m_impl)};
}

MemoryReservation MemoryReservation::SplitOff(size_t size)
{
    // Unlike MakeAReservation, this accepts size 0 from an empty reservation.
    if (!QZCHECK(m_impl->m_reservationSize != 0 || size == 0, "Uninitialized MemoryReservation was used!") ||
        !QZCHECK(m_impl->Take(size), "Initial reservation happened to be not enough."))
        return {};
    // Passing on the same reserver means the piece does not keep this reservation alive or refill
    // it.
    return {size, m_impl->m_reserver};
}

size_t MemoryReservation::GetSize() const { return m_impl->m_reservationSize; }

// With empty callbacks, AskForRoom merely waits for other threads to release.
MemoryReserver::MemoryReserver() : MemoryReserver([] {}, [] {}) {}

MemoryReserver::MemoryReserver(std::function<void()> purgeCallback, std::function<void()> freeCallback)
    : m_impl(std::make_shared<MemoryReserverImpl>())
{
    m_impl->Reset(std::move(purgeCallback), std::move(freeCallback));
}

MemoryReservation MemoryReserver::Reserve(size_t size)
{
    ProfilerStats& profiler = ProfilerStats::GetInstance();
    // The state covers the entire wait, so the profiler can tell blocked time from work.
    profiler.SetCurrentThreadState(ProfilerStats::Throttled);
    m_impl->Reserve(size);
    profiler.SetCurrentThreadState(ProfilerStats::Working);
    return {size, m_impl};
}

void MemoryReserver::SetLimit(size_t limit)
{
    m_impl->SetLimit(limit);
    ProfilerStats::GetInstance().SetCacheSize(limit);
}

size_t MemoryReserver::GetLimit() const { return m_impl->GetLimit(); }

size_t MemoryReserver::GetUsed() const { return m_impl->GetUsed(); }
