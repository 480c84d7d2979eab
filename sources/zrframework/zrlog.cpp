/*
 * Hands printf-style text to the replaceable sink in `LoggingFunc`, which receives a `Print` as
 * separate calls for prefix, message and newline.
 */
#include "zrframework/zrlog.h"

#include "zrframework/profilerlog.h"

#include <iterator>

void (*LoggingFunc)(const char* format, va_list arguments) = &ProfilerLogAppend;
void (*DumpLog)() = nullptr;

namespace
{
constexpr const char* k_levelPrefixes[] = {"I: ", "W: ", "E: ", "GL: "};

/// For text without conversions, which reaches the sink as its format.
void PrintLiteral(const char* text, ...)
{
    va_list none;
    va_start(none, text);
    PrintFunc(text, none);
    va_end(none);
}
} // namespace

void Print(int level, const char* format, ...)
{
    // Any other level still gets its message and newline, without a prefix.
    if (level >= 0 && level < std::ssize(k_levelPrefixes))
        PrintLiteral(k_levelPrefixes[level]);

    va_list arguments;
    va_start(arguments, format);
    PrintFunc(format, arguments);
    va_end(arguments);

    PrintLiteral("\n");
}

void PrintFunc(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Picks the `va_list` overload, which ranks above an ellipsis; without it this would call
    // itself endlessly.
    PrintFunc(format, arguments);
    va_end(arguments);
}

void PrintFunc(const char* format, va_list arguments)
{
    if (const auto sink = LoggingFunc; sink && format)
        sink(format, arguments);
}
