#pragma once

#include <string>
#include <utility>
#include <vector>

/// The structure types of the setting "swcTypes": items of a code and a name joined by ":", separated by ";". Items
/// without a ":", or whose code does not begin with a decimal number, are passed over.
namespace SWCTypes
{
std::vector<std::pair<int, std::string>> Parse(const std::string& setting);
/// The process's setting.
std::vector<std::pair<int, std::string>> Configured();
} // namespace SWCTypes
