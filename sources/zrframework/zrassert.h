#pragma once

#include "zrframework/zrlog.h"

#include <atomic>
#include <string>
#include <vector>

/// Checks an assumption, in released builds too: QZASSERT(condition) or QZASSERT(condition, format, ...).
/// A failure is logged and put to the user, if there is one. The code after the check runs in any case, so it must
/// still cope. Once the user has chosen Ignore, the condition is no longer evaluated. It is for the program's own
/// invariants alone: what a file, a peer or a caller can get wrong is refused through `QZCHECK` (zrverify.h).
#define QZASSERT(condition, ...)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        static std::atomic<bool> qzAssertIgnored;                                                                      \
        if (!qzAssertIgnored.load(std::memory_order_relaxed) && !(condition)) [[unlikely]]                             \
            ::ZR::ReportFailedAssertion(qzAssertIgnored, __FILE__, __LINE__, #condition __VA_OPT__(, ) __VA_ARGS__);   \
    } while (false)

/// Shows a failed assertion and returns a `ZR::AssertChoice`: Continue if nobody can be asked.
ZR_PRINTF_FORMAT(4) int AssertMessage(const char* file, int line, const char* expression, const char* format, ...);

/// Asks a question with two or three answers. Returns the index of the one chosen, or 255.
ZR_PRINTF_FORMAT(2) int Ask(const std::vector<std::string>& options, const char* format, ...);

ZR_PRINTF_FORMAT(1) void ErrorMessage(const char* format, ...);
ZR_PRINTF_FORMAT(1) void NotificationMessage(const char* format, ...);

#ifndef SWIG
int AssertMessageV(const char* file, int line, const char* expression, const char* format, va_list arguments);

namespace ZR
{
enum AssertChoice
{
    AssertDebug,
    AssertIgnore,
    AssertContinue
};

/// What `Ask` returns when no option was chosen.
constexpr int k_noAnswer = 255;

ZR_PRINTF_FORMAT(5)
void ReportFailedAssertion(std::atomic<bool>& ignored, const char* file, int line, const char* expression,
                           const char* format = "", ...);

/// Logs a refused input: the message as an error line, for whoever shows the user the first error, then the condition
/// that failed and the place as plain lines of the log. Returns false.
ZR_PRINTF_FORMAT(4)
bool ReportFailedCheck(const char* file, int line, const char* expression, const char* format, ...);
} // namespace ZR
#endif
