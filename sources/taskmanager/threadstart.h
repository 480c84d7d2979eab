#pragma once

#include <functional>
#include <thread>
#include <vector>

/// Appends to `threads` up to `count` threads, the i-th running `body(i)`, and says how many it started. Where the
/// system starts no more (it has no memory for a thread, its stack or its copy of `body`, or no more threads) it stops
/// there, with a warning in the log, and nothing is thrown: the threads that run go on, owned by `threads`, which the
/// caller joins.
size_t StartThreads(std::vector<std::thread>& threads, size_t count, const std::function<void(size_t)>& body);

/// The same for a pool that needs one thread at least: where the first of one or more cannot start, a
/// `std::system_error` of the system's reason is thrown, and `threads` is as it was.
size_t StartThreadPool(std::vector<std::thread>& threads, size_t count, const std::function<void(size_t)>& body);
