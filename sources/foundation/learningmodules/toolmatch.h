#pragma once

#include <string_view>

/// Whether the hands hold the tools that a tool-selection exercise asks for: the first in either hand and, when a
/// second is asked for, that one in the other hand.
bool HoldsAskedTools(std::string_view first, std::string_view second, std::string_view rightTool,
                     std::string_view leftTool);
