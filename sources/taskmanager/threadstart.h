#pragma once

#include <functional>
#include <thread>
#include <vector>

/// Starts `count` threads, the i-th running `body(i)`, and says how many it started. Where the system can start no
/// more (its memory or its limit of threads is reached) it stops there, with a warning in the log: the threads that
/// run go on, owned by `threads`, and nothing is thrown, so that no constructor is left half done with a thread
/// running that nothing will join.
size_t StartThreads(std::vector<std::thread>& threads, size_t count, const std::function<void(size_t)>& body);

/// The same for a pool that needs one thread at least: where none could start, a `std::system_error` of the
/// system's code is thrown.
size_t StartThreadPool(std::vector<std::thread>& threads, size_t count, const std::function<void(size_t)>& body);
