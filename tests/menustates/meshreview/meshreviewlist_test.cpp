/*
 * Checks the model behind the mesh review list without a window: rows are built from name and
 * grade pairs, then counted, sorted and fitted to a width. The sort test carries one row vector
 * and one sorting through its steps, so each step depends on those before it.
 */
#include "menustates/meshreview/meshreviewlist.h"

#include <gtest/gtest.h>

using namespace MeshReviewList;

namespace
{
std::vector<std::string> Names(const std::vector<Row>& rows)
{
    std::vector<std::string> names;
    for (const Row& row : rows)
        names.push_back(row.name);
    return names;
}
} // namespace

TEST(MeshReviewList, TheProgressCountsEveryGradedMesh)
{
    EXPECT_EQ(GetProgressText(BuildRows({})), "Progress Reviewed: 0 / 0");
    const Rows rows = BuildRows({{"a", 1}, {"b", 2}, {"c", 0}});
    EXPECT_EQ(GetProgressText(rows), "Progress Reviewed: 2 / 3");
    // Grade 2 reads "Bad" and still counts as reviewed. Only the 0 of "c" is left out, which gives
    // 2 of 3.
    EXPECT_EQ(rows.rows[1].status, "Bad");
    EXPECT_EQ(rows.rows[2].status, "Unreviewed");
}

TEST(MeshReviewList, SortingFollowsTheChosenColumnAndTurnsOnASecondChoice)
{
    std::vector<Row> rows = BuildRows({{"Beta", 1}, {"alpha", 2}, {"ALPHA2", 0}}).rows;
    Sorting sorting;
    const struct
    {
        SortKey chosen;
        std::vector<std::string> order;
        const char* nameHeader;
        const char* statusHeader;
    } steps[] = {
        {SortKey::Status, {"alpha", "Beta", "ALPHA2"}, "<b>Name</b> ", "<b>Status</b> \u25B2"},
        {SortKey::Status, {"ALPHA2", "Beta", "alpha"}, "<b>Name</b> ", "<b>Status</b> \u25BC"},
        {SortKey::Name, {"alpha", "ALPHA2", "Beta"}, "<b>Name</b> \u25B2", "<b>Status</b> "},
        {SortKey::Name, {"Beta", "ALPHA2", "alpha"}, "<b>Name</b> \u25BC", "<b>Status</b> "},
    };
    // Choosing the column already in use flips the direction, while a new column starts ascending
    // again. Reordering the steps would therefore change the expected arrows.
    for (const auto& step : steps)
    {
        sorting.Choose(step.chosen);
        SortRows(rows, sorting);
        EXPECT_EQ(Names(rows), step.order);
        EXPECT_EQ(GetHeaderText(SortKey::Name, sorting), step.nameHeader);
        EXPECT_EQ(GetHeaderText(SortKey::Status, sorting), step.statusHeader);
    }
}

TEST(MeshReviewList, ALongNameIsCutAtACharacterBoundaryAndEndsInAnEllipsis)
{
    // Ten units a byte.
    const auto measure = [](const std::string& text) { return 10.0f * text.size(); };
    // 54 bytes measure 540 units and are returned whole.
    EXPECT_EQ(FitName(std::string(54, 'a'), measure), std::string(54, 'a'));

    // Each é takes two bytes in UTF-8, so this is 49 + 6 = 55 bytes, or 550 units.
    const std::string accented = std::string(49, 'a') + "\u00e9\u00e9\u00e9";
    const std::string fitted = FitName(accented, measure);
    // 50 bytes would measure under the limit, but end inside the first é.
    EXPECT_EQ(fitted, std::string(49, 'a') + "\u2026");
}
