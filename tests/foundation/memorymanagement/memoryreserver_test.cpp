/*
 * Follows the bytes in use of a MemoryReserver while reservations are cached, evicted, lent, split
 * and released. The fixture plays the owner of the memory: it caches reservations and drops the
 * oldest when the reserver asks. A reservation gives its bytes back when its last copy goes, so
 * dropping it from the cache is all that eviction needs to do. The final test runs all this on
 * many threads.
 */
#include "foundation/memorymanagement/memoryreserver.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "taskmanager/taskmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace
{
/// A budget of 100 bytes whose owner evicts its oldest block on request.
struct MemoryBudget : testing::Test
{
    MemoryBudget() { budget.SetLimit(100); }

    // Can run on any thread that reserves, hence the lock. The cache may be empty when the bytes
    // are held elsewhere, and then nothing happens.
    void EvictOldest()
    {
        const std::lock_guard lock(mutex);
        if (!cache.empty())
            cache.pop_front();
    }

    void Cache(size_t size)
    {
        // Reserved before the mutex is taken: Reserve can call EvictOldest, which locks the same
        // non-recursive mutex.
        const MemoryReservation reservation = budget.Reserve(size);
        const std::lock_guard lock(mutex);
        cache.push_back(reservation);
    }

    std::mutex mutex;
    std::deque<MemoryReservation> cache;
    std::atomic<int> purges = 0;
    MemoryReserver budget{[this] { ++purges; }, [this] { EvictOldest(); }};
};

TEST_F(MemoryBudget, EvictsOnlyUntilTheRequestStaysBelowTheLimit)
{
    Cache(30);
    Cache(30);
    Cache(39);
    EXPECT_EQ(budget.GetUsed(), 99u);
    // 99 + 1 would reach the limit of 100, not stay below it, so the oldest 30 go: 99 - 30 + 1 =
    // 70.
    Cache(1);
    EXPECT_EQ(budget.GetUsed(), 70u);
    EXPECT_EQ(purges, 4);
}

TEST_F(MemoryBudget, LoweringTheLimitEvictsAndGivesUpOnWhatOthersHold)
{
    // Not in the cache, so eviction cannot free these 20 bytes.
    const MemoryReservation held = budget.Reserve(20);
    Cache(30);
    Cache(30);
    // 80 bytes are in use. Evicting one block leaves 50, and being equal to the new limit is
    // enough here.
    budget.SetLimit(50);
    EXPECT_EQ(budget.GetUsed(), 50u);
    // Evicts the last block and then returns, although the 20 held bytes still exceed 10.
    budget.SetLimit(10);
    EXPECT_EQ(budget.GetUsed(), 20u);
}

TEST_F(MemoryBudget, AskingForMoreThanThereIsIsLoggedAndRefused)
{
    const NoAssertions noAssertions;
    const LogCapture log;
    MemoryReservation whole = budget.Reserve(90);
    // Both requests ask for more than the 90 bytes of the block, which accounts for the two equal
    // messages counted below.
    EXPECT_EQ(whole.MakeAReservation(200).GetSize(), 0u);
    EXPECT_EQ(whole.SplitOff(91).GetSize(), 0u);
    EXPECT_EQ(whole.GetSize(), 90u) << "a refused piece takes nothing";
    EXPECT_EQ(MemoryReservation().SplitOff(5).GetSize(), 0u);
    const MemoryReservation tooLarge = budget.Reserve(200);
    EXPECT_EQ(log.Count("E: Initial reservation happened to be not enough."), 2u);
    EXPECT_EQ(log.Count("E: Uninitialized MemoryReservation was used!"), 1u);
    EXPECT_EQ(log.Count("E: Critical error. Trying to allocate more memory than allowed"), 1u);
}

TEST_F(MemoryBudget, LentBytesReturnToTheParentAndSplitBytesToTheBudget)
{
    MemoryReservation whole = budget.Reserve(90);
    MemoryReservation lent = whole.MakeAReservation(30);
    MemoryReservation split = whole.SplitOff(20);
    // 90 - 30 lent - 20 split off = 40.
    EXPECT_EQ(whole.GetSize(), 40u);

    // The piece is discarded at once. Its 10 bytes came from a loan, so they go back to the
    // parent, 40 + 10 = 50, and the budget still counts 90.
    lent.SplitOff(10);
    EXPECT_EQ(whole.GetSize(), 50u);
    EXPECT_EQ(budget.GetUsed(), 90u);

    // Both copies stand for the same 20 bytes, which are freed only when the second one goes.
    MemoryReservation copy = split;
    split = {};
    EXPECT_EQ(budget.GetUsed(), 90u);
    copy = {};
    EXPECT_EQ(budget.GetUsed(), 70u);

    whole = {};
    EXPECT_EQ(budget.GetUsed(), 70u) << "what is lent keeps its parent alive";
    lent = {};
    EXPECT_EQ(budget.GetUsed(), 0u);
}

TEST_F(MemoryBudget, ImpossibleRequestsNeitherHangNorWrap)
{
    {
        // Equal to the limit, so it cannot stay below it, yet a block of 100 bytes is granted: 101
        // is refused, 100 can be split off.
        MemoryReservation oversize = budget.Reserve(100);
        EXPECT_EQ(oversize.MakeAReservation(101).GetSize(), 0u);
        EXPECT_EQ(oversize.SplitOff(500).GetSize(), 0u);
        EXPECT_EQ(oversize.SplitOff(100).GetSize(), 100u);
        EXPECT_EQ(MemoryReservation().SplitOff(1).GetSize(), 0u);
    }
    EXPECT_EQ(budget.GetUsed(), 0u);
}

TEST_F(MemoryBudget, ManyWorkersNeverExceedTheLimitAndReturnEveryByte)
{
    TaskManager loaders(16), consumers(4);
    for (size_t n = 0; n < 4000; ++n)
        loaders.PushTask([&, n] {
            // n is a multiple of 100 here, so n % 40 is 0 or 20 and the limit switches between 60
            // and 80 while other workers reserve.
            if (n % 100 == 0)
                budget.SetLimit(60 + n % 40);
            if (n % 3 == 0)
                Cache(1 + n % 20);

            MemoryReservation block = budget.Reserve(4 + n % 30);
            EXPECT_LT(budget.GetUsed(), 100u);
            // The captures carry the pieces to other threads, where they may outlive the block. It
            // has at least 4 bytes, enough for both pieces of 2.
            consumers.PushTask([piece = block.MakeAReservation(2)] {});
            consumers.PushTask([piece = block.SplitOff(2)] {});
        });
    // Loaders first, because their tasks push the consumer tasks; the other order could miss some.
    loaders.WaitUntilIdle();
    consumers.WaitUntilIdle();
    // The cached reservations still count as used, so they must go before the check for 0.
    cache.clear();
    EXPECT_EQ(budget.GetUsed(), 0u);
}
} // namespace
