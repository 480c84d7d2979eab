#include "foundation/voxels/readers/dicom/commonscale.h"

#include "foundation/voxels/j2khelper/j2khelper.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Dicom
{
namespace
{
/// The elements that tell how a plane is stored, each with its value for a file and a rescale of its frames.
using StoredValue = double (*)(const StoredForm&, const Rescale&);
constexpr std::pair<const char*, StoredValue> k_storedElements[] = {
    {"Rescale Slope", [](const StoredForm&, const Rescale& rescale) { return rescale.slope; }},
    {"Rescale Intercept", [](const StoredForm&, const Rescale& rescale) { return rescale.intercept; }},
    {"Bits Stored", [](const StoredForm& form, const Rescale&) { return static_cast<double>(form.bitsStored); }},
    {"Pixel Representation", [](const StoredForm& form, const Rescale&) { return static_cast<double>(form.isSigned); }},
};

/// Slopes and intercepts come as decimal text read into floats, whose ratios miss whole numbers by about this part.
constexpr double k_wholeTolerance = 1e-6;
/// Steps of Euclid's algorithm before a common step is given up as too fine to be one.
constexpr int k_mostEuclidSteps = 40;

/// A value less than its whole number by no more than a part of `scale` counts as whole.
bool IsWhole(double value, double scale)
{
    return std::abs(value - std::round(value)) <= k_wholeTolerance * std::max(1.0, scale);
}

/// The greatest step of which both are whole multiples, as far as their precision tells; 0 where there is none.
double FindCommonStep(double a, double b)
{
    const double tolerance = k_wholeTolerance * std::max(a, b);
    for (int i = 0; i < k_mostEuclidSteps && b > tolerance; ++i)
        a = std::exchange(b, std::abs(a - std::round(a / b) * b));
    return b > tolerance ? 0 : a;
}

/// Of every slope, and of the intercepts' distances from the first plane's, which the voxels' own step must divide.
double FindCommonStep(std::span<const StoredPlane> planes)
{
    double step = 0;
    for (const StoredPlane& plane : planes)
        for (const double distance :
             {std::abs(plane.rescale.slope), std::abs(plane.rescale.intercept - planes.front().rescale.intercept)})
            if (distance != 0)
                step = step == 0 ? distance : FindCommonStep(step, distance);
    return step;
}

/// The least and greatest of v * gain + offset over each plane's values.
struct Extent
{
    double least = 0;
    double greatest = 0;
};

Extent Measure(std::span<const StoredPlane> planes, const std::vector<PlaneMap>& maps)
{
    Extent extent{INFINITY, -INFINITY};
    for (size_t i = 0; i < planes.size(); ++i)
        for (const int32_t stored : {planes[i].least, planes[i].greatest})
        {
            const double voxel = stored * maps[i].gain + maps[i].offset;
            extent = {std::min(extent.least, voxel), std::max(extent.greatest, voxel)};
        }
    return extent;
}

/// Each plane's map onto voxels of that step whose value 0 stands for `zero`.
std::vector<PlaneMap> MapOnto(std::span<const StoredPlane> planes, double step, double zero)
{
    std::vector<PlaneMap> maps;
    for (const StoredPlane& plane : planes)
    {
        const double gain = plane.rescale.slope / step;
        const double offset = (plane.rescale.intercept - zero) / step;
        maps.push_back({gain, offset, IsWhole(gain, gain) && IsWhole(offset, std::abs(zero) / step)});
    }
    return maps;
}

/// On the common step of every plane, where their values then fit the range.
std::optional<CommonScale> ChooseExactScale(std::span<const StoredPlane> planes, VoxelRange range)
{
    const double step = FindCommonStep(planes);
    if (step == 0)
        return std::nullopt;
    const double zero = planes.front().rescale.intercept;
    std::vector<PlaneMap> maps = MapOnto(planes, step, zero);
    // A step found among slopes of very different sizes may be too coarse for the least of them.
    if (!std::ranges::all_of(maps, &PlaneMap::isExact))
        return std::nullopt;
    for (PlaneMap& map : maps)
        map = {std::round(map.gain), std::round(map.offset), true};

    const Extent extent = Measure(planes, maps);
    const double lift = extent.least < 0 || extent.greatest > range.greatest ? -extent.least : 0;
    if (extent.greatest + lift > range.greatest)
        return std::nullopt;
    for (PlaneMap& map : maps)
        map.offset += lift;

    // A stretched voxel stands for the 12-bit values from its own up to the next one's, and so for their middle. The
    // stretch is exact, not the rounded factor, which would move the greatest voxels by more than a part of a step.
    const bool stretches = range.isTwelveBit && extent.greatest + lift <= k_greatestTwelveBit;
    const double voxelStep = stretches ? step * k_greatestTwelveBit / StretchTwelveBits(k_greatestTwelveBit) : step;
    const double middle = stretches ? voxelStep / 2 : 0;
    return CommonScale{{voxelStep, zero - lift * step + middle}, std::move(maps), stretches, range.greatest};
}

/// The least value of all the planes on 0 and the greatest on the range's greatest.
CommonScale SpreadOverRange(std::span<const StoredPlane> planes, VoxelRange range)
{
    const std::vector<PlaneMap> meanings = MapOnto(planes, 1, 0);
    const Extent extent = Measure(planes, meanings);
    const double step = extent.greatest > extent.least ? (extent.greatest - extent.least) / range.greatest : 1;
    return {{step, extent.least}, MapOnto(planes, step, extent.least), false, range.greatest};
}
} // namespace

std::vector<std::string> ListDifferences(const std::vector<StoredForm>& forms)
{
    std::vector<std::string> differences;
    if (forms.empty() || forms.front().rescales.empty())
        return differences;
    const StoredForm& first = forms.front();
    for (const auto& [name, value] : k_storedElements)
    {
        const auto differs = [&, value = value](const StoredForm& form) {
            return std::ranges::any_of(form.rescales, [&](const Rescale& rescale) {
                return value(form, rescale) != value(first, first.rescales.front());
            });
        };
        if (std::ranges::any_of(forms, differs))
            differences.emplace_back(name);
    }
    return differences;
}

uint16_t CommonScale::ToVoxel(size_t plane, int32_t stored) const
{
    const PlaneMap& map = planes[plane];
    const double voxel = std::clamp(std::round(stored * map.gain + map.offset), 0.0, static_cast<double>(greatest));
    return stretchesTwelveBits ? StretchTwelveBits(static_cast<int>(voxel)) : static_cast<uint16_t>(voxel);
}

double CommonScale::FindLargestError() const
{
    return stretchesTwelveBits || !std::ranges::all_of(planes, &PlaneMap::isExact) ? voxels.slope / 2 : 0;
}

CommonScale ChooseScale(std::span<const StoredPlane> planes, VoxelRange range)
{
    if (planes.empty())
        return {.greatest = range.greatest};
    if (std::optional<CommonScale> exact = ChooseExactScale(planes, range))
        return std::move(*exact);
    return SpreadOverRange(planes, range);
}
} // namespace Dicom
