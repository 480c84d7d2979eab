#pragma once

#include "zrframework/zrassert.h"

/// QZASSERT as an expression that gives the condition, which is always evaluated, for code that refuses to go on:
///
///     if (!QZVERIFY(Contains(box), "Out of bounds!"))
///         return {};
#define QZVERIFY(condition, ...)                                                                                       \
    (static_cast<bool>(condition) || [&] {                                                                             \
        static std::atomic<bool> qzAssertIgnored;                                                                      \
        if (!qzAssertIgnored.load(std::memory_order_relaxed))                                                          \
            ::ZR::ReportFailedAssertion(qzAssertIgnored, __FILE__, __LINE__, #condition __VA_OPT__(, ) __VA_ARGS__);   \
        return false;                                                                                                  \
    }())

/// For a condition that a file, a peer or a caller's argument can make false: gives the condition, which is always
/// evaluated, and logs a failure as an error, never asking anyone. The message is what the user may be shown, so it
/// says in words what is wrong; the condition's text and the place follow it in the log alone:
///
///     if (!QZCHECK(offset != 0, "Mask block %d has no record", id))
///         return 0;
#define QZCHECK(condition, format, ...)                                                                                \
    (static_cast<bool>(condition) ||                                                                                   \
     ::ZR::ReportFailedCheck(__FILE__, __LINE__, #condition, format __VA_OPT__(, ) __VA_ARGS__))
