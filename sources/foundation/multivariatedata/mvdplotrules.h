#pragma once

#include "foundation/multivariatedata/mvdloader.h"

#include <glm/glm.hpp>

#include <string>
#include <utility>
#include <vector>

/// The rules of a multivariate plot that need no drawing: where a value goes, its colour, the label of a row, and
/// which columns the axes may show.
namespace MVD
{
/// The axes x, y and z, and the colour.
enum Axis
{
    AxisX,
    AxisY,
    AxisZ,
    AxisColor,
    k_axisCount
};

/// No column on that axis.
constexpr int k_noColumn = -1;

/// Axis i shows column i, if there is one.
glm::ivec4 DefaultAxisIndex(size_t columnCount);
/// Every entry that names no column of the table becomes -1.
glm::ivec4 RestrictToColumns(const glm::ivec4& axisIndex, size_t columnCount);
/// A saved selection: an entry beyond the table falls back to the default for its axis. All zeros means none was
/// saved, and gives nothing.
std::optional<glm::ivec4> FromSavedAxisIndex(const glm::ivec4& saved, size_t columnCount);

/// Where on its axis a value lies: 0 at the minimum, 1 at the maximum, 0 for a column of one value.
float PlotPosition(float value, float min, float max);
/// Red at the minimum, blue in the middle, green at the maximum; red for a column of one value.
glm::ivec4 RampColor(float value, float min, float max);

/// The sizes of the spheres of a plot of `pointCount` points: each point's, and a hovered or selected one's.
struct PointSizes
{
    float base;
    float large;
};
PointSizes GetPointSizes(size_t pointCount);

/// The texts along an axis or the colour legend, each with its place from 0 to 1: a text column's categories, or a
/// number column's name in the middle, its maximum at 1 and, with `withMinimum`, its minimum at 0. Numbers have
/// three decimals in a float column and none in an int column, whatever the locale.
std::vector<std::pair<std::string, float>> ScaleTexts(const Column& column, bool withMinimum);

/// One line for each column: its name and its value under the key. The names of the columns on an axis are marked.
std::string BuildLabel(const Loader& table, const std::string& key, const glm::ivec4& axisIndex);
} // namespace MVD
