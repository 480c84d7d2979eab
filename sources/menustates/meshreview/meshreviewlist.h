#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

/// The rows of the mesh review menu: each mesh with its review status, how many are reviewed, and their order.
namespace MeshReviewList
{
/// The stored grade's meaning: 0 unreviewed, 1 good, 2 bad.
const char* GetStatusText(int grade);

enum class SortKey
{
    Name,
    Status,
};

enum class SortDirection
{
    Ascending,
    Descending,
};

struct Sorting
{
    SortKey key = SortKey::Name;
    SortDirection direction = SortDirection::Ascending;

    /// Choosing the key that is in use turns the direction round; another key starts ascending.
    void Choose(SortKey chosen);
};

struct Row
{
    std::string name;
    std::string status;
};

struct Rows
{
    std::vector<Row> rows;
    int reviewed = 0;
};

/// From each mesh's name and grade, in the order given.
Rows BuildRows(const std::vector<std::pair<std::string, int>>& meshes);
/// "Progress Reviewed: 2 / 3".
std::string GetProgressText(const Rows& rows);
/// Names without regard to letter case, statuses as they read, so that "Bad" comes before "Good" and "Unreviewed".
void SortRows(std::vector<Row>& rows, const Sorting& sorting);
/// The column header, with an arrow after the one that sorts.
std::string GetHeaderText(SortKey column, const Sorting& sorting);

/// A name that measures more than `fitWidth` is shortened by whole characters until it measures under `cutWidth`,
/// and ends in an ellipsis.
constexpr float k_fitWidth = 540;
constexpr float k_cutWidth = 510;
std::string FitName(const std::string& name, const std::function<float(const std::string&)>& measure);
} // namespace MeshReviewList
