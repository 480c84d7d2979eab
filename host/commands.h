#pragma once

#include <stdexcept>
#include <string>
#include <vector>

/// One verb of the `tevoran` program. Each is defined in the file of its name and listed in main.cpp.
struct Command
{
    const char* name;
    /// The arguments, as the usage line shows them.
    const char* synopsis;
    const char* summary;
    const char* help;
    /// Given the arguments after the verb; returns the exit code. The text of an exception becomes the one line on
    /// standard error.
    int (*run)(const std::vector<std::string>& arguments);
};

/// The arguments make no sense, as opposed to the work failing.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Ends the process as a command that failed with `error` does, at once: for a command whose threads cannot all be
/// waited for. Nothing is destroyed and no exit handler runs.
[[noreturn]] void ExitAtOnce(const std::string& error);

extern const Command k_convertCommand;
extern const Command k_viewCommand;
