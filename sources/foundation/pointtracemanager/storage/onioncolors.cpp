/*
 * Translates onion colours between name, number and value through the `PointSeries` table, adding
 * one number past the eraser for whatever is not found.
 */
#include "foundation/pointtracemanager/storage/onioncolors.h"

#include "foundation/annotationfiles/pointseries.h"

namespace
{
constexpr int k_unknown = PointSeries::k_eraser + 1;
}

int GetOnionColorByName(std::string name) { return PointSeries::FindByName(name).value_or(k_unknown); }

int GetOnionColorByValue(glm::ivec3 color)
{
    // The eraser lies outside this range, so no value yields its number.
    for (int number = 0; number < PointSeries::k_count; ++number)
    {
        if (PointSeries::GetColor(number) == color)
            return number;
    }
    return k_unknown;
}

std::string GetOnionColorName(int number)
{
    if (number == k_unknown)
        return "Unknown";
    return number >= 0 && number < k_unknown ? PointSeries::GetName(number) : std::string();
}

glm::ivec3 GetOnionColorValue(int number) { return PointSeries::GetColor(number); }
