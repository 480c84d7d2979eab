/*
 * Compares the terminal escape made from a console attribute word with the expected one, row by
 * row. Each expected escape begins with a reset, so no look carries over from earlier text.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

using namespace Platform::ConsoleAttribute;

TEST(TerminalEscape, ShowsEachConsoleAttributeAndLeavesTheConsolesOwnColoursToTheTerminal)
{
    const struct
    {
        const char* what;
        uint16_t attribute;
        // Terminals count red 1, green 2 and blue 4, added to 30 or bright 90 for text and to 40
        // or bright 100 behind it: green and blue, bright, behind text give 100 + 2 + 4 = 106.
        const char* escape;
    } cases[] = {
        {"light grey on black, the console's own", Red | Green | Blue, "\x1b[0m"},
        {"bright yellow", Red | Green | Bright, "\x1b[0;93m"},
        {"blue, which the terminal numbers 4", Blue, "\x1b[0;34m"},
        {"red, which the terminal numbers 1", Red, "\x1b[0;31m"},
        {"black text", 0, "\x1b[0;30m"},
        {"dark grey, bright black", Bright, "\x1b[0;90m"},
        {"bright white on blue", 0xF | Blue << k_backgroundShift, "\x1b[0;97;44m"},
        {"on bright cyan", 0x7 | (Green | Blue | Bright) << k_backgroundShift, "\x1b[0;106m"},
        {"underscored green", Green | Underscore, "\x1b[0;32;4m"},
        {"reversed", 0x7 | ReverseVideo, "\x1b[0;7m"},
        {"bits without a look of their own", 0x7 | 0x0100 | 0x0400, "\x1b[0m"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Platform::GetTerminalEscape(row.attribute), row.escape) << row.what;
}
