#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform
{
/// A program that this process started, with an argument vector that no shell sees. Any thread may kill it while
/// another waits for it.
class ChildProcess
{
public:
    /// Where the child's standard error goes.
    enum class Errors
    {
        Inherited,
        ToOutput
    };

    /// Starts `arguments[0]`, looked up on PATH, with standard output going to the descriptor `output` unless it is
    /// -1. `environment` replaces this process's environment unless it is empty. Nothing if it cannot start.
    static std::unique_ptr<ChildProcess> Spawn(std::vector<std::string> arguments, int output = -1,
                                               Errors errors = Errors::Inherited,
                                               std::vector<std::string> environment = {});
    /// Kills it unless it has ended.
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Its exit code once it has ended; nothing if a signal ended it.
    std::optional<int> Wait();
    /// Ends it at once. Harmless once it has ended.
    void Kill();

private:
    explicit ChildProcess(pid_t id) : m_id(id) {}

    pid_t m_id;
    std::atomic<bool> m_hasEnded = false;
    std::optional<int> m_exitCode;
};
} // namespace Platform
