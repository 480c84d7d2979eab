/*
 * Maps the ids of the point series to names and colours and back. One table serves all lookups,
 * with a row's position as its id, so names, colours and ids cannot drift apart. Parse is the
 * entrance for file fields and accepts either form.
 */
#include "foundation/annotationfiles/pointseries.h"

#include "foundation/annotationfiles/coordinatetable.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <array>

namespace PointSeries
{
namespace
{
struct Series
{
    std::string name;
    glm::ivec3 color;
};

// Rows must keep their order, because their positions are the ids that points carry and that files
// give as numbers. The eraser comes last, at k_eraser.
const std::array<Series, k_count + 1> k_series = {{{"Red", {240, 0, 15}},
                                                   {"Orange", {255, 127, 0}},
                                                   {"Yellow", {255, 240, 15}},
                                                   {"Green", {0, 240, 15}},
                                                   {"Cyan", {0, 255, 255}},
                                                   {"Blue", {0, 0, 255}},
                                                   {"Violet", {139, 0, 139}},
                                                   {"Eraser", {0, 0, 0}}}};
const Series k_unknown{"Error", {0, 0, 0}};

// Checks the range before indexing, so an id such as -1 or 9 gets the "Error" row.
const Series& Get(int id) { return id >= 0 && id <= k_eraser ? k_series[id] : k_unknown; }

template <class Matches>
std::optional<int> Find(Matches matches)
{
    const auto found = std::ranges::find_if(k_series, matches, &Series::name);
    // The distance from the first row is the id: "Green" is found at 3.
    return found == k_series.end() ? std::nullopt : std::optional(int(found - k_series.begin()));
}
} // namespace

const std::string& GetName(int id) { return Get(id).name; }

glm::ivec3 GetColor(int id) { return Get(id).color; }

std::optional<int> FindByName(std::string_view name)
{
    return Find([&](const std::string& candidate) { return candidate == name; });
}

// Only the table's side is lowered, so the word must already be in lower case: "red" matches and
// "Red" does not.
std::optional<int> FindByWord(std::string_view word)
{
    return Find([&](const std::string& candidate) { return ZR::ToLower(candidate) == word; });
}

int Parse(std::string_view field)
{
    field = CoordinateTable::Trim(field);
    // No name begins with a digit, so the first character decides. Whatever follows the digits is
    // ignored: "3 (Green)" reads as 3. A negative number goes to the name search and throws.
    if (!field.empty() && field[0] >= '0' && field[0] <= '9')
        return CoordinateTable::ParseInt(field.substr(0, field.find_first_not_of("0123456789")));
    if (const std::optional<int> id = FindByName(field))
        return *id;
    throw CoordinateTable::FormatError("there is no series \"" + std::string(field) + '"');
}
} // namespace PointSeries
