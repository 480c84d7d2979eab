#include "taskmanager/threadstart.h"

#include "zrframework/zrlog.h"

#include <system_error>

namespace
{
enum class Need
{
    Any,
    One
};

size_t Start(std::vector<std::thread>& threads, size_t count, const std::function<void(size_t)>& body, Need need)
{
    threads.reserve(threads.size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        try
        {
            threads.emplace_back(body, i);
        }
        catch (const std::system_error& error)
        {
            if (i == 0 && need == Need::One)
                throw std::system_error(error.code(), "no thread of a pool could be started");
            Print(LogWarning, "Only %zu of %zu threads could be started: %s", i, count, error.what());
            return i;
        }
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
