/*
 * Turns an attribute word into one escape sequence and writes it to standard output if that is a
 * terminal. Building the escape touches no state, and each one starts with a reset, so it
 * describes the whole look and does not depend on the escape before it.
 */
#include "platform/console.h"

#include <unistd.h>

#include <cstdio>

namespace Platform
{
namespace
{
using namespace ConsoleAttribute;

constexpr uint16_t k_colourBits = Blue | Green | Red;
constexpr uint16_t k_colourMask = k_colourBits | Bright;
constexpr uint16_t k_grey = k_colourBits;
constexpr uint16_t k_black = 0;

/// Select Graphic Rendition parameters.
enum Rendition
{
    Underline = 4,
    Inverse = 7,
    Foreground = 30,
    Background = 40,
    BrightForeground = 90,
    BrightBackground = 100,
};

/// A terminal numbers its colours red, green, blue from the lowest bit, the console blue, green, red.
int GetTerminalColour(uint16_t colour)
{
    return (colour & Red ? 1 : 0) | (colour & Green ? 2 : 0) | (colour & Blue ? 4 : 0);
}

int GetRendition(uint16_t colour, Rendition normal, Rendition bright)
{
    return (colour & Bright ? bright : normal) + GetTerminalColour(colour);
}
} // namespace

std::string GetTerminalEscape(uint16_t attribute)
{
    const uint16_t text = attribute & k_colourMask;
    // The shift binds tighter than the mask: 0x1F gives text 15 and background 1, and so the
    // escape "\x1b[0;97;44m".
    const uint16_t background = attribute >> k_backgroundShift & k_colourMask;

    std::string escape = "\x1b[0";
    const auto add = [&escape](int parameter) { escape += ';' + std::to_string(parameter); };
    if (text != k_grey)
        add(GetRendition(text, Foreground, BrightForeground));
    if (background != k_black)
        add(GetRendition(background, Background, BrightBackground));
    if (attribute & Underscore)
        add(Underline);
    if (attribute & ReverseVideo)
        add(Inverse);
    return escape + 'm';
}

bool SetConsoleAttribute(uint16_t attribute)
{
    if (!isatty(fileno(stdout)))
        return false;
    const std::string escape = GetTerminalEscape(attribute);
    // Flushed at once, so that the change does not sit in the buffer while the terminal still
    // shows the old look.
    return std::fputs(escape.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}
} // namespace Platform
