#pragma once

#include "platform/fs.h"

#include <cstdlib>
#include <string>
#include <vector>

/// Runs a command of reference.py, and tells whether it succeeded. No argument may hold a single quote.
inline bool Reference(const std::string& command, const std::vector<fs::path>& arguments)
{
    std::string line = REFERENCE_COMMAND " " + command;
    for (const fs::path& argument : arguments)
        line += " '" + argument.string() + "'";
    return std::system(line.c_str()) == 0;
}
