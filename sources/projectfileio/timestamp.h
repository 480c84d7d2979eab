/*
 * Formats a time point as UTC text by splitting it into a calendar day and the time since
 * midnight.
 */
#pragma once

#include "zrframework/zrstrings.h"

#include <chrono>
#include <string>

namespace ProjectIO
{
/// UTC as "%Y-%m-%dT%TZ", which sorts by time.
inline std::string FormatTimestamp(std::chrono::system_clock::time_point time = std::chrono::system_clock::now())
{
    using namespace std::chrono;
    // `floor` rounds towards the past, so times before 1970 also get a time of day that is not
    // negative.
    const auto midnight = floor<days>(time);
    const year_month_day date(midnight);
    // Fractions are dropped: 12:34:56.9 prints as 12:34:56.
    const hh_mm_ss clock(floor<seconds>(time - midnight));
    return ZR::Format("%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                      static_cast<int>(clock.seconds().count()));
}
} // namespace ProjectIO
