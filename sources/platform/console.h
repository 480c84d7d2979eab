#pragma once

#include <cstdint>
#include <string>

namespace Platform
{
/// The bits of a console text attribute word, as hosts pass it. The text's colour is the low four bits and the
/// background's the four above them, each a mix of blue, green and red, optionally bright.
namespace ConsoleAttribute
{
enum : uint16_t
{
    Blue = 0x1,
    Green = 0x2,
    Red = 0x4,
    Bright = 0x8,
    ReverseVideo = 0x4000,
    Underscore = 0x8000,
};
constexpr int k_backgroundShift = 4;
} // namespace ConsoleAttribute

/// The terminal escape that shows the text after it as the attribute says. The console's own colours, light grey on
/// black, are left to the terminal's defaults, so that a host that sets them back restores the user's.
std::string GetTerminalEscape(uint16_t attribute);

/// Applies the attribute to what is written to standard output from now on, when that is a terminal, and leaves
/// anything else untouched. True if the terminal was told. Call from one thread at a time.
bool SetConsoleAttribute(uint16_t attribute);
} // namespace Platform
