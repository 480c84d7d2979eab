#include "foundation/voxels/readers/dicom/slicestack.h"

#include "foundation/voxels/readers/dicom/dicomseries.h"
#include "zrframework/zrstrings.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace Dicom
{
namespace
{
/// A step that differs from the spacing by less than this part of it is rounding, not a gap.
constexpr float k_stepTolerance = 0.05f;
/// Of the uneven steps, so many are named; the rest are counted.
constexpr size_t k_namedSteps = 3;

struct PlacedSlice
{
    Slice slice;
    /// Of its position along the normal; in double precision, which no product of such floats overflows.
    double distance = 0;
};

std::vector<PlacedSlice> Place(std::vector<Slice> slices, glm::vec3 normal)
{
    std::vector<PlacedSlice> placed;
    for (Slice& slice : slices)
    {
        const double distance = glm::dot(glm::dvec3(slice.position.value_or(glm::vec3(0))), glm::dvec3(normal));
        placed.push_back({std::move(slice), distance});
    }
    return placed;
}

/// By position, unless two share one; then by instance number.
bool Order(std::vector<PlacedSlice>& placed)
{
    std::ranges::stable_sort(placed, {}, &PlacedSlice::distance);
    if (std::ranges::adjacent_find(placed, {}, &PlacedSlice::distance) == placed.end())
        return true;
    std::ranges::stable_sort(placed, {}, [](const PlacedSlice& placed) { return placed.slice.instance; });
    return false;
}

std::vector<float> ListSteps(const std::vector<PlacedSlice>& placed)
{
    std::vector<float> steps;
    for (size_t i = 1; i < placed.size(); ++i)
        steps.push_back(static_cast<float>(placed[i].distance - placed[i - 1].distance));
    return steps;
}

/// The lower median: where half the steps are gaps of one missing slice, the spacing is still the shorter step.
float FindUsualStep(std::vector<float> steps)
{
    const auto middle = steps.begin() + static_cast<ptrdiff_t>((steps.size() - 1) / 2);
    std::ranges::nth_element(steps, middle);
    return *middle;
}

/// Between the slice that was acquired first and its neighbour in the stack; 0 unless every slice has a location.
float MeasureByLocation(const std::vector<PlacedSlice>& placed)
{
    if (!std::ranges::all_of(placed, [](const PlacedSlice& placed) { return placed.slice.location.has_value(); }))
        return 0;
    const auto first =
        std::ranges::min_element(placed, {}, [](const PlacedSlice& placed) { return placed.slice.instance; });
    const auto neighbour = first + 1 != placed.end() ? first + 1 : first - 1;
    return std::abs(*first->slice.location - *neighbour->slice.location);
}

std::string DescribeStep(const PlacedSlice& from, const PlacedSlice& to, float step, float spacing)
{
    std::string text =
        ZR::Format("%g mm from %s to %s", step, BareName(from.slice.path).c_str(), BareName(to.slice.path).c_str());
    // Beyond some thousands, the count would tell nothing but that the position is false.
    constexpr float k_mostMissing = 1e4f;
    if (const float steps = step / spacing; steps >= 1.5f && steps < k_mostMissing)
    {
        const long missing = std::lround(steps) - 1;
        text += ZR::Format(", where %ld slice%s missing", missing, missing == 1 ? " is" : "s are");
    }
    return text;
}

/// Empty if every step is the spacing.
std::string DescribeUnevenSteps(const std::vector<PlacedSlice>& placed, const std::vector<float>& steps, float spacing)
{
    std::vector<std::string> uneven;
    for (size_t i = 0; i < steps.size(); ++i)
        if (std::abs(steps[i] - spacing) > k_stepTolerance * spacing)
            uneven.push_back(DescribeStep(placed[i], placed[i + 1], steps[i], spacing));
    if (uneven.empty())
        return {};

    std::string named;
    for (size_t i = 0; i < std::min(uneven.size(), k_namedSteps); ++i)
        named += (i == 0 ? "" : "; ") + uneven[i];
    if (uneven.size() > k_namedSteps)
        named += ZR::Format("; and %zu more", uneven.size() - k_namedSteps);
    return ZR::Format("The slices of the DICOM series of %s step %g mm along their normal, but %s. The project places "
                      "each slice %g mm from the last, so those beyond are out of place",
                      placed.front().slice.path.c_str(), spacing, named.c_str(), spacing);
}
} // namespace

glm::vec3 FindSliceNormal(glm::vec3 rowDirection, glm::vec3 columnDirection)
{
    constexpr float k_leastLength = 1e-3f;
    const glm::vec3 normal = glm::cross(rowDirection, columnDirection);
    const float length = glm::length(normal);
    return length > k_leastLength && std::isfinite(length) ? normal / length : glm::vec3(0, 0, 1);
}

SliceStack StackSlices(std::vector<Slice> slices, glm::vec3 normal)
{
    std::vector<PlacedSlice> placed = Place(std::move(slices), normal);
    const bool isByPosition = Order(placed);

    SliceStack stack;
    for (const PlacedSlice& slice : placed)
        stack.files.push_back(slice.slice.path);
    if (placed.size() < 2)
    {
        stack.spacing = 1;
        return stack;
    }

    const bool havePositions =
        std::ranges::all_of(placed, [](const PlacedSlice& placed) { return placed.slice.position.has_value(); });
    const std::vector<float> steps = isByPosition && havePositions ? ListSteps(placed) : std::vector<float>();
    stack.spacing = steps.empty() ? MeasureByLocation(placed) : FindUsualStep(steps);
    // Of places that no scanner writes, the slice thickness tells more.
    if (!std::isfinite(stack.spacing))
        stack.spacing = 0;
    else if (std::string notice = DescribeUnevenSteps(placed, steps, stack.spacing); !notice.empty())
        stack.notices.push_back(std::move(notice));
    return stack;
}
} // namespace Dicom
