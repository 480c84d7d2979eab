#pragma once

#include <string>
#include <utility>
#include <vector>

/// The structure types of the setting "swcTypes": items of a code and a name joined by ":", separated by ";". Items
/// without a ":" are passed over; a code that is not a number throws as `std::stoi` does.
namespace SWCTypes
{
std::vector<std::pair<int, std::string>> Parse(const std::string& setting);
/// The process's setting.
std::vector<std::pair<int, std::string>> Configured();
} // namespace SWCTypes
