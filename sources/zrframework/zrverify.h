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
