/*
 * Turns one exercise's results into a line of comma-separated text and names the file that holds
 * such lines. FormatRow joins the fields, and the three free-text ones go through QuoteField so
 * that a comma or line break in an answer cannot shift the columns.
 */
#include "foundation/learningmodules/quizresults.h"

#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <cmath>
#include <cstdio>

namespace QuizResults
{
namespace
{
constexpr int k_secondsPerMinute = 60;
constexpr int k_secondsPerHour = 3600;
constexpr std::string_view k_needsQuotes = ",\"\r\n";
} // namespace

std::string FormatTime(float seconds)
{
    const long long total = std::llround(seconds);
    char text[64];
    // 3725 seconds gives 3725 / 3600 = 1, 3725 % 3600 / 60 = 2 and 3725 % 60 = 5, so "01:02:05".
    // Hours do not wrap at 24.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / k_secondsPerHour,
                  total % k_secondsPerHour / k_secondsPerMinute, total % k_secondsPerMinute);
    return text;
}

std::string QuoteField(std::string_view field)
{
    if (field.find_first_of(k_needsQuotes) == std::string_view::npos)
        return std::string(field);
    std::string quoted = "\"";
    for (const char c : field)
    {
        // With the outer quotes, say "hi" becomes "say ""hi""".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string FormatRow(const IExercise::Results& results, bool isCompleted)
{
    return QuoteField(results.explanation) + ',' + (isCompleted ? "Yes" : "No") + ',' +
           FormatTime(results.elapsedTimeSeconds) + ',' + QuoteField(results.selectedAnswer) + ',' +
           QuoteField(results.correctAnswer) + ',' + std::to_string(results.earnedPoints) + ',' +
           std::to_string(results.possiblePoints);
}

std::string MakeFileName(std::string_view title, std::string_view dateTime)
{
    return ZR::ReplaceSeparators(title) + '_' + std::string(dateTime) + ".csv";
}
} // namespace QuizResults
