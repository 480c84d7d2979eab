#pragma once

// What happens to the text of a shader before the driver sees it.

#include <functional>
#include <string>
#include <string_view>

namespace ZR
{
struct ShaderText
{
    std::string text;
    int defineCount = 0;
};

/// Puts a "#define" line for each entry of `defines`, such as "A;B=1", after the source's version directive. Names are
/// letters and underscores; the list ends at the first character that does not fit, and is void if a name is missing.
ShaderText InsertDefines(std::string_view defines, std::string_view source);

/// Replaces each line `#include "name"` by what `read` gives for the name, or by nothing if it was included before.
std::string ExpandIncludes(std::string_view source, const std::function<std::string(const std::string&)>& read);
} // namespace ZR
