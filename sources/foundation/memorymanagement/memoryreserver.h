#pragma once

#include <cstddef>
#include <functional>
#include <memory>

/// Whatever the bytes of a reservation are owed to. Thread-safe.
class IMemoryReserverImpl
{
public:
    virtual ~IMemoryReserverImpl() = default;

    /// Forgets what is in use and takes the owner's callbacks. Call it before the budget is shared.
    virtual void Reset(std::function<void()> purgeCallback, std::function<void()> freeCallback) = 0;
    virtual void Reserve(size_t additionalSpace) = 0;
    virtual void SetLimit(size_t limit) = 0;
    virtual void Release(size_t size) = 0;
    virtual size_t GetLimit() = 0;
    virtual size_t GetUsed() = 0;
};

/// A claim on bytes of a budget; it allocates nothing. Copies share one claim, which is given back when the last of
/// them goes. A reservation may outlive its `MemoryReserver`, and its pieces may be made and dropped on any thread.
///
/// A piece asked of a reservation is all that was asked or, after an error in the log, an empty reservation: a
/// reservation asked for more than it holds keeps what it holds. The counts never wrap.
class MemoryReservation
{
public:
    /// Holds no bytes and belongs to no budget.
    MemoryReservation();
    MemoryReservation(const MemoryReservation&) = default;
    MemoryReservation& operator=(const MemoryReservation&) = default;

    /// Lends `size` bytes, which return to this reservation.
    MemoryReservation MakeAReservation(size_t size);

    /// Gives `size` bytes away for good; they return to where this reservation's own would.
    MemoryReservation SplitOff(size_t size);

    size_t GetSize() const;

private:
    friend class MemoryReserver;
    friend class ReservationReserverImpl;
    struct State;

    MemoryReservation(size_t size, std::shared_ptr<IMemoryReserverImpl> reserver);

    std::shared_ptr<State> m_impl;
};

/// A budget for the image blocks held in memory. Copies share the budget. Thread-safe.
class MemoryReserver
{
public:
    /// A budget with no callbacks: only other threads can make room in it.
    MemoryReserver();

    /// `purgeCallback` runs before every reservation. `freeCallback` runs whenever room is needed and should drop at
    /// least one reservation. Both run on the reserving thread with no lock held. The limit starts at 0.
    MemoryReserver(std::function<void()> purgeCallback, std::function<void()> freeCallback);
    MemoryReserver(const MemoryReserver&) = default;
    MemoryReserver& operator=(const MemoryReserver&) = default;

    /// Blocks until the bytes in use, with these, stay below the limit. A request that could never fit fails an
    /// assertion and is then granted over the limit.
    MemoryReservation Reserve(size_t size);

    /// Has the owner free memory until what is in use fits, or until it has nothing more to give.
    void SetLimit(size_t limit);

    size_t GetLimit() const;
    size_t GetUsed() const;

private:
    std::shared_ptr<IMemoryReserverImpl> m_impl;
};
