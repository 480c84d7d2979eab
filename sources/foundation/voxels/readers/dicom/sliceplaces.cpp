#include "foundation/voxels/readers/dicom/sliceplaces.h"

#include <glm/geometric.hpp>
#include <glm/gtx/component_wise.hpp>
#include <glm/vector_relational.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Dicom
{
namespace
{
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

} // namespace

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
} // namespace Dicom
