#pragma once

#include <cstdarg>

#ifdef SWIG
#define ZR_PRINTF_FORMAT(formatIndex)
#else
/// Has the compiler check a function's variable arguments against the format at that position, counted from 1.
#define ZR_PRINTF_FORMAT(formatIndex) __attribute__((format(printf, formatIndex, formatIndex + 1)))

/// The levels of `Print`, which prefix a line with "I: ", "W: ", "E: " and "GL: ".
enum LogLevel
{
    LogInfo,
    LogWarning,
    LogError,
    LogGraphics
};
#endif

/// Receives all log text, from any thread, a line in several pieces. It starts as the in-application log
/// (`ProfilerLog`); null silences the log. The host sets it before starting the system.
extern void (*LoggingFunc)(const char* format, va_list arguments);

/// When set, called before a failed assertion is shown, so that the host can save its own log.
extern void (*DumpLog)();

/// Logs one line: the prefix of the `LogLevel`, the text and a line feed.
ZR_PRINTF_FORMAT(2) void Print(int level, const char* format, ...);

/// Logs text as it is, without prefix or line feed.
ZR_PRINTF_FORMAT(1) void PrintFunc(const char* format, ...);
void PrintFunc(const char* format, va_list arguments);

/// Logs a line and, after it, the place in the source that it comes from.
#define QZLOG_WITH_LOCATION(level, ...)                                                                                \
    (::Print(level, __VA_ARGS__), ::PrintFunc("File:%s\nline:%d\n", __FILE__, __LINE__))
#define QZWARNING(...) QZLOG_WITH_LOCATION(::LogWarning, __VA_ARGS__)
#define QZERROR(...) QZLOG_WITH_LOCATION(::LogError, __VA_ARGS__)
