#include "foundation/voxels/readers/dicom/slicestack.h"

#include "foundation/voxels/readers/dicom/dicomseries.h"
#include "zrframework/zrstrings.h"

#include <glm/geometric.hpp>
#include <glm/gtx/component_wise.hpp>
#include <glm/mat2x3.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vector_relational.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace Dicom
{
namespace
{
/// A step that differs from the spacing by less than this part of it is rounding, not a gap.
constexpr float k_stepTolerance = 0.05f;
/// Of the uneven steps, shared positions or files without one, so many are named; the rest are counted.
constexpr size_t k_namedSteps = 3;
/// Shorter directions, and their cross product, tell no orientation.
constexpr float k_leastLength = 1e-3f;
/// The cosine of 45 degrees: a slice whose normal lies further than that from the stack's lies across the stack, not
/// in it, and spans its field along the normal, as a localizer does, so that no place along it is its own.
constexpr float k_acrossTheStack = 0.70710678f;
/// A shear that moves the last slice from the first by less than this part of a pixel does not show.
constexpr double k_leastShear = 0.5;
/// How far a cosine worked out in floats may lie from the one worked out in doubles, five times over: where the squared
/// lengths of the two directions multiply to between a half and one and a half, as those of every written cosine do,
/// the roundings of floats move it by less than 2e-6, even where one of them is as short as a float holds.
constexpr float k_floatCosineMargin = 1e-5f;
/// How far apart the normals of slices of one orientation may lie where a writer works out the cosines of each apart
/// and rounds them to five significant digits, each within 5e-6 of what it stands for: the rows and the columns of
/// each then lie within sqrt(3) times that of their own, its normal within twice that, and the two normals within
/// twice that again. The writer moves the centres along a normal by as much for each millimetre that they lie off the
/// corners, also where the written cosines agree, as they do where it rounds cosines that differ by less than a digit
/// to one text and works the positions out from those it had.
constexpr double k_roundedNormals = 4 * 1.7320508 * 5e-6;
/// Slices that lie less than this apart along a normal lie at one place: half the step of the finest stacks, a
/// microscope's of a tenth of a micrometre, while a writer that works each echo's position out anew to five or six
/// decimals writes them a last digit or two apart.
constexpr double k_belowAnyStep = 5e-5;
/// Of slices turned from one another, of a series that steps nowhere beyond the rounding of their positions, the
/// coarsest rounding of one place that the last digit of a coordinate tells: half a hundredth of a millimetre, so that
/// two slices of a stack that turns, a tenth of a millimetre apart, are steps, while repeats at one position that turn
/// about the isocentre, whose writer works each position out from cosines of its own, lie at one place.
constexpr double k_coarsestRounding = 0.005;

struct PlacedSlice
{
    Slice slice;
    /// Of its centre along the normal.
    double distance = 0;
};

/// From one place of the slices to the next, as the first slices acquired at each lie apart.
struct Step
{
    /// The last slice of the place that it starts from.
    size_t from = 0;
    float length = 0;
    /// From one plane to the next: the length over the planes of the slice that it starts from.
    float perPlane = 0;
};

bool IsLong(glm::vec3 direction)
{
    const float length = glm::length(direction);
    return length > k_leastLength && std::isfinite(length);
}

bool IsFinite(glm::dvec3 vector)
{
    return std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
}

/// Whether the two are one to the bit.
bool AreTheSame(const glm::vec3& x, const glm::vec3& y) { return std::memcmp(&x, &y, sizeof(glm::vec3)) == 0; }

/// Whether directions whose squared lengths multiply to this are near enough unit ones for `k_floatCosineMargin` to
/// hold.
bool IsNearUnit(float squaredLengths) { return squaredLengths > 0.5f && squaredLengths < 1.5f; }

/// From the slice's position, the centre of its first pixel, to the centre of that plane: along its rows by half its
/// columns, and along its columns by half its rows. None where its orientation or its pixel spacing tells no such
/// place.
glm::dvec3 FindOffsetToCentre(const Slice& slice)
{
    if (!IsSound(slice.orientation))
        return {};
    const glm::dvec2 pixels(std::max(slice.shape.columns - 1, 0), std::max(slice.shape.rows - 1, 0));
    const glm::dvec2 half = pixels / 2.0 * glm::dvec2(slice.pixelSpacing);
    const glm::dvec3 offset = glm::normalize(glm::dvec3(slice.orientation.rows)) * half.x +
                              glm::normalize(glm::dvec3(slice.orientation.columns)) * half.y;
    return IsFinite(offset) ? offset : glm::dvec3(0);
}

std::vector<PlacedSlice> Place(std::vector<Slice> slices, glm::vec3 normal)
{
    std::vector<PlacedSlice> placed;
    for (Slice& slice : slices)
    {
        const double distance = MeasureAlong(slice, normal);
        placed.push_back({std::move(slice), distance});
    }
    return placed;
}

bool HavePositions(const std::vector<PlacedSlice>& placed)
{
    return std::ranges::all_of(placed, [](const PlacedSlice& placed) { return placed.slice.position.has_value(); });
}

/// By instance number, and then, where every slice has a position, by position, so that only the slices that share
/// one keep the order of their instance numbers.
void Order(std::vector<PlacedSlice>& placed, bool byPosition)
{
    std::ranges::stable_sort(placed, {}, [](const PlacedSlice& placed) { return placed.slice.instance; });
    if (byPosition)
        std::ranges::stable_sort(placed, {}, &PlacedSlice::distance);
}

/// Along which the step from a slice to the next is measured: where the next is turned from it by a little, as in a
/// series that turns from one slice to the next, along the slice's own normal, which tells how far apart the two lie
/// wherever in the series the stack's normal was taken; else along the stack's.
glm::vec3 FindStepNormal(const Slice& from, const Slice& to, glm::vec3 normal)
{
    if (!IsSound(from.orientation) || !IsSound(to.orientation))
        return normal;
    const glm::vec3 own = FindSliceNormal(from.orientation.rows, from.orientation.columns);
    const glm::vec3 next = FindSliceNormal(to.orientation.rows, to.orientation.columns);
    return own != next && glm::dot(own, next) > k_sameDirection ? own : normal;
}

/// By how much in each coordinate its writer may round the positions of two slices at its place apart: a unit of the
/// last digit that it writes there.
glm::dvec3 FindRounding(const Slice& slice) { return glm::dvec3(slice.positionDigits); }

/// Whether the cosines of the two are written alike, to the bit.
bool AreWrittenAlike(const Orientation& a, const Orientation& b)
{
    return AreTheSame(a.rows, b.rows) && AreTheSame(a.columns, b.columns);
}

/// Whether both slices give one Image Position, and alike orientations where both give a sound one, as repeats of one
/// text do.
bool AreAtOnePosition(const Slice& a, const Slice& b)
{
    if (!a.position || a.position != b.position)
        return false;
    return AreWrittenAlike(a.orientation, b.orientation) || !IsSound(a.orientation) || !IsSound(b.orientation) ||
           AreAlike(a.orientation, b.orientation);
}

/// How LieWithinRounding weighs the cosines of two slices.
enum class Cosines
{
    /// As their writer may have rounded them, which moves their centres along a normal by as much for each millimetre
    /// that they lie off their corners.
    Rounded,
    /// As they are written, so that the slices lie at one place only where they lie less than `k_belowAnyStep` apart
    /// along a normal beyond the rounding of their positions.
    AsWritten,
};

/// As LieAtOnePlace tells of slices that are not at one position, with the positions of both rounded to `digits`.
bool LieWithinRounding(const Slice& a, const PlaceMeasures& ofA, const Slice& b, const PlaceMeasures& ofB,
                       glm::vec3 normal, glm::dvec3 digits, Cosines cosines = Cosines::Rounded)
{
    if (!a.position || !b.position)
        return false;
    const bool isSound = ofA.isSound && ofB.isSound;
    const double floats = static_cast<double>(glm::compMax(glm::max(glm::abs(*a.position), glm::abs(*b.position)))) *
                          std::numeric_limits<float>::epsilon();
    const glm::dvec3 offA = isSound ? ofA.offset : glm::dvec3(0);
    const glm::dvec3 offB = isSound ? ofB.offset : glm::dvec3(0);
    const glm::dvec3 apart = glm::dvec3(*b.position) + offB - glm::dvec3(*a.position) - offA;
    const auto liesWithin = [&](glm::dvec3 along, double byCosines) {
        const glm::dvec3 size = glm::abs(along);
        return std::abs(glm::dot(apart, along)) < glm::dot(digits, size) + floats * glm::compAdd(size) + byCosines;
    };
    const bool asWritten = cosines == Cosines::AsWritten;
    if (!isSound)
        return liesWithin(normal, asWritten ? k_belowAnyStep : 0);
    if (glm::dot(ofA.own, ofB.own) < k_acrossTheStack)
        return false;
    // Cosines written as 0 and 1 may be rounded too, from those of repeats turned by a hundred-thousandth or less.
    const double byRounding = std::max(ofA.offCorner, ofB.offCorner) * k_roundedNormals;
    const double byCosines = asWritten ? k_belowAnyStep : byRounding;
    return liesWithin(ofA.own, byCosines) && liesWithin(ofB.own, byCosines);
}

/// As LieAtOnePlace tells, with the positions of both rounded to `digits`. Most slices of a place are repeats at the
/// position of its first, which need no measures.
bool LieWithinRounding(const Slice& a, const Slice& b, glm::vec3 normal, glm::dvec3 digits,
                       Cosines cosines = Cosines::Rounded)
{
    return AreAtOnePosition(a, b) || LieWithinRounding(a, MeasurePlace(a), b, MeasurePlace(b), normal, digits, cosines);
}

/// Whether the two lie less than `k_belowAnyStep` apart along the normal, or at one position.
bool LieWithinAnyStep(const Slice& a, const Slice& b, glm::vec3 normal)
{
    return LieWithinRounding(a, b, normal, glm::dvec3(0), Cosines::AsWritten);
}

/// Whether the slice joins the place of those from `begin` on, whose finest rounding in each coordinate is `finest`:
/// it lies at one place with the first, each coordinate rounded to the coarser of its own rounding and that finest, so
/// that no chain of slices each a rounding from the last reaches further than the rounding of any, or less than
/// `k_belowAnyStep` from it along the normal, whatever their last digits. Repeats that turn further from the first are
/// joined as JoinTurnedRepeats tells.
bool JoinsPlace(const std::vector<PlacedSlice>& placed, size_t begin, size_t slice, glm::dvec3 finest, glm::vec3 normal)
{
    const Slice& first = placed[begin].slice;
    const Slice& joining = placed[slice].slice;
    return LieWithinRounding(first, joining, normal, glm::max(finest, FindRounding(joining))) ||
           LieWithinAnyStep(first, joining, normal);
}

/// Where each place of the ordered slices begins, each slice joining a place as JoinsPlace tells.
std::vector<size_t> FindPlaces(const std::vector<PlacedSlice>& placed, glm::vec3 normal)
{
    std::vector<size_t> begins;
    for (size_t begin = 0, end = 1; begin < placed.size(); begin = end++)
    {
        begins.push_back(begin);
        glm::dvec3 finest = FindRounding(placed[begin].slice);
        for (; end < placed.size() && JoinsPlace(placed, begin, end, finest, normal); ++end)
            finest = glm::min(finest, FindRounding(placed[end].slice));
    }
    return begins;
}

/// How far apart the cosines of the ordered slices are written, the most by which a cosine of any differs from that of
/// the first: 0 where all are written alike, and a last digit of them or more where their writer works each position
/// out from cosines of its own, as it does of repeats that turn a little.
double FindCosinesSpread(const std::vector<PlacedSlice>& placed)
{
    const Orientation& first = placed.front().slice.orientation;
    double spread = 0;
    for (const PlacedSlice& each : placed)
        if (const Orientation& written = each.slice.orientation; IsSound(written))
            spread = std::max({spread, static_cast<double>(glm::compMax(glm::abs(written.rows - first.rows))),
                               static_cast<double>(glm::compMax(glm::abs(written.columns - first.columns)))});
    return spread;
}

/// Whether the slice joins the position of those from `begin` on, of a series whose slices all lie at one place, so
/// that no step tells their writer's rounding from a step and their texts alone tell where they lie: where it lies
/// within `k_belowAnyStep` of the slice before it, which no stack steps by; where its cosines are written apart from
/// those of the first and it lies at one place with the first, as LieAtOnePlace tells, each coordinate rounded to no
/// more than `k_coarsestRounding`, as a writer that works each position out from cosines of its own gives them; or
/// where its cosines are written as the first's and it lies nearer to it than the series' `spread` of cosines moves a
/// centre of their field, as two such positions worked out from cosines that their writer rounded to one text do. So
/// slices whose writer gives them one orientation, written "5.00" and "5.01", lie 0.01 mm apart, while repeats at one
/// position that turn about the isocentre lie at one place.
bool JoinsWrittenPosition(const std::vector<PlacedSlice>& placed, size_t begin, size_t slice, double spread,
                          glm::vec3 normal)
{
    const Slice& joining = placed[slice].slice;
    if (LieWithinAnyStep(placed[slice - 1].slice, joining, normal))
        return true;
    const Slice& first = placed[begin].slice;
    if (AreWrittenAlike(first.orientation, joining.orientation))
        return placed[slice].distance - placed[begin].distance <
               spread * std::max(MeasurePlace(first).offCorner, MeasurePlace(joining).offCorner);
    const glm::dvec3 digits = glm::max(FindRounding(first), FindRounding(joining));
    return LieWithinRounding(first, joining, normal, glm::min(digits, glm::dvec3(k_coarsestRounding)));
}

/// Where each position of the ordered slices of a series whose slices all lie at one place begins, each slice joining
/// a position as JoinsWrittenPosition tells: by their texts alone where the cosines of all are written alike, else by
/// the rounding of their writer, as far as the cosines' spread moves their centres.
std::vector<size_t> FindWrittenPositions(const std::vector<PlacedSlice>& placed, glm::vec3 normal)
{
    const double spread = FindCosinesSpread(placed);
    std::vector<size_t> begins;
    for (size_t begin = 0, end = 1; begin < placed.size(); begin = end++)
    {
        begins.push_back(begin);
        while (end < placed.size() && JoinsWrittenPosition(placed, begin, end, spread, normal))
            ++end;
    }
    return begins;
}

/// The median of the steps from the first slice of each place to the first of the next; none where there is one place.
std::optional<double> FindUsualStepBetween(const std::vector<PlacedSlice>& placed, const std::vector<size_t>& begins)
{
    std::vector<double> steps;
    for (size_t i = 1; i < begins.size(); ++i)
        steps.push_back(placed[begins[i]].distance - placed[begins[i - 1]].distance);
    if (steps.empty())
        return std::nullopt;
    const auto middle = steps.begin() + static_cast<ptrdiff_t>(steps.size() / 2);
    std::ranges::nth_element(steps, middle);
    return *middle;
}

/// How far apart along `normal` the last digits of their positions may set the slices of a place from `begin` to
/// `end` and its first, each coordinate rounded to the coarser of the two.
double MeasureRoundingAlong(const std::vector<PlacedSlice>& placed, size_t begin, size_t end, glm::vec3 normal)
{
    const glm::dvec3 size = glm::abs(glm::dvec3(normal));
    double reach = 0;
    for (size_t slice = begin + 1; slice < end; ++slice)
        reach = std::max(
            reach, glm::dot(glm::max(FindRounding(placed[begin].slice), FindRounding(placed[slice].slice)), size));
    return reach;
}

/// Where each place begins once those are taken apart that reach along `normal` `k_repeatsApart` of the usual step
/// between places or further, or whose rounding could bring slices a step apart as close as that, and so again with
/// the usual step that that leaves, until none is: slices a writer's rounding leaves apart lie closer, while the slices
/// of a series that steps by about the last digit of its positions, or by less than its rounding allows, lie as far
/// apart as the places that they make, or a step that their rounding cannot tell from one place. Slices of one
/// position taken apart so lie at one distance along the normal, or are joined again as JoinTurnedRepeats tells.
std::vector<size_t> SplitPlacesThatStep(const std::vector<PlacedSlice>& placed, std::vector<size_t> begins,
                                        glm::vec3 normal)
{
    for (size_t count = 0; count != begins.size();)
    {
        count = begins.size();
        const std::optional<double> usual = FindUsualStepBetween(placed, begins);
        if (!usual)
            break;
        std::vector<size_t> split;
        for (size_t i = 0; i < begins.size(); ++i)
        {
            const size_t end = i + 1 < begins.size() ? begins[i + 1] : placed.size();
            split.push_back(begins[i]);
            if (placed[end - 1].distance - placed[begins[i]].distance < k_repeatsApart * *usual &&
                MeasureRoundingAlong(placed, begins[i], end, normal) < (1 - k_repeatsApart) * *usual)
                continue;
            for (size_t slice = begins[i] + 1; slice < end; ++slice)
                split.push_back(slice);
        }
        begins = std::move(split);
    }
    return begins;
}

/// Of one slice from the next along the normal of the first, as their centres lie, and whether their planes meet
/// within their field, as those of two slices turned from one another about a point of it do.
struct Apart
{
    double along = 0;
    bool meet = false;
};

Apart MeasureApart(const Slice& from, const Slice& to, glm::vec3 normal)
{
    if (!IsSound(from.orientation) || !IsSound(to.orientation))
        return {std::abs(MeasureAlong(to, normal) - MeasureAlong(from, normal)), false};
    const glm::dvec3 own(FindSliceNormal(from.orientation.rows, from.orientation.columns));
    const glm::dvec3 next(FindSliceNormal(to.orientation.rows, to.orientation.columns));
    const double along = std::abs(glm::dot(FindCentre(to) - FindCentre(from), own));
    const double offCorner = std::max(glm::length(FindOffsetToCentre(from)), glm::length(FindOffsetToCentre(to)));
    return {along, along <= offCorner * glm::distance(own, next)};
}

/// Where each place begins once those next to one another are joined whose planes meet within their field and that
/// lie apart by less than `k_repeatsApart` of the usual step between places whose planes do not, as the repeats of one
/// position do that turn about a point far from their centres, as a head turns about the neck.
std::vector<size_t> JoinTurnedRepeats(const std::vector<PlacedSlice>& placed, const std::vector<size_t>& begins,
                                      glm::vec3 normal)
{
    std::vector<Apart> aparts;
    std::vector<double> steps;
    for (size_t i = 1; i < begins.size(); ++i)
    {
        aparts.push_back(MeasureApart(placed[begins[i - 1]].slice, placed[begins[i]].slice, normal));
        if (!aparts.back().meet)
            steps.push_back(aparts.back().along);
    }
    if (steps.empty())
        return begins;
    const auto middle = steps.begin() + static_cast<ptrdiff_t>(steps.size() / 2);
    std::ranges::nth_element(steps, middle);
    std::vector<size_t> joined{begins.front()};
    for (size_t i = 1; i < begins.size(); ++i)
        if (!aparts[i - 1].meet || aparts[i - 1].along >= k_repeatsApart * *middle)
            joined.push_back(begins[i]);
    return joined;
}

/// Of the ordered slices, those that lie at one place, each with one before it, as the repeats at a position of a
/// series that turns a little from one repeat to the next do, or as JoinTurnedRepeats joins them: gives them the
/// distance of the first of them acquired, and orders them by instance number there. Where every slice lies at the
/// place of the first, no step tells the rounding from a step, and their texts tell their positions.
void GatherPlaces(std::vector<PlacedSlice>& placed, glm::vec3 normal)
{
    std::vector<size_t> places = SplitPlacesThatStep(placed, FindPlaces(placed, normal), normal);
    if (places.size() == 1)
        places = FindWrittenPositions(placed, normal);
    std::vector<size_t> begins = JoinTurnedRepeats(placed, places, normal);
    begins.push_back(placed.size());
    for (size_t i = 1; i < begins.size(); ++i)
    {
        const auto place = std::ranges::subrange(placed.begin() + static_cast<ptrdiff_t>(begins[i - 1]),
                                                 placed.begin() + static_cast<ptrdiff_t>(begins[i]));
        std::ranges::stable_sort(place, {}, [](const PlacedSlice& placed) { return placed.slice.instance; });
        for (PlacedSlice& slice : place)
            slice.distance = place.front().distance;
    }
}

/// Slices that share a place tell nothing of the spacing, and make no step.
std::vector<Step> ListSteps(const std::vector<PlacedSlice>& placed, glm::vec3 normal)
{
    std::vector<Step> steps;
    for (size_t first = 0, i = 1; i < placed.size(); ++i)
        if (placed[i].distance != placed[i - 1].distance)
        {
            const Slice& from = placed[first].slice;
            const glm::vec3 along = FindStepNormal(from, placed[i].slice, normal);
            const auto length = static_cast<float>(MeasureAlong(placed[i].slice, along) - MeasureAlong(from, along));
            steps.push_back({i - 1, length, length / static_cast<float>(placed[i - 1].slice.frames)});
            first = i;
        }
    return steps;
}

/// The lower median: where half the steps are gaps of one missing slice, the spacing is still the shorter step. 0
/// where there is no step.
float FindUsualStep(const std::vector<Step>& steps)
{
    if (steps.empty())
        return 0;
    std::vector<float> lengths;
    for (const Step& step : steps)
        lengths.push_back(step.perPlane);
    const auto middle = lengths.begin() + static_cast<ptrdiff_t>((lengths.size() - 1) / 2);
    std::ranges::nth_element(lengths, middle);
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

/// As "a.dcm, b.dcm and c.dcm", or "a.dcm, b.dcm, c.dcm and 5 more".
std::string NameFiles(const std::vector<PlacedSlice>& placed, size_t begin, size_t end)
{
    std::vector<std::string> names;
    for (size_t i = begin; i < end; ++i)
        names.push_back(BareName(placed[i].slice.path));
    return ZR::JoinFirstAsList(names, k_namedSteps);
}

/// Where the slices lie, as the notices say.
std::string DescribeSpacing(float spacing)
{
    return spacing > 0 ? ZR::Format("%g mm", spacing) : std::string("one slice thickness");
}

std::string DescribeStep(const PlacedSlice& from, const PlacedSlice& to, const Step& step, float spacing)
{
    std::string text = ZR::Format("%g mm from %s to %s", step.length, BareName(from.slice.path).c_str(),
                                  BareName(to.slice.path).c_str());
    // Beyond some thousands, the count would tell nothing but that the position is false.
    constexpr float k_mostMissing = 1e4f;
    const auto frames = static_cast<float>(from.slice.frames);
    if (const float planes = step.length / spacing; planes >= frames + 0.5f && planes < k_mostMissing)
    {
        const long missing = std::lround(planes) - from.slice.frames;
        text += ZR::Format(", where %ld slice%s missing", missing, missing == 1 ? " is" : "s are");
    }
    return text;
}

/// Whether the step from one plane to the next lies further from the spacing than rounding moves it.
bool IsUneven(const Step& step, float spacing) { return std::abs(step.perPlane - spacing) > k_stepTolerance * spacing; }

/// Empty if every step is the spacing, or there is none.
std::string DescribeUnevenSteps(const std::vector<PlacedSlice>& placed, const std::vector<Step>& steps, float spacing)
{
    if (spacing <= 0)
        return {};
    std::vector<std::string> uneven;
    for (const Step& step : steps)
        if (IsUneven(step, spacing))
            uneven.push_back(DescribeStep(placed[step.from], placed[step.from + 1], step, spacing));
    if (uneven.empty())
        return {};
    return ZR::Format("The slices of the DICOM series of %s step %g mm along their normal, but %s. The project places "
                      "each slice %g mm from the last, so those beyond are out of place",
                      placed.front().slice.path.c_str(), spacing,
                      ZR::JoinFirstAsList(uneven, k_namedSteps, ZR::ListPunctuation::Semicolons).c_str(), spacing);
}

/// Empty if no two slices share a position.
std::string DescribeSharedPositions(const std::vector<PlacedSlice>& placed, float spacing)
{
    std::vector<std::string> shared;
    for (size_t begin = 0, end = 1; begin < placed.size(); begin = end++)
    {
        while (end < placed.size() && placed[end].distance == placed[begin].distance)
            ++end;
        if (end - begin > 1)
            shared.push_back(NameFiles(placed, begin, end) + ZR::Format(" at %g mm", placed[begin].distance));
    }
    if (shared.empty())
        return {};
    return ZR::Format("Slices of the DICOM series of %s share a position along their normal: %s. Those that share one "
                      "are read in the order of their instance numbers, and the project places each slice %s from "
                      "the last, so those beyond are out of place",
                      placed.front().slice.path.c_str(),
                      ZR::JoinFirstAsList(shared, k_namedSteps, ZR::ListPunctuation::Semicolons).c_str(),
                      DescribeSpacing(spacing).c_str());
}

/// Empty if every slice has a position.
std::string DescribeMissingPositions(const std::vector<PlacedSlice>& placed)
{
    std::vector<std::string> missing;
    for (const PlacedSlice& slice : placed)
        if (!slice.slice.position)
            missing.push_back(BareName(slice.slice.path));
    if (missing.empty())
        return {};
    // Scanners that put the positions in per-frame groups leave the files without one, and their order then rests on
    // the instance numbers alone.
    if (missing.size() == placed.size())
        return ZR::Format("No file of the DICOM series of %s has an Image Position (Patient), so the slices are read "
                          "in the order of their instance numbers",
                          placed.front().slice.path.c_str());
    return ZR::Format(
        "%s of the DICOM series of %s %s no Image Position (Patient), so the slices are read in the order "
        "of their instance numbers",
        ZR::JoinFirstAsList(missing, k_namedSteps).c_str(), placed.front().slice.path.c_str(),
        missing.size() == 1 ? "has" : "have");
}

/// How the orientations of the slices tell which way they lie across the normal.
enum class Orientations
{
    /// Every slice has a sound orientation alike to the first one's, as a CT of a tilted gantry writes one for all of
    /// them. The centres of a series that turns lie on an arc, which a line may fit within half a pixel where the
    /// pixels are fine or the turn is slow; that is no shear.
    One,
    /// No slice has a sound one, so that the slices are stacked as axial ones.
    None,
    Several
};

Orientations TellOrientations(const std::vector<PlacedSlice>& placed)
{
    const auto isSound = [](const PlacedSlice& placed) { return IsSound(placed.slice.orientation); };
    if (std::ranges::none_of(placed, isSound))
        return Orientations::None;
    const Orientation& first = placed.front().slice.orientation;
    return std::ranges::all_of(
               placed,
               [&](const PlacedSlice& placed) { return isSound(placed) && AreAlike(placed.slice.orientation, first); })
               ? Orientations::One
               : Orientations::Several;
}

/// The directions of the stack's rows and columns: those of the orientation, made square to the normal. None where its
/// rows lie along the normal.
std::optional<glm::dmat2x3> FindAcross(const Orientation& orientation, glm::vec3 normal)
{
    const glm::dvec3 along(normal);
    const glm::dvec3 rows(orientation.rows);
    const glm::dvec3 across = rows - glm::dot(rows, along) * along;
    if (glm::length(across) < k_leastLength)
        return std::nullopt;
    const glm::dvec3 squared = glm::normalize(across);
    return glm::dmat2x3(squared, glm::cross(along, squared));
}

/// The line that fits the slices' centres best, across the normal: how far they move along the stack's rows and its
/// columns for each millimetre along the normal, and how far the one furthest off it lies off it along each.
struct Fit
{
    glm::dvec2 slope;
    glm::dvec2 worstMiss;
};

/// None where the slices lie at one place along the normal.
std::optional<Fit> FitCentres(const std::vector<PlacedSlice>& placed, const glm::dmat2x3& across)
{
    const auto count = static_cast<double>(placed.size());
    double meanDistance = 0;
    glm::dvec2 meanAcross(0);
    std::vector<glm::dvec2> centres;
    for (const PlacedSlice& slice : placed)
    {
        centres.push_back(FindCentre(slice.slice) * across);
        meanDistance += slice.distance / count;
        meanAcross += centres.back() / count;
    }
    double spread = 0;
    glm::dvec2 moved(0);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const double distance = placed[i].distance - meanDistance;
        spread += distance * distance;
        moved += distance * (centres[i] - meanAcross);
    }
    Fit fit{moved / spread, glm::dvec2(0)};
    for (size_t i = 0; i < placed.size(); ++i)
        fit.worstMiss = glm::max(fit.worstMiss,
                                 glm::abs(centres[i] - meanAcross - fit.slope * (placed[i].distance - meanDistance)));
    const bool isFinite = std::isfinite(fit.slope.x + fit.slope.y + fit.worstMiss.x + fit.worstMiss.y);
    return spread > 0 && isFinite ? std::optional(fit) : std::nullopt;
}

/// Of slices whose centres lie along a line slanted from the normal: how far they move along the stack's rows and its
/// columns for each millimetre along the normal, and along which of the two the last lies far enough from where the
/// first would bring it along the normal to show.
struct Slant
{
    glm::dvec2 slope;
    glm::bvec2 shows;
};

/// None unless the centres lie along a line slanted from the normal, each within `k_leastShear` of a pixel of it, and
/// the last at least that far from where the first would bring it along the normal. One slice off the others' line,
/// as a localizer is, is no slant.
std::optional<Slant> FindSlant(const std::vector<PlacedSlice>& placed, const glm::dmat2x3& across)
{
    const std::optional<Fit> fit = FitCentres(placed, across);
    if (!fit)
        return std::nullopt;
    const double span = placed.back().distance - placed.front().distance;
    const glm::dvec2 least = k_leastShear * glm::abs(glm::dvec2(placed.front().slice.pixelSpacing));
    if (fit->worstMiss.x > least.x || fit->worstMiss.y > least.y)
        return std::nullopt;
    const Slant slant{fit->slope, glm::greaterThanEqual(glm::abs(fit->slope * span), least)};
    return slant.shows.x || slant.shows.y ? std::optional(slant) : std::nullopt;
}

/// As "0.5 mm along its rows and 1 mm along its columns": how far each slice lies from the last across the normal,
/// along the directions so named, where that shows.
std::string DescribeShifts(const Slant& slant, float spacing, const char* const (&directions)[2])
{
    std::vector<std::string> shifts;
    for (const int i : {0, 1})
        if (slant.shows[i])
            shifts.push_back(ZR::Format("%.3g mm along %s", slant.slope[i] * spacing, directions[i]));
    return ZR::JoinAsList(shifts);
}

/// Empty unless the slices lie sheared, as a CT of a tilted gantry writes them: they share one orientation, and their
/// centres lie along a line slanted from the normal.
std::string DescribeShear(const std::vector<PlacedSlice>& placed, glm::vec3 normal, float spacing)
{
    const std::optional<glm::dmat2x3> across = FindAcross(placed.front().slice.orientation, normal);
    const std::optional<Slant> slant = across ? FindSlant(placed, *across) : std::nullopt;
    if (!slant)
        return {};
    static const char* const k_directions[] = {"its rows", "its columns"};
    return ZR::Format("The slices of the DICOM series of %s are sheared by %.3g degrees: each lies %s from the last, "
                      "as well as %g mm along their normal. The project stacks them straight along their normal and "
                      "does not correct the shear",
                      placed.front().slice.path.c_str(), glm::degrees(std::atan(glm::length(slant->slope))),
                      DescribeShifts(*slant, spacing, k_directions).c_str(), spacing);
}

/// How far the centre of the slice furthest across the normal from the first one's lies from it.
double MeasureWidestAcross(const std::vector<PlacedSlice>& placed, glm::vec3 normal)
{
    const glm::dvec3 along(normal);
    const glm::dvec3 first = FindCentre(placed.front().slice);
    double widest = 0;
    for (const PlacedSlice& slice : placed)
    {
        const glm::dvec3 apart = FindCentre(slice.slice) - first;
        widest = std::max(widest, glm::length(apart - glm::dot(apart, along) * along));
    }
    return widest;
}

/// Empty unless the positions of slices that give no sound orientation, and so are stacked as axial ones along z, lie
/// along a line slanted from z, as those of an oblique series do, so that they step further along it than along z, or
/// lie at one place along z and apart across it, as those of a sagittal or a coronal one do.
std::string DescribeUnknownOrientation(const std::vector<PlacedSlice>& placed, glm::vec3 normal, float spacing)
{
    const std::string stacked = ZR::Format("No slice of the DICOM series of %s gives a usable Image Orientation "
                                           "(Patient), so the project stacks them as axial slices",
                                           placed.front().slice.path.c_str());
    if (spacing <= 0)
    {
        const double widest = MeasureWidestAcross(placed, normal);
        const double least = k_leastShear * glm::compMin(glm::abs(glm::dvec2(placed.front().slice.pixelSpacing)));
        return widest >= least && std::isfinite(widest)
                   ? stacked + ZR::Format(" along z; but their positions lie at one place along z and up to %.4g mm "
                                          "apart across it, as those of a sagittal or a coronal series do",
                                          widest)
                   : std::string();
    }
    const Orientation axial{{1, 0, 0}, {0, 1, 0}};
    const std::optional<glm::dmat2x3> across = FindAcross(axial, normal);
    const std::optional<Slant> slant = across ? FindSlant(placed, *across) : std::nullopt;
    if (!slant)
        return {};
    static const char* const k_directions[] = {"x", "y"};
    const double alongLine = spacing * std::sqrt(1 + glm::dot(slant->slope, slant->slope));
    return stacked + ZR::Format(", %g mm apart along z; but their positions step %.4g mm along a line %.3g degrees "
                                "from z, each lying %s from the last as well, as those of an oblique series do",
                                spacing, alongLine, glm::degrees(std::atan(glm::length(slant->slope))),
                                DescribeShifts(*slant, spacing, k_directions).c_str());
}

/// Of slices that lie slanted from the normal: that they are sheared, or, where they give no orientation, how they
/// lie. Empty where they do not, or lie in several orientations.
std::string DescribeSlant(const std::vector<PlacedSlice>& placed, glm::vec3 normal, float spacing)
{
    switch (TellOrientations(placed))
    {
    case Orientations::One:
        return spacing > 0 ? DescribeShear(placed, normal, spacing) : std::string();
    case Orientations::None:
        return DescribeUnknownOrientation(placed, normal, spacing);
    case Orientations::Several:
        break;
    }
    return {};
}

struct FrameSourceWords
{
    /// As the user is told of what the file gives.
    const char* element;
    /// As the user is told of the spacing taken from it.
    const char* taken;
};

/// In the order of FrameSource.
constexpr FrameSourceWords k_frameSourceWords[] = {
    {"Spacing Between Slices", "its Spacing Between Slices"},
    {"Grid Frame Offset Vector", "the usual step of its Grid Frame Offset Vector"},
    {"Slice Thickness", "its Slice Thickness"},
};
constexpr FrameSource k_frameSources[] = {FrameSource::BetweenSlices, FrameSource::Offsets, FrameSource::Thickness};
static_assert(std::size(k_frameSourceWords) == std::size(k_frameSources));

const FrameSourceWords& Words(FrameSource source) { return k_frameSourceWords[static_cast<size_t>(source)]; }

/// What one element of a file gives of the spacing of its frames.
struct FrameStep
{
    /// 0 where it gives none.
    float spacing = 0;
    /// Of one that gives none, what it gives, as "a Spacing Between Slices of \"-3\"".
    std::string noSpacing;
    /// Of offsets, the steps from frame to frame that are not the spacing, as "4 mm from frame 4 to frame 5".
    std::vector<std::string> uneven;
};

bool IsSpacing(float length) { return length > 0 && std::isfinite(length); }

FrameStep TakeSpacing(FrameSource source, const Given<float>& given)
{
    if (IsSpacing(given.value))
        return {given.value};
    return {0, QuoteText(Words(source).element, given.text, given.read)};
}

/// From each frame to the next, each of one plane.
std::vector<Step> ListFrameSteps(const std::vector<double>& offsets)
{
    std::vector<Step> steps;
    for (size_t frame = 1; frame < offsets.size(); ++frame)
    {
        const auto length = static_cast<float>(offsets[frame] - offsets[frame - 1]);
        steps.push_back({frame - 1, length, length});
    }
    return steps;
}

/// Frames are counted from 1, as the user counts them.
std::string NameFrameStep(const Step& step)
{
    return ZR::Format("frame %zu to frame %zu", step.from + 1, step.from + 2);
}

/// Offsets step from frame to frame by their usual step where each step is a spacing, and not at all where one is not.
FrameStep TakeOffsets(const Given<std::vector<double>>& given)
{
    const char* vector = Words(FrameSource::Offsets).element;
    const std::vector<double>& offsets = given.value;
    if (offsets.size() < 2)
        return {0, ZR::Format("a %s of one offset, %s", vector, QuoteValues(given.text).c_str())};
    if (const auto wrong = std::ranges::find_if(offsets, [](double offset) { return !std::isfinite(offset); });
        wrong != offsets.end())
        return {0,
                ZR::Format("a %s whose offset of frame %td is no finite number", vector, wrong - offsets.begin() + 1)};
    const std::vector<Step> steps = ListFrameSteps(offsets);
    if (const auto wrong = std::ranges::find_if(steps, [](const Step& step) { return !IsSpacing(step.length); });
        wrong != steps.end())
        return {0, ZR::Format("a %s that steps %g mm from %s", vector, wrong->length, NameFrameStep(*wrong).c_str())};
    FrameStep taken{FindUsualStep(steps)};
    for (const Step& step : steps)
        if (IsUneven(step, taken.spacing))
            taken.uneven.push_back(ZR::Format("%g mm from %s", step.length, NameFrameStep(step).c_str()));
    return taken;
}

/// None where the file does not give that element.
std::optional<FrameStep> TakeFrom(const FrameSpacing& stated, FrameSource source)
{
    switch (source)
    {
    case FrameSource::BetweenSlices:
        return stated.betweenSlices ? std::optional(TakeSpacing(source, *stated.betweenSlices)) : std::nullopt;
    case FrameSource::Offsets:
        return stated.offsets ? std::optional(TakeOffsets(*stated.offsets)) : std::nullopt;
    case FrameSource::Thickness:
        return stated.thickness ? std::optional(TakeSpacing(source, *stated.thickness)) : std::nullopt;
    }
    return std::nullopt;
}

/// What the file gives of the spacing of its frames that is not taken as it stands: those that are no spacing, and
/// the uneven steps of the offsets taken. Empty where it gives nothing, or only the spacing taken.
std::string DescribeGivenFrameSpacing(const std::vector<std::string>& noSpacings, const FrameStep& taken)
{
    std::string given;
    if (!noSpacings.empty())
        given = ZR::JoinAsList(noSpacings) +
                (noSpacings.size() == 1 ? ", which is no spacing of frames" : ", which are no spacings of frames");
    if (!taken.uneven.empty())
        given += ZR::Format("%sa %s that steps %g mm, but %s", given.empty() ? "" : ", and ",
                            Words(FrameSource::Offsets).element, taken.spacing,
                            ZR::JoinFirstAsList(taken.uneven, k_namedSteps, ZR::ListPunctuation::Semicolons).c_str());
    return given;
}

/// Of the frames of a file whose spacing `source` gives as `taken` after those that gave none, as the user is told
/// where that is not as the file states; of `source` none where no element gives one. Empty where it is as stated.
std::string DescribeFramesApart(const FramesOfAFile& file, const std::vector<std::string>& noSpacings,
                                std::optional<FrameSource> source, const FrameStep& taken)
{
    std::string given = DescribeGivenFrameSpacing(noSpacings, taken);
    if (source && given.empty())
        return {};
    if (given.empty())
        given = "no Spacing Between Slices, Grid Frame Offset Vector or Slice Thickness";
    const std::string subject =
        file.path + (file.isEnhanced ? " is an enhanced DICOM file, whose frames' positions are not read, and" : "");
    if (!source)
        return ZR::Format("%s gives %s, so the spacing of its frames is not known: the project places each of its %d "
                          "frames %s",
                          subject.c_str(), given.c_str(), file.frames,
                          file.isInMillimetres ? "1 mm from the last" : "as far from the last as its pixels are wide");
    return ZR::Format("%s gives %s: the project places each of its %d frames %g mm from the last, by %s%s",
                      subject.c_str(), given.c_str(), file.frames, taken.spacing, Words(*source).taken,
                      taken.uneven.empty() ? "" : ", so those beyond are out of place");
}

/// Whether the cosine between two directions is greater than `k_sameDirection`, worked out in doubles: floats round a
/// cosine near 1 by as much as a turn of 0.513 degrees lies beyond what is alike, which would leave some neighbours of
/// a series that turns so far from one slice to the next alike and others not.
bool LieAlikeInDoubles(glm::dvec3 x, glm::dvec3 y)
{
    return glm::dot(glm::normalize(x), glm::normalize(y)) > static_cast<double>(k_sameDirection);
}

/// As LieAlikeInDoubles tells, where floats decide wherever the cosine lies clear of `k_sameDirection`, as it does
/// for most pairs of a series.
inline bool LieAlike(const glm::vec3& x, const glm::vec3& y)
{
    const float lengths = glm::dot(x, x) * glm::dot(y, y);
    if (IsNearUnit(lengths))
    {
        const float cosine = glm::dot(x, y) / std::sqrt(lengths);
        if (cosine < k_sameDirection - k_floatCosineMargin)
            return false;
        if (cosine > k_sameDirection + k_floatCosineMargin)
            return true;
    }
    return LieAlikeInDoubles(x, y);
}
} // namespace

bool IsSound(const Orientation& orientation)
{
    return IsLong(orientation.rows) && IsLong(orientation.columns) &&
           IsLong(glm::cross(glm::normalize(orientation.rows), glm::normalize(orientation.columns)));
}

bool AreAlike(const Orientation& a, const Orientation& b)
{
    // Most writers write one orientation for every slice of a series: it is alike to itself where its directions are
    // near unit ones.
    if (AreTheSame(a.rows, b.rows) && AreTheSame(a.columns, b.columns) && IsNearUnit(glm::dot(a.rows, a.rows)) &&
        IsNearUnit(glm::dot(a.columns, a.columns)))
        return true;
    return LieAlike(a.rows, b.rows) && LieAlike(a.columns, b.columns);
}

double MeasureAlong(glm::vec3 position, glm::vec3 normal) { return glm::dot(glm::dvec3(position), glm::dvec3(normal)); }

// The rows and the columns of a slice lie across its own normal, so its centre lies off its corner along another
// normal by as much as it does along the difference between the two; and exactly where its corner does along its own.
double MeasureAlong(const Slice& slice, glm::vec3 normal)
{
    const double corner = MeasureAlong(slice.position.value_or(glm::vec3(0)), normal);
    const glm::vec3 own = FindSliceNormal(slice.orientation.rows, slice.orientation.columns);
    if (std::abs(glm::dot(own, normal)) < k_acrossTheStack)
        return corner;
    const double centre = corner + glm::dot(FindOffsetToCentre(slice), glm::dvec3(normal) - glm::dvec3(own));
    return std::isfinite(centre) ? centre : corner;
}

glm::dvec3 FindCentre(const Slice& slice)
{
    return glm::dvec3(slice.position.value_or(glm::vec3(0))) + FindOffsetToCentre(slice);
}

// Two positions that a writer works out apart for one place and rounds differ in each coordinate by less than a unit
// of its last digit there, and a float's rounding: along a normal, by less than those times the size of the normal's
// coordinates. Cosines rounded apart move a centre along a normal by as much as it lies off the corner for each of
// k_roundedNormals. Of repeats turned about the isocentre, the centre of one lies off the plane of the other by its
// distance from the isocentre times half the square of the turn, which that holds for turns of up to what is alike.
bool LieAtOnePlace(const Slice& a, const PlaceMeasures& ofA, const Slice& b, const PlaceMeasures& ofB, glm::vec3 normal)
{
    return AreAtOnePosition(a, b) ||
           LieWithinRounding(a, ofA, b, ofB, normal, glm::max(FindRounding(a), FindRounding(b)));
}

bool LieAtOnePlace(const Slice& a, const Slice& b, glm::vec3 normal)
{
    return LieAtOnePlace(a, MeasurePlace(a), b, MeasurePlace(b), normal);
}

PlaceMeasures MeasurePlace(const Slice& slice)
{
    const glm::dvec3 offset = FindOffsetToCentre(slice);
    return {.offset = offset,
            .own = glm::dvec3(FindSliceNormal(slice.orientation.rows, slice.orientation.columns)),
            .offCorner = glm::length(offset),
            .isSound = IsSound(slice.orientation)};
}

// Beyond what LieAtOnePlace allows, by the rounding of the float that holds the centre, where the centre lies off the
// corner by no more than the half field along the rows and along the columns together.
double MeasureRoundingReach(const Slice& slice)
{
    const glm::dvec2 pixels(std::max(slice.shape.columns - 1, 0), std::max(slice.shape.rows - 1, 0));
    const double offCorner = glm::compAdd(glm::abs(pixels / 2.0 * glm::dvec2(slice.pixelSpacing)));
    const double largest = slice.position ? glm::compMax(glm::abs(glm::dvec3(*slice.position))) : 0;
    constexpr double k_floats = 4 * std::numeric_limits<float>::epsilon();
    return glm::compAdd(FindRounding(slice)) + (largest + offCorner) * k_floats * std::sqrt(3.0) +
           offCorner * k_roundedNormals;
}

glm::vec3 FindSliceNormal(glm::vec3 rowDirection, glm::vec3 columnDirection)
{
    const glm::vec3 normal = glm::cross(rowDirection, columnDirection);
    const float length = glm::length(normal);
    return length > k_leastLength && std::isfinite(length) ? normal / length : glm::vec3(0, 0, 1);
}

FramesApart SpaceFrames(const FramesOfAFile& file)
{
    std::vector<std::string> noSpacings;
    for (const FrameSource source : k_frameSources)
    {
        const std::optional<FrameStep> step = TakeFrom(file.stated, source);
        if (step && step->spacing > 0)
            return {step->spacing, source, DescribeFramesApart(file, noSpacings, source, *step)};
        if (step)
            noSpacings.push_back(step->noSpacing);
    }
    return {1, std::nullopt, DescribeFramesApart(file, noSpacings, std::nullopt, {})};
}

SliceStack StackSlices(std::vector<Slice> slices, glm::vec3 normal)
{
    std::vector<PlacedSlice> placed = Place(std::move(slices), normal);
    const bool byPosition = HavePositions(placed);
    Order(placed, byPosition);
    if (byPosition)
        GatherPlaces(placed, normal);

    SliceStack stack;
    for (const PlacedSlice& slice : placed)
    {
        stack.files.push_back(slice.slice.path);
        stack.frames.push_back(slice.slice.frames);
    }
    if (placed.size() < 2)
    {
        stack.spacing = 1;
        return stack;
    }

    const std::vector<Step> steps = byPosition ? ListSteps(placed, normal) : std::vector<Step>();
    stack.spacing = byPosition ? FindUsualStep(steps) : MeasureByLocation(placed);
    // Of places that no scanner writes, the slice thickness tells more.
    if (!std::isfinite(stack.spacing))
        stack.spacing = 0;
    const std::string shared = byPosition ? DescribeSharedPositions(placed, stack.spacing) : std::string();
    const std::string sheared = byPosition ? DescribeSlant(placed, normal, stack.spacing) : std::string();
    for (const std::string& notice :
         {DescribeMissingPositions(placed), shared, DescribeUnevenSteps(placed, steps, stack.spacing), sheared})
        if (!notice.empty())
            stack.notices.push_back(notice);
    return stack;
}
} // namespace Dicom
