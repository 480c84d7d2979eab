/*
 * Starts programs with posix_spawnp and turns their end into an exit code and their output into a
 * string or a JSON value. Spawn and ExitCode are the two halves that the public functions combine.
 * StartProcess returns at once and leaves the waiting to its caller, while the others that run a
 * program wait for it.
 */
#include "support/data/childprocess.h"

#include "support/data/jsontext.h"

#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
pid_t Spawn(std::vector<std::string>& arguments, const posix_spawn_file_actions_t* actions,
            const posix_spawnattr_t* attributes = nullptr)
{
    std::vector<char*> pointers;
    // The pointers lead into the strings' own buffers, so the loop goes by reference and the
    // strings must outlive the call.
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, pointers[0], actions, attributes, pointers.data(), environ) != 0)
        throw std::runtime_error("could not start " + arguments[0]);
    return child;
}

int ExitCode(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

pid_t StartProcess(std::vector<std::string> arguments, bool ownGroup)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup)
    {
        // Group 0 asks for a new group whose id is the child's own.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    try
    {
        const pid_t child = Spawn(arguments, nullptr, &attributes);
        posix_spawnattr_destroy(&attributes);
        return child;
    }
    catch (...)
    {
        posix_spawnattr_destroy(&attributes);
        throw;
    }
}

// Unlike RunAndCollect, this lets Spawn's exception through when the program cannot be started.
int RunToCompletion(std::vector<std::string> arguments) { return ExitCode(Spawn(arguments, nullptr)); }

ProcessOutput RunAndCollect(std::vector<std::string> arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = -1;
    try
    {
        child = Spawn(arguments, &actions);
    }
    catch (const std::runtime_error&)
    {
    }
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the write end. Unless this one is closed, the read below never
    // sees the end of the output.
    close(pipeEnds[1]);
    ProcessOutput result;
    char buffer[4096];
    // Reading comes before waiting: a child that fills the pipe would block, and never exit, if
    // nobody drained it.
    for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        result.output.append(buffer, count);
    close(pipeEnds[0]);
    // If Spawn threw, the id is still -1, with which waitpid would wait for any child.
    result.exitCode = child > 0 ? ExitCode(child) : -1;
    return result;
}

std::string RunForOutput(std::vector<std::string> arguments)
{
    ProcessOutput result = RunAndCollect(std::move(arguments));
    return result.exitCode == 0 ? std::move(result.output) : std::string();
}

std::vector<std::string> TestService(const std::string& script)
{
    return {TEST_SERVICES_PYTHON, TestServiceFile(script).string()};
}

boost::filesystem::path TestServiceFile(const std::string& name)
{
    return boost::filesystem::path(TEST_SERVICES_FOLDER) / name;
}

Json::Value ReadWithPython(const std::string& reader, const boost::filesystem::path& file)
{
    std::vector<std::string> command = TestService("readers.py");
    command.insert(command.end(), {reader, file.string()});
    return ParseJson(RunForOutput(command));
}
