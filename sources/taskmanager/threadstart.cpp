#include "taskmanager/threadstart.h"

#include "zrframework/zrlog.h"

#include <new>
#include <optional>
#include <system_error>

namespace
{
enum class Need
{
    Any,
    One
};

/// Appends a thread running `body(index)`, or gives the reason why the system would not start one: no memory for the
/// thread, its stack or its copy of `body`, or no more threads.
std::optional<std::error_code> TryStart(std::vector<std::thread>& threads, const std::function<void(size_t)>& body,
                                        size_t index)
{
    try
    {
        threads.emplace_back(body, index);
        return std::nullopt;
    }
    catch (const std::system_error& error)
    {
        return error.code();
    }
    catch (const std::bad_alloc&)
    {
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

size_t Start(std::vector<std::thread>& threads, size_t count, const std::function<void(size_t)>& body, Need need)
{
    for (size_t i = 0; i < count; ++i)
    {
        const std::optional<std::error_code> refusal = TryStart(threads, body, i);
        if (!refusal)
            continue;
        if (i == 0 && need == Need::One)
            throw std::system_error(*refusal, "no thread of a pool could be started");
        Print(LogWarning, "Only %zu of %zu threads could be started: %s", i, count, refusal->message().c_str());
        return i;
    }
    return count;
}
} // namespace

size_t StartThreads(std::vector<std::thread>& threads, size_t count, const std::function<void(size_t)>& body)
{
    return Start(threads, count, body, Need::Any);
}

size_t StartThreadPool(std::vector<std::thread>& threads, size_t count, const std::function<void(size_t)>& body)
{
    return Start(threads, count, body, Need::One);
}
