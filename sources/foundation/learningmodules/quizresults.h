#pragma once

#include "foundation/learningmodules/iexercise.h"

#include <string>
#include <string_view>

/// The quiz results file: a header, then one row per exercise, each after a `k_lineEnd`; the file ends without one.
namespace QuizResults
{
constexpr std::string_view k_header =
    "Explanation,Completed,Time (hrs:mins:secs),Chosen Answer,Correct Answer,Points Earned,Possible Points";
constexpr char k_lineEnd = '\n';

/// Whole seconds, halves away from zero, as hours:minutes:seconds with at least two digits each.
std::string FormatTime(float seconds);

/// A field as it is, or quoted with its quotes doubled when it holds a comma, a quote or a line end.
std::string QuoteField(std::string_view field);

/// The seven fields of one exercise, without the line end.
std::string FormatRow(const IExercise::Results& results, bool isCompleted);

/// TITLE_DATETIME.csv as a single plain name: a title from outside cannot lead into another folder.
std::string MakeFileName(std::string_view title, std::string_view dateTime);
} // namespace QuizResults
