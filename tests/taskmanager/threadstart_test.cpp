/*
 * Makes thread starts fail on demand by giving them a body whose copy constructor throws
 * `std::bad_alloc` after a set number of copies. A helper starts the threads, joins them and
 * returns how many started and ran; the tests compare that with the number that could be afforded,
 * the logged warning and the error thrown.
 */
#include "support/base/logcapture.h"
#include "taskmanager/threadstart.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <system_error>

namespace
{
/// A thread's body that counts its runs, and whose copies fail for want of memory once `copiesLeft` is spent, as the
/// copy that each new thread takes of its body may.
class BodyShortOfMemory
{
public:
    struct State
    {
        // Plenty for the copies made while a test sets up, before the real limit is put in.
        std::atomic<int> copiesLeft = 1 << 20;
        std::atomic<int> runs = 0;
    };

    explicit BodyShortOfMemory(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    BodyShortOfMemory(const BodyShortOfMemory& other) : m_state(other.m_state)
    {
        // `fetch_sub` returns the value before the subtraction: with 2 left, two copies pass and
        // the third throws. The declared copy constructor also rules out an implicit move, so
        // moving a body spends a copy too.
        if (m_state->copiesLeft.fetch_sub(1) <= 0)
            throw std::bad_alloc();
    }
    BodyShortOfMemory& operator=(const BodyShortOfMemory&) = delete;

    void operator()(size_t) const { ++m_state->runs; }

private:
    std::shared_ptr<State> m_state;
};

struct Started
{
    size_t count = 0;
    int runs = 0;
};

/// Starts `count` threads of which only `affordable` can copy their body, and joins those that started.
Started StartShortOfMemory(size_t count, int affordable, bool isPool)
{
    const auto state = std::make_shared<BodyShortOfMemory::State>();
    const std::function<void(size_t)> body = BodyShortOfMemory(state);
    // Set only once the body is inside the `std::function`, so that wrapping it costs nothing of
    // the allowance.
    state->copiesLeft = affordable;

    std::vector<std::thread> threads;
    Started started;
    started.count = isPool ? StartThreadPool(threads, count, body) : StartThreads(threads, count, body);
    EXPECT_EQ(threads.size(), started.count);
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still add to it.
    started.runs = state->runs;
    return started;
}
} // namespace

TEST(StartThreads, ThreadsThatTheMemoryCannotHoldAreThreadsTheSystemRefused)
{
    for (const int affordable : {0, 2})
    {
        // New for each round, so the exact count of 1 cannot include the other round's warning.
        const LogCapture log;
        const Started started = StartShortOfMemory(4, affordable, false);
        EXPECT_EQ(started.count, size_t(affordable));
        EXPECT_EQ(started.runs, affordable);
        EXPECT_EQ(log.Count("W: Only " + std::to_string(affordable) +
                            " of 4 threads could be started: " + std::generic_category().message(ENOMEM)),
                  1u);
    }
}

TEST(StartThreadPool, APoolThatTheMemoryCannotHoldOneThreadOfIsRefusedAsTheSystemWould)
{
    // A pool makes do with a single thread of three; only a pool with none is an error.
    EXPECT_EQ(StartShortOfMemory(3, 1, true).count, 1u);
    try
    {
        StartShortOfMemory(3, 0, true);
        ADD_FAILURE() << "a pool of no threads was started";
    }
    catch (const std::system_error& error)
    {
        EXPECT_EQ(error.code(), std::errc::not_enough_memory);
        EXPECT_THAT(error.what(), testing::HasSubstr("no thread of a pool could be started"));
    }
}
