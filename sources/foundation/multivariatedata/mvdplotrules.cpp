/*
 * Turns column values into places, colours, sizes and texts for a scatter plot, and keeps an axis
 * selection within a table's columns. The functions share no state: a selection is a vector of
 * column indices for x, y, z and colour, and the functions that adjust one return a new vector.
 * Places, colours and scale texts all use a range from minimum to maximum, so they agree when
 * given the same column.
 */
#include "foundation/multivariatedata/mvdplotrules.h"

#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cmath>

namespace MVD
{
namespace
{
constexpr glm::ivec4 k_singleValueColor(255, 0, 0, 255);
constexpr const char* k_shownOpening = "<c#FFFF00FF>*";
constexpr const char* k_shownClosing = "</c>";

bool IsShown(const glm::ivec4& axisIndex, int column)
{
    for (int axis = 0; axis < k_axisCount; ++axis)
    {
        if (axisIndex[axis] == column)
            return true;
    }
    return false;
}

int RampComponent(float distance) { return int(std::max(255.0f - 2 * std::abs(distance), 0.0f)); }
} // namespace

glm::ivec4 DefaultAxisIndex(size_t columnCount)
{
    glm::ivec4 axisIndex(k_noColumn);
    for (int axis = 0; axis < k_axisCount; ++axis)
    {
        if (size_t(axis) < columnCount)
            axisIndex[axis] = axis;
    }
    return axisIndex;
}

glm::ivec4 RestrictToColumns(const glm::ivec4& axisIndex, size_t columnCount)
{
    glm::ivec4 restricted = axisIndex;
    for (int axis = 0; axis < k_axisCount; ++axis)
    {
        if (restricted[axis] < 0 || size_t(restricted[axis]) >= columnCount)
            restricted[axis] = k_noColumn;
    }
    return restricted;
}

std::optional<glm::ivec4> FromSavedAxisIndex(const glm::ivec4& saved, size_t columnCount)
{
    if (saved == glm::ivec4(0))
        return std::nullopt;
    // With three columns the defaults are 0, 1, 2, -1, so a saved 5, 1, -1, 7 becomes 0, 1, -1,
    // -1. A cleared axis stays cleared.
    const glm::ivec4 defaults = DefaultAxisIndex(columnCount);
    glm::ivec4 axisIndex = saved;
    for (int axis = 0; axis < k_axisCount; ++axis)
    {
        if (axisIndex[axis] >= 0 && size_t(axisIndex[axis]) >= columnCount)
            axisIndex[axis] = defaults[axis];
        else if (axisIndex[axis] < k_noColumn)
            axisIndex[axis] = k_noColumn;
    }
    return axisIndex;
}

float PlotPosition(float value, float min, float max) { return max - min == 0 ? 0 : (value - min) / (max - min); }

glm::ivec4 RampColor(float value, float min, float max)
{
    if (min == max)
        return k_singleValueColor;
    // A value a quarter of the way up has d = 63.75, which gives red 127, green 0 and blue 127.
    const float d = (value - min) / (max - min) * 255;
    return {RampComponent(d), RampComponent(d - 255), RampComponent(d - 127.5f), 255};
}

PointSizes GetPointSizes(size_t pointCount)
{
    // Ten points give 0.01 and 0.011; from 50 points on, the sizes stay at 0.002 and 0.008.
    // Counting at least one point avoids a division by zero.
    const float base = std::min(std::max(0.1f / float(std::max<size_t>(pointCount, 1)), 0.002f), 0.025f);
    return {base, std::max(1.1f * base, 0.008f)};
}

std::string BuildLabel(const Loader& table, const std::string& key, const glm::ivec4& axisIndex)
{
    std::string label;
    const Loader::Columns& columns = table.GetColumns();
    for (size_t i = 0; i < columns.size(); ++i)
    {
        const std::string name = columns[i]->GetName() + ": ";
        label += IsShown(axisIndex, int(i)) ? k_shownOpening + name + k_shownClosing : name;
        label += columns[i]->FormatValue(key).value_or("") + "\n";
    }
    return label;
}
std::vector<std::pair<std::string, float>> ScaleTexts(const Column& column, bool withMinimum)
{
    std::vector<std::pair<std::string, float>> texts;
    if (column.GetType() == ColumnType::String)
    {
        const float max = column.GetMax();
        float k = 0;
        // With a maximum of 2, three categories land at 0, 0.5 and 1. A maximum of 0 puts them all
        // at 0.
        for (const auto& [text, count] : column.GetCategories())
            texts.emplace_back(text, max == 0 ? 0 : k++ / max);
        return texts;
    }
    const char* format = column.GetType() == ColumnType::Float ? "%.3f" : "%.0f";
    texts.emplace_back(column.GetName(), 0.5f);
    texts.emplace_back(ZR::Format(format, double(column.GetMax())), 1.0f);
    if (withMinimum)
        texts.emplace_back(ZR::Format(format, double(column.GetMin())), 0.0f);
    return texts;
}
} // namespace MVD
