/*
 * Treats the first argument as a verb, looks it up in a fixed table and hands the remaining
 * arguments to that command. Run turns whatever the command throws into one line on standard error
 * and an exit code. ExitAtOnce bypasses those handlers, so it prints in the same form and exits
 * with the general failure code itself.
 */
#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
constexpr int k_exitFailure = 1;
constexpr int k_exitUsage = 2;

constexpr const Command* k_commands[] = {&k_convertCommand, &k_viewCommand};

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

void PrintOverview(std::FILE* stream)
{
    std::fputs("usage: tevoran COMMAND [ARGUMENT...]\n\n", stream);
    for (const Command* command : k_commands)
        std::fprintf(stream, "  %-10s%s\n", command->name, command->summary);
    std::fputs("\n`tevoran COMMAND --help` explains a command.\n", stream);
}

void PrintError(const char* error) { std::fprintf(stderr, "tevoran: %s\n", error); }

int Run(const Command& command, const std::vector<std::string>& arguments)
{
    // Help wins wherever it stands, even as an option's value: `convert a b --memory -h` prints
    // the help and converts nothing.
    if (std::ranges::any_of(arguments, IsHelp))
    {
        std::printf("usage: tevoran %s %s\n\n%s", command.name, command.synopsis, command.help);
        return 0;
    }

    // UsageError and std::bad_alloc both derive from std::exception, so their handlers must stay
    // ahead of the general one.
    try
    {
        return command.run(arguments);
    }
    catch (const UsageError& error)
    {
        std::fprintf(stderr, "tevoran: %s (usage: tevoran %s %s)\n", error.what(), command.name, command.synopsis);
        return k_exitUsage;
    }
    catch (const std::bad_alloc&)
    {
        // Written as it stands, as there may be no memory for a text.
        std::fprintf(stderr, "tevoran: there is not enough memory here for `tevoran %s` to do what was asked\n",
                     command.name);
        return k_exitFailure;
    }
    catch (const std::exception& error)
    {
        PrintError(error.what());
        return k_exitFailure;
    }
}
} // namespace

void ExitAtOnce(const std::string& error)
{
    PrintError(error.c_str());
    std::fflush(stderr);
    std::_Exit(k_exitFailure);
}

int main(int argc, char** argv)
{
    if (argc < 2 || IsHelp(argv[1]))
    {
        // Help that was asked for is a result; a missing command is a usage error.
        PrintOverview(argc < 2 ? stderr : stdout);
        return argc < 2 ? k_exitUsage : 0;
    }

    const std::string verb = argv[1];
    // With a verb alone, argv + 2 equals argv + argc, so the command gets an empty list.
    for (const Command* command : k_commands)
        if (verb == command->name)
            return Run(*command, {argv + 2, argv + argc});

    std::fprintf(stderr, "tevoran: there is no command \"%s\"; `tevoran --help` lists them\n", argv[1]);
    return k_exitUsage;
}
