#pragma once

#include <json/value.h>

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

#include <sys/types.h>

/// Programs that tests run beside themselves, each with an argument vector and no shell. The first argument is looked
/// up in the path.

/// The child's id; throws if it could not be started. With `ownGroup` it leads a process group of its own, so that
/// `kill(-id, signal)` reaches the children it forks too.
pid_t StartProcess(std::vector<std::string> arguments, bool ownGroup = false);
/// The program's exit code, or -1 if it did not exit by itself.
int RunToCompletion(std::vector<std::string> arguments);
struct ProcessOutput
{
    /// -1 if it could not be started or did not exit by itself.
    int exitCode = -1;
    std::string output;
};

/// The program's exit code and whatever it wrote to standard output.
ProcessOutput RunAndCollect(std::vector<std::string> arguments);
/// The program's standard output, or nothing if it failed.
std::string RunForOutput(std::vector<std::string> arguments);

/// The command that runs one of the Python stand-ins of tests/support/services, such as "backend.py", before its
/// own arguments.
std::vector<std::string> TestService(const std::string& script);
/// A file of tests/support/services.
boost::filesystem::path TestServiceFile(const std::string& name);

/// What the independent reader of tests/support/services/readers.py makes of a file the program wrote; null if it
/// could not read it.
Json::Value ReadWithPython(const std::string& reader, const boost::filesystem::path& file);
