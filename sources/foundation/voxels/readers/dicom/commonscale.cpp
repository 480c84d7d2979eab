#include "foundation/voxels/readers/dicom/commonscale.h"

#include "foundation/voxels/j2khelper/j2khelper.h"
#include "foundation/voxels/readers/dicom/dicomseries.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

/// A remainder of Euclid's algorithm less than such a part of the larger number is taken for their rounding, and the
/// other for a common step: as doubles round them, or as the decimal texts of the files may, which some writers print
/// from floats. Whether the step gives every plane's values is asked of the values themselves.
constexpr double k_doubleRemainder = 1e-12;
constexpr double k_textRemainder = 1e-6;
/// Steps of Euclid's algorithm before a common step is given up as too fine to be one.
constexpr int k_mostEuclidSteps = 40;
/// The part of each term of a value that the doubles of the files' decimal texts, and the sums of them, may miss it by.
constexpr double k_doublePrecision = 16 * std::numeric_limits<double>::epsilon();

/// The greatest step of which both are whole multiples, to that part of the larger; 0 where there is none.
double FindCommonStep(double a, double b, double remainderPart)
{
    const double tolerance = remainderPart * std::max(a, b);
    for (int i = 0; i < k_mostEuclidSteps && b > tolerance; ++i)
        a = std::exchange(b, std::abs(a - std::round(a / b) * b));
    return b > tolerance ? 0 : a;
}

/// Of every slope, and of the intercepts' distances from the first plane's that are greater than `ignored`, which the
/// voxels' own step must divide, the greatest step that divides them to that part; 0 of none. It is taken again from
/// the greatest slope, where it is no greater, as a double holds a slope to its last digit, and an intercept's distance
/// can miss its text by the last digit of the intercept.
double FindCommonStep(std::span<const StoredPlane> planes, double remainderPart, double ignored = 0)
{
    double step = 0;
    double greatestSlope = 0;
    for (const StoredPlane& plane : planes)
    {
        greatestSlope = std::max(greatestSlope, std::abs(plane.rescale.slope));
        const double distance = std::abs(plane.rescale.intercept - planes.front().rescale.intercept);
        for (const double length : {std::abs(plane.rescale.slope), distance > ignored ? distance : 0})
            if (length != 0)
                step = step == 0 ? length : FindCommonStep(step, length, remainderPart);
    }
    const double steps = step == 0 ? 0 : std::round(greatestSlope / step);
    return steps == 0 ? step : greatestSlope / steps;
}

/// How far apart intercepts may lie that differ only as far as the decimal texts of the files may miss a number, as
/// those printed from floats do.
double FindTextRounding(std::span<const StoredPlane> planes)
{
    double greatest = 0;
    for (const StoredPlane& plane : planes)
        greatest = std::max(greatest, std::abs(plane.rescale.intercept));
    return k_textRemainder * greatest;
}

/// What voxels of that step whose value 0 stands for `zero` give, through the map rounded to whole numbers, for the
/// plane's least and greatest values, less what those stand for; between them it lies between these.
std::pair<double, double> FindMisses(const StoredPlane& plane, const PlaneMap& map, double step, double zero)
{
    const auto miss = [&](int32_t stored) {
        const double meant = stored * plane.rescale.slope + plane.rescale.intercept;
        const double given = (stored * std::round(map.gain) + std::round(map.offset)) * step + zero;
        return given - meant;
    };
    return {miss(plane.least), miss(plane.greatest)};
}

/// Whether the map gives the plane's values as far as doubles tell. Where the voxels' values are far greater than the
/// plane's, its least and greatest may agree only to the rounding of those, however many voxels lie between them: the
/// distance between them must agree too.
bool GivesItsValues(const StoredPlane& plane, const PlaneMap& map, double step, double zero)
{
    const auto [atLeast, atGreatest] = FindMisses(plane, map, step, zero);
    const auto terms = [&](int32_t stored) {
        return std::abs(stored * plane.rescale.slope) + std::abs(plane.rescale.intercept) +
               std::abs((stored * std::round(map.gain) + std::round(map.offset)) * step) + std::abs(zero);
    };
    const double stored = static_cast<double>(plane.greatest) - plane.least;
    const double meant = stored * plane.rescale.slope;
    const double given = stored * std::round(map.gain) * step;
    return std::abs(atLeast) <= k_doublePrecision * terms(plane.least) &&
           std::abs(atGreatest) <= k_doublePrecision * terms(plane.greatest) &&
           std::abs(given - meant) <= k_doublePrecision * (std::abs(given) + std::abs(meant));
}

/// Of a bound on how far voxels of that map stand from the values, what lifts it over the rounding of any double that
/// works either out, so that a value found as far off as the bound lies within it, whoever reckons them.
double ReckonedWithPrecision(double bound, const Rescale& voxels, int32_t greatest)
{
    const double largest = std::max(std::abs(voxels.intercept), std::abs(voxels.intercept + greatest * voxels.slope));
    return bound == 0 ? 0 : bound + k_doublePrecision * largest;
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

/// Each plane's map onto voxels of that step whose value 0 stands for `zero`; where `isWhole`, rounded to whole
/// numbers.
std::vector<PlaneMap> MapOnto(std::span<const StoredPlane> planes, double step, double zero, bool isWhole)
{
    std::vector<PlaneMap> maps;
    for (const StoredPlane& plane : planes)
    {
        PlaneMap map{plane.rescale.slope / step, (plane.rescale.intercept - zero) / step};
        map.isExact = GivesItsValues(plane, map, step, zero);
        if (map.isExact || isWhole)
            map = {std::round(map.gain), std::round(map.offset), map.isExact};
        maps.push_back(map);
    }
    return maps;
}

/// On that step, where it divides every slope and the values then fit the range: each plane's map is whole, and the
/// values that fall between the steps are moved onto them by as much as the intercepts and slopes miss it.
std::optional<CommonScale> PlaceOnStep(std::span<const StoredPlane> planes, VoxelRange range, double step)
{
    if (step == 0)
        return std::nullopt;
    const double zero = planes.front().rescale.intercept;
    std::vector<PlaneMap> maps = MapOnto(planes, step, zero, true);
    double miss = 0;
    for (size_t i = 0; i < planes.size(); ++i)
        if (!maps[i].isExact)
        {
            const auto [atLeast, atGreatest] = FindMisses(planes[i], maps[i], step, zero);
            miss = std::max({miss, std::abs(atLeast), std::abs(atGreatest)});
        }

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
    const Rescale voxels{voxelStep, zero - lift * step + middle};
    return CommonScale{voxels, std::move(maps), stretches, range.greatest,
                       ReckonedWithPrecision(miss + middle, voxels, range.greatest)};
}

/// The least value of all the planes on 0 and the greatest on the range's greatest.
CommonScale SpreadOverRange(std::span<const StoredPlane> planes, VoxelRange range)
{
    const std::vector<PlaneMap> meanings = MapOnto(planes, 1, 0, false);
    const Extent extent = Measure(planes, meanings);
    const double step = extent.greatest > extent.least ? (extent.greatest - extent.least) / range.greatest : 1;
    std::vector<PlaneMap> maps = MapOnto(planes, step, extent.least, false);
    const Rescale voxels{step, extent.least};
    const double error = std::ranges::all_of(maps, &PlaneMap::isExact) ? 0 : step / 2;
    return {voxels, std::move(maps), false, range.greatest, ReckonedWithPrecision(error, voxels, range.greatest)};
}

/// As the frames are read: as TakeAsMap takes it, and a slope of 0, which it keeps, as 1.
Rescale TakeAsRead(const Rescale& given, StoredRange range)
{
    const Rescale taken = TakeAsMap(given, range);
    return {taken.slope != 0 ? taken.slope : 1, taken.intercept};
}

/// Why a value that a file gives for its Rescale Slope or Intercept is not taken as given.
enum class NoMap
{
    NoNumber,
    BeyondFloats,
    /// Of a slope only, which is taken as 1.
    SlopeOfZero,
    /// A text that goes on past the number that it starts with, which is taken as that number.
    GoesOn,
};

/// Why the value given is not the value taken, or its text not all of it; none where both are.
std::optional<NoMap> FindWhyNoMap(double given, double taken, bool goesOn)
{
    if (given == taken)
        return goesOn ? std::optional(NoMap::GoesOn) : std::nullopt;
    if (!std::isfinite(given))
        return NoMap::NoNumber;
    return given == 0 ? NoMap::SlopeOfZero : NoMap::BeyondFloats;
}

/// What the file gives, as a notice names it: its text, or a slope of 0 as 0 whatever its digits; with how much of a
/// text that goes on past its number is read, where that number is taken, or is the 0 that is taken as 1.
std::string NameGiven(const char* element, const std::optional<std::string>& text,
                      const std::optional<std::string>& read, NoMap why)
{
    if (why == NoMap::SlopeOfZero && !read)
        return ZR::Format("a %s of 0", element);
    return QuoteText(element, text.value_or(""),
                     why == NoMap::GoesOn || why == NoMap::SlopeOfZero ? read : std::nullopt);
}

/// What follows the names of the values given for that why, of one and of several.
ToldReason SayWhyNoMap(NoMap why, StoredRange range)
{
    const auto alike = [](std::string clause) { return ToldReason{clause, clause}; };
    switch (why)
    {
    case NoMap::NoNumber:
        return {"which is no finite number", "which are no finite numbers"};
    case NoMap::BeyondFloats:
        return alike(ZR::Format("by which the stored values from %lld to %lld would stand for numbers beyond those "
                                "that a float holds",
                                static_cast<long long>(range.least), static_cast<long long>(range.greatest)));
    case NoMap::SlopeOfZero:
        return alike("by which every value would stand for the intercept");
    case NoMap::GoesOn:
        // Each name says how far it is read.
        return {};
    }
    return {};
}
} // namespace

StoredRange FindStoredRange(uint32_t bitsStored, bool isSigned)
{
    constexpr uint32_t mostBits = 32;
    const int64_t values = int64_t{1} << std::clamp(bitsStored, 1u, mostBits);
    return isSigned ? StoredRange{-values / 2, values / 2 - 1} : StoredRange{0, values - 1};
}

bool IsAMap(const Rescale& rescale, StoredRange range)
{
    const auto holds = [&](int64_t stored) {
        const double value = static_cast<double>(stored) * rescale.slope + rescale.intercept;
        return std::abs(value) <= std::numeric_limits<float>::max();
    };
    return holds(range.least) && holds(range.greatest);
}

Rescale TakeAsMap(const Rescale& given, StoredRange range)
{
    const Rescale taken{IsAMap({given.slope, 0}, range) ? given.slope : 1,
                        IsAMap({0, given.intercept}, range) ? given.intercept : 0};
    return IsAMap(taken, range) ? taken : Rescale{};
}

std::vector<ToldValue> ListNoMaps(std::span<const GivenRescale> given, StoredRange range)
{
    const struct
    {
        const char* name;
        const char* noun;
        std::optional<std::string> RescaleTexts::*text;
        double Rescale::*value;
    } elements[] = {
        {"Rescale Slope", "slope", &RescaleTexts::slope, &Rescale::slope},
        {"Rescale Intercept", "intercept", &RescaleTexts::intercept, &Rescale::intercept},
    };
    std::vector<ToldValue> told;
    for (const auto& element : elements)
        for (const GivenRescale& rescale : given)
        {
            const std::optional<std::string>& read = rescale.read.*element.text;
            const double taken = TakeAsRead(rescale.rescale, range).*element.value;
            if (const std::optional<NoMap> why = FindWhyNoMap(rescale.rescale.*element.value, taken, read.has_value()))
                told.push_back({SayWhyNoMap(*why, range),
                                NameGiven(element.name, rescale.texts.*element.text, read, *why),
                                ZR::Format("the %s as %.15g", element.noun, taken + 0.0)});
        }
    return told;
}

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

CommonScale ChooseScale(std::span<const StoredPlane> planes, VoxelRange range)
{
    if (planes.empty())
        return {.greatest = range.greatest};
    // Exact where a step divides every slope and intercept as far as doubles tell, stretched or not; else the one whose
    // voxels miss the values by least: the spread, the step that they have as far as their texts tell, or that step
    // where intercepts that differ by no more than their texts may miss them by are taken for one.
    if (std::optional<CommonScale> exact = PlaceOnStep(planes, range, FindCommonStep(planes, k_doubleRemainder));
        exact && std::ranges::all_of(exact->planes, &PlaneMap::isExact))
        return std::move(*exact);
    CommonScale best = SpreadOverRange(planes, range);
    for (const double ignored : {0.0, FindTextRounding(planes)})
        if (std::optional<CommonScale> near =
                PlaceOnStep(planes, range, FindCommonStep(planes, k_textRemainder, ignored));
            near && near->largestError < best.largestError)
            best = std::move(*near);
    return best;
}
} // namespace Dicom
