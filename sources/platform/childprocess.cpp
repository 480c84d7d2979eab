/*
 * Starts a program, waits for it and kills it, with one lock and an ended flag deciding between a
 * wait and a kill on different threads. `Wait` blocks outside the lock, then reaps and sets the
 * flag under it; `Kill` signals under the same lock, and only while the flag is unset.
 */
#include "platform/childprocess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace Platform
{
namespace
{
/// Guards every child's state, so that a kill never reaches a process that has been reaped and whose id is reused.
std::mutex s_mutex;

// The pointers refer into `texts`, which must outlive them unchanged. The closing null marks the
// end of the list for the spawn call.
std::vector<char*> ToPointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Spawn(std::vector<std::string> arguments, int output, Errors errors,
                                                  std::vector<std::string> environment)
{
    if (arguments.empty())
        return nullptr;
    const std::vector<char*> argv = ToPointers(arguments);
    const std::vector<char*> envp = ToPointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != -1)
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (output != -1 && errors == Errors::ToOutput)
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    pid_t id = 0;
    // `posix_spawnp` returns its error number instead of setting `errno`; on failure there is no
    // child to own.
    const int error =
        posix_spawnp(&id, argv[0], &actions, nullptr, argv.data(), environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? std::unique_ptr<ChildProcess>(new ChildProcess(id)) : nullptr;
}

ChildProcess::~ChildProcess()
{
    // The kill must come first, or the wait would last until the child ended by itself. The wait
    // then reaps it, so that no zombie stays behind.
    Kill();
    Wait();
}

std::optional<int> ChildProcess::Wait()
{
    // Waits without reaping, so that the id stays this child's until the lock is held.
    siginfo_t info{};
    // The lock is not held during this wait, or `Kill` could not get in to end it. A signal that
    // interrupts the call starts it anew.
    while (!m_hasEnded && waitid(P_PID, id_t(m_id), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR)
    {
    }
    const std::lock_guard lock(s_mutex);
    // A second call, or another thread that waited too, finds the child reaped and returns the
    // stored code.
    if (!m_hasEnded)
    {
        int status = 0;
        if (TEMP_FAILURE_RETRY(waitpid(m_id, &status, 0)) == m_id && WIFEXITED(status))
            m_exitCode = WEXITSTATUS(status);
        m_hasEnded = true;
    }
    return m_exitCode;
}

void ChildProcess::Kill()
{
    const std::lock_guard lock(s_mutex);
    if (!m_hasEnded)
        kill(m_id, SIGKILL);
}
} // namespace Platform
