/*
 * Turns mesh names and grades into the texts of the review menu: rows are built, then sorted, and
 * long names cut to the column. The functions keep no state between calls. The caller holds the
 * Sorting and passes the same one to the sort and to the headers, so that arrow and order agree.
 */
#include "menustates/meshreview/meshreviewlist.h"

#include <algorithm>
#include <cctype>

namespace MeshReviewList
{
namespace
{
constexpr const char* k_statusTexts[] = {"Unreviewed", "Good", "Bad"};
constexpr const char* k_ascendingArrow = "\u25B2";
constexpr const char* k_descendingArrow = "\u25BC";
constexpr const char* k_ellipsis = "\u2026";

std::string ToUpper(std::string text)
{
    // std::toupper is undefined for negative values, which a plain char above 127 can be, hence
    // the unsigned parameter.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// Removes the last character, of however many bytes.
void DropLastCharacter(std::string& text)
{
    // In UTF-8 the continuation bytes go first and the lead byte after them: "é" loses 0xA9 here
    // and 0xC3 below.
    while (!text.empty() && IsContinuationByte(text.back()))
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}
} // namespace

const char* GetStatusText(int grade)
{
    return grade >= 0 && grade < int(std::size(k_statusTexts)) ? k_statusTexts[grade] : k_statusTexts[0];
}

void Sorting::Choose(SortKey chosen)
{
    if (key == chosen)
        direction = direction == SortDirection::Ascending ? SortDirection::Descending : SortDirection::Ascending;
    else
        *this = {chosen, SortDirection::Ascending};
}

Rows BuildRows(const std::vector<std::pair<std::string, int>>& meshes)
{
    Rows result;
    for (const auto& [name, grade] : meshes)
    {
        result.rows.push_back({name, GetStatusText(grade)});
        // Adds one for each grade other than zero: grades 0, 1 and 2 give two reviewed out of
        // three.
        result.reviewed += grade != 0;
    }
    return result;
}

std::string GetProgressText(const Rows& rows)
{
    return "Progress Reviewed: " + std::to_string(rows.reviewed) + " / " + std::to_string(rows.rows.size());
}

void SortRows(std::vector<Row>& rows, const Sorting& sorting)
{
    const auto keyOf = [&](const Row& row) { return sorting.key == SortKey::Name ? ToUpper(row.name) : row.status; };
    const bool ascending = sorting.direction == SortDirection::Ascending;
    // Descending swaps the operands instead of negating the result, because a sort needs equal
    // rows to compare false both ways. Rows with equal keys come in no particular order.
    std::ranges::sort(
        rows, [&](const Row& a, const Row& b) { return ascending ? keyOf(a) < keyOf(b) : keyOf(b) < keyOf(a); });
}

std::string GetHeaderText(SortKey column, const Sorting& sorting)
{
    std::string text = column == SortKey::Name ? "<b>Name</b> " : "<b>Status</b> ";
    if (column == sorting.key)
        text += sorting.direction == SortDirection::Ascending ? k_ascendingArrow : k_descendingArrow;
    return text;
}

std::string FitName(const std::string& name, const std::function<float(const std::string&)>& measure)
{
    if (measure(name) <= k_fitWidth)
        return name;
    // Only names wider than 540 get here. At least one character goes, and cutting continues until
    // the rest is under 510, which leaves room for the ellipsis. If nothing fits, the ellipsis
    // stands alone.
    std::string fitted = name;
    do
        DropLastCharacter(fitted);
    while (!fitted.empty() && measure(fitted) >= k_cutWidth);
    return fitted + k_ellipsis;
}
} // namespace MeshReviewList
