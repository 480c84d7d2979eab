/*
 * Checks the texts made from quiz results: elapsed times, CSV rows, and file names built from a
 * module title and a time stamp.
 */
#include "foundation/learningmodules/quizresults.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gtest/gtest.h>

namespace
{
TEST(QuizResults, TimesAreWholeSecondsRoundedHalfAwayFromZero)
{
    // 3725.4 s is 1 h, 2 min and 5.4 s and rounds down to 05, while 3725.5 rounds up to 06. Hours
    // may outgrow two digits, as 360000 s is 100 h.
    const std::pair<float, const char*> cases[] = {
        {3725.4f, "01:02:05"}, {3725.5f, "01:02:06"}, {59.4f, "00:00:59"},
        {360000, "100:00:00"}, {0.5f, "00:00:01"},    {0, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(QuizResults::FormatTime(seconds), text) << seconds;
}

TEST(QuizResults, RowsKeepTheirSevenColumnsWhateverTheTextsHold)
{
    IExercise::Results results;
    results.explanation = "Which, of \"these\"\nis it?";
    results.elapsedTimeSeconds = 61;
    results.earnedPoints = -2;
    results.possiblePoints = 10;
    results.selectedAnswer = "Golgi, ER";
    results.correctAnswer = "Nucleus";
    // A text with a comma, quote or line break is enclosed in quotes and its own quotes are
    // doubled; Nucleus needs none.
    EXPECT_EQ(QuizResults::FormatRow(results, true),
              "\"Which, of \"\"these\"\"\nis it?\",Yes,00:01:01,\"Golgi, ER\",Nucleus,-2,10");
    EXPECT_EQ(QuizResults::FormatRow(IExercise::Results(), false), "N/A,No,00:00:00,N/A,N/A,0,1");
}

TEST(QuizResults, FileNamesStayInTheirFolder)
{
    // Slashes and backslashes turn into underscores, while dots stay.
    const std::pair<const char*, const char*> cases[] = {
        {"Cells", "Cells_2024-03-05_14-07-09.csv"},     {"", "_2024-03-05_14-07-09.csv"},
        {"../../x", ".._.._x_2024-03-05_14-07-09.csv"}, {"/etc/x", "_etc_x_2024-03-05_14-07-09.csv"},
        {"a\\b", "a_b_2024-03-05_14-07-09.csv"},
    };
    for (const auto& [title, name] : cases)
    {
        const std::string made = QuizResults::MakeFileName(title, "2024-03-05_14-07-09");
        EXPECT_EQ(made, name) << title;
        EXPECT_TRUE(ZR::IsPlainFileName(made)) << title;
    }
    // The explicit length keeps the null character in the title; without it the view would end
    // after "a".
    EXPECT_TRUE(ZR::IsPlainFileName(QuizResults::MakeFileName(std::string_view("a\0b", 3), "t")));
}
} // namespace
