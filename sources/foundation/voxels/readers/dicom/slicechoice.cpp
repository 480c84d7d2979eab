#include "foundation/voxels/readers/dicom/slicechoice.h"

#include "foundation/voxels/readers/dicom/dicomseries.h"
#include "foundation/voxels/readers/dicom/slicetree.h"
#include "foundation/voxels/readers/seriesnotices.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrstrings.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

namespace Dicom
{
namespace
{
/// The angle of `k_sameDirection`, in radians.
const double k_sameTurn = std::acos(static_cast<double>(k_sameDirection));
/// Positions less than a micrometre apart along a normal are at one place: writers round the coordinates and the
/// cosines that they store, which moves a position along another normal than its own by a little.
constexpr double k_samePlace = 1e-3;
/// How many times as fast as beside a gap a series may turn across it.
constexpr double k_fasterAcrossAGap = 2;
/// How far, in radians, the orientation of a series may step at once between two runs of its slices, beyond what its
/// turning brings, as where the patient moved once: three times what is alike, as slices three steps apart may turn.
const double k_steppedTurn = 3 * k_sameTurn;
/// A triangle whose determinant is below this part of the product of its sides' squared lengths is flat: its sides lie
/// within some 0.002 degrees of one another, and a solve there gives the rounding of doubles.
constexpr double k_flatTriangle = 1e-9;

/// A file of many frames weighs as much as as many files of one.
int64_t CountPlanes(const Slice& slice) { return std::max(slice.frames, 1); }

/// The kinds of the slices, and how many planes are of each.
template <class Kind>
struct Tally
{
    struct Group
    {
        Kind kind;
        int64_t count = 0;
    };

    void Count(const Kind& kind, int64_t planes)
    {
        total += planes;
        const auto found = std::ranges::find(groups, kind, &Group::kind);
        if (found == groups.end())
            groups.push_back({kind, planes});
        else
            found->count += planes;
    }

    /// That of more than half of the planes counted.
    std::optional<Kind> FindMajority() const
    {
        const auto most = std::ranges::max_element(groups, {}, &Group::count);
        return most != groups.end() && 2 * most->count > total ? std::optional(most->kind) : std::nullopt;
    }

    std::vector<Group> groups;
    int64_t total = 0;
};

/// Of sound orientations: the greater of the angles between their rows and between their columns, in radians, as
/// AreAlike weighs them.
double MeasureTurn(const Orientation& a, const Orientation& b)
{
    const auto angle = [](glm::dvec3 x, glm::dvec3 y) {
        return 2 * std::asin(std::min(glm::length(glm::normalize(x) - glm::normalize(y)) / 2, 1.0));
    };
    return std::max(angle(a.rows, b.rows), angle(a.columns, b.columns));
}

glm::vec3 NormalOf(const Orientation& orientation) { return FindSliceNormal(orientation.rows, orientation.columns); }

/// Where a slice lies, as every distance along a normal is measured here: at the centre of its plane, which a series
/// that turns about the isocentre keeps where its prescription puts it, while the corner, its position, moves along
/// the normal by half the field for each radian of the turn.
glm::vec3 FindPlace(const Slice& slice) { return glm::vec3(FindCentre(slice)); }

/// How far apart, as the distance between unit vectors, two directions alike by `k_sameDirection` may lie, with room
/// for the rounding of floats.
const double k_alikeReach = std::sqrt(2 * (1 - static_cast<double>(k_sameDirection))) + 1e-4;

/// Of two slices with positions: whether a search of the slices beside one finds what it finds of the other, all that
/// it weighs of them being one to the bit: their positions, orientations, the sizes of their planes and of their
/// pixels, and the last digits of their positions, as of the repeats of a position that their writer gives one text.
bool AreTwins(const Slice& a, const Slice& b)
{
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    return same(*a.position, *b.position) && same(a.orientation, b.orientation) &&
           same(a.pixelSpacing, b.pixelSpacing) && same(a.positionDigits, b.positionDigits) &&
           a.shape.columns == b.shape.columns && a.shape.rows == b.shape.rows;
}

size_t HashOf(glm::vec3 position)
{
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&position), sizeof(position)));
}

/// Of each of `placed` that has twins among them, the first of those; none for the others. Each is weighed only
/// against those whose positions hash alike, in a table of the first of each kind open addressed by that hash.
std::vector<std::optional<size_t>> FindTwins(const std::vector<Slice>& slices, const std::vector<size_t>& placed)
{
    const size_t open = slices.size();
    const size_t mask = std::bit_ceil(2 * placed.size() + 1) - 1;
    std::vector<size_t> firsts(mask + 1, open);
    std::vector<std::optional<size_t>> twins(slices.size());
    for (const size_t i : placed)
    {
        size_t at = HashOf(*slices[i].position) & mask;
        while (firsts[at] != open && !AreTwins(slices[firsts[at]], slices[i]))
            at = (at + 1) & mask;
        if (firsts[at] == open)
            firsts[at] = i;
        else
            twins[firsts[at]] = twins[i] = firsts[at];
    }
    return twins;
}

/// Of the slices alike to one, the nearest to it along its normal on one side.
struct Nearest
{
    size_t slice = 0;
    double apart = 0;
};

/// What a search from a slice toward one side finds: the nearest, and the least distance short of it to one of another
/// position that the writer's rounding leaves at its place.
struct Found
{
    std::optional<Nearest> nearest;
    std::optional<double> rounded;
};

/// Of a search from a slice: the first of its twins, the side and how far beyond the slice it looks.
using SearchOf = std::tuple<size_t, double, double>;

/// The slices of a series that have a sound orientation and a position, and the usual step between them, as they tell
/// which slices lie beside one another along their normal.
struct Layout
{
    /// Of one of `slices`, as found once; of any other slice, found again.
    glm::vec3 PlaceOf(const Slice& slice) const
    {
        const bool isHeld = Holds(slice);
        QZASSERT(isHeld, "A slice of another series is measured");
        return isHeld ? places[IndexOf(slice)] : FindPlace(slice);
    }

    /// As PlaceOf, of what LieAtOnePlace weighs, found where it is first asked: of most series, few slices are.
    PlaceMeasures MeasuresOf(const Slice& slice) const
    {
        const bool isHeld = Holds(slice);
        QZASSERT(isHeld, "A slice of another series is measured");
        if (!isHeld)
            return MeasurePlace(slice);
        if (measures.empty())
            measures.resize(slices.size());
        std::optional<PlaceMeasures>& measured = measures[IndexOf(slice)];
        if (!measured)
            measured = MeasurePlace(slice);
        return *measured;
    }

    bool Holds(const Slice& slice) const
    {
        return std::less_equal<>()(slices.data(), &slice) && std::less<>()(&slice, slices.data() + slices.size());
    }

    size_t IndexOf(const Slice& slice) const { return static_cast<size_t>(&slice - slices.data()); }

    const std::vector<Slice>& slices;
    /// Of each of `slices`, as FindTwins finds it.
    std::vector<std::optional<size_t>> twins;
    /// Of each of `slices` that has a sound orientation and a position, as FindPlace finds it.
    std::vector<glm::vec3> places;
    /// Of each of `slices`, as MeasurePlace finds it, once asked; empty until one is.
    mutable std::vector<std::optional<PlaceMeasures>> measures;
    /// Holds each at its place.
    SliceTree tree;
    double usualStep = 0;
    /// Twice the most that MeasureRoundingReach tells of any of `slices`: of two further apart than that along the
    /// normal of either, LieAtOnePlace holds only where their positions are one.
    double roundingReach = 0;
    /// What each search of the slices beside one of `slices` that has twins found with this `roundingReach`, as
    /// FindNearestAlike searches: its twins share it.
    mutable std::map<SearchOf, Found> found;
};

/// How far apart two slices lie along the normal of the second.
inline double MeasureApart(const Layout& layout, const Slice& slice, const Slice& neighbour)
{
    const glm::vec3 normal = NormalOf(neighbour.orientation);
    return std::abs(MeasureAlong(layout.PlaceOf(slice), normal) - MeasureAlong(layout.PlaceOf(neighbour), normal));
}

/// Whether `other`, `apart` from a slice along the slice's normal, lies at its place: only where it lies within the
/// layout's rounding reach of it or at its position need LieAtOnePlace be asked.
bool LiesAtItsPlace(const Layout& layout, const Slice& other, double apart, const Slice& slice, glm::vec3 normal)
{
    return (apart < layout.roundingReach || other.position == slice.position) &&
           LieAtOnePlace(other, layout.MeasuresOf(other), slice, layout.MeasuresOf(slice), normal);
}

/// As FindNearestAlike below, searched anew.
Found SearchNearestAlike(const Layout& layout, const Slice& slice, double away, double beyond)
{
    const glm::vec3 normal = NormalOf(slice.orientation);
    const double at = MeasureAlong(layout.PlaceOf(slice), normal);
    const Directions near(slice.orientation);
    TreeRegion region{.normal = normal, .from = at, .near = {&near, 1}, .reach = k_alikeReach};
    (away > 0 ? region.low : region.high) = at + away * beyond;
    Found found;
    std::optional<Nearest>& nearest = found.nearest;
    layout.tree.Search(region, [&](size_t i) {
        const Slice& other = layout.slices[i];
        const double apart = (MeasureAlong(layout.PlaceOf(other), normal) - at) * away;
        const bool isNearer = !nearest || apart < nearest->apart || (apart == nearest->apart && i < nearest->slice);
        if (!(apart > beyond && isNearer && AreAlike(other.orientation, slice.orientation)))
            return false;
        if (!LiesAtItsPlace(layout, other, apart, slice, normal))
        {
            nearest = Nearest{i, apart};
            (away > 0 ? region.high : region.low) = at + away * apart;
        }
        else if (other.position != slice.position)
            found.rounded = std::min(apart, found.rounded.value_or(apart));
        return false;
    });
    return found;
}

/// As SearchNearestAlike, once of a slice and its twins in the layout: of many repeats at one place, each
/// within the rounding of the others, each search would look at all of them.
Found SearchOnce(const Layout& layout, const Slice& slice, double away, double beyond)
{
    const std::optional<size_t> twin = layout.Holds(slice) ? layout.twins[layout.IndexOf(slice)] : std::nullopt;
    if (!twin)
        return SearchNearestAlike(layout, slice, away, beyond);
    const auto [searched, isNew] = layout.found.try_emplace({*twin, away, beyond});
    if (isNew)
        searched->second = SearchNearestAlike(layout, slice, away, beyond);
    return searched->second;
}

/// Of the slices of the layout alike to one, the nearest to it along its normal on one side, `away` being 1 for the
/// side that the normal points to and -1 for the other, of those that lie more than `beyond` from it and not at its
/// place, as its echoes do; of several as near, the first. Where `rounded` is given, it is brought to the least
/// distance beyond `beyond` and short of that nearest to one of another position that the writer's rounding leaves at
/// its place.
std::optional<Nearest> FindNearestAlike(const Layout& layout, const Slice& slice, double away,
                                        double beyond = k_samePlace, std::optional<double>* rounded = nullptr)
{
    const Found found = SearchOnce(layout, slice, away, beyond);
    if (rounded && found.rounded)
        *rounded = std::min(*found.rounded, rounded->value_or(*found.rounded));
    return found.nearest;
}

/// The median of the distances; 0 where there are none.
double FindMedian(std::vector<double> distances)
{
    if (distances.empty())
        return 0;
    const auto middle = distances.begin() + static_cast<ptrdiff_t>(distances.size() / 2);
    std::ranges::nth_element(distances, middle);
    return *middle;
}

/// The step from one slice to the next along their normal, between places and between positions.
struct UsualSteps
{
    double betweenPlaces = 0;
    double betweenPositions = 0;
};

/// Of each slice of the layout, the least distance to another of an orientation alike to its own at another place,
/// and that to another at another position, as the writer's rounding may leave at its place; and of each, the median.
UsualSteps FindUsualSteps(const Layout& layout, const std::vector<size_t>& placed)
{
    std::vector<double> toPlaces;
    std::vector<double> toPositions;
    for (const size_t i : placed)
    {
        std::optional<double> least;
        std::optional<double> rounded;
        for (const double away : {-1.0, 1.0})
            if (const std::optional<Nearest> next =
                    FindNearestAlike(layout, layout.slices[i], away, k_samePlace, &rounded))
                least = std::min(next->apart, least.value_or(next->apart));
        if (least)
            toPlaces.push_back(*least);
        if (rounded && (!least || *rounded < *least))
            toPositions.push_back(*rounded);
        else if (least)
            toPositions.push_back(*least);
    }
    return {FindMedian(std::move(toPlaces)), FindMedian(std::move(toPositions))};
}

Layout LayOut(const std::vector<Slice>& slices, const std::vector<size_t>& sound)
{
    std::vector<glm::vec3> places(slices.size());
    std::vector<size_t> placed;
    std::vector<TreeSlice> held;
    for (const size_t i : sound)
        if (slices[i].position)
        {
            places[i] = FindPlace(slices[i]);
            placed.push_back(i);
            held.push_back({i, places[i], Directions(slices[i].orientation)});
        }
    Layout layout{slices, FindTwins(slices, placed), std::move(places), {}, SliceTree(held, slices.size())};
    for (const size_t i : placed)
        layout.roundingReach = std::max(layout.roundingReach, 2 * MeasureRoundingReach(slices[i]));
    const UsualSteps usual = FindUsualSteps(layout, placed);
    layout.usualStep = usual.betweenPlaces;
    // Where the slices that the rounding leaves at one place lie `k_repeatsApart` of the step apart or further, as
    // those of a series that steps by about the last digit of its positions do, they are steps, as StackSlices takes
    // them: only slices of one position lie at one place.
    const bool stepsByALastDigit = layout.roundingReach >= k_repeatsApart * usual.betweenPlaces &&
                                   usual.betweenPositions >= k_repeatsApart * usual.betweenPlaces;
    if (usual.betweenPlaces > 0 && stepsByALastDigit)
    {
        layout.roundingReach = 0;
        layout.usualStep = usual.betweenPositions;
        layout.found.clear();
    }
    return layout;
}

/// Whether the two lie across a gap: no slice alike to either lies between them along the normal of the second, as
/// those of their own series would, where only slices of other orientations, or none, do.
bool LieAcrossAGap(const Layout& layout, const Slice& slice, const Slice& neighbour)
{
    const glm::vec3 normal = NormalOf(neighbour.orientation);
    const double from = MeasureAlong(layout.PlaceOf(slice), normal);
    const double to = MeasureAlong(layout.PlaceOf(neighbour), normal);
    const double nearer = std::min(from, to) + k_samePlace;
    const double farther = std::max(from, to) - k_samePlace;
    const std::array near{Directions(slice.orientation), Directions(neighbour.orientation)};
    TreeRegion region{
        .normal = normal, .low = nearer, .high = farther, .from = from, .near = near, .reach = k_alikeReach};
    return !layout.tree.Search(region, [&](size_t i) {
        const Slice& other = layout.slices[i];
        const double distance = MeasureAlong(layout.PlaceOf(other), normal);
        return distance > nearer && distance < farther &&
               (AreAlike(other.orientation, slice.orientation) || AreAlike(other.orientation, neighbour.orientation));
    });
}

/// The directions of its rows, its columns and its normal, made square where a writer's rounding leaves them a little
/// off.
glm::dmat3 FrameOf(const Orientation& orientation)
{
    const glm::dvec3 rows = glm::normalize(glm::dvec3(orientation.rows));
    const glm::dvec3 columns =
        glm::normalize(glm::dvec3(orientation.columns) - glm::dot(glm::dvec3(orientation.columns), rows) * rows);
    return {rows, columns, glm::cross(rows, columns)};
}

/// The least turn from one sound orientation to another.
glm::dquat FindTurn(const Orientation& from, const Orientation& to)
{
    const glm::dquat turn = glm::quat_cast(FrameOf(to) * glm::transpose(FrameOf(from)));
    return turn.w < 0 ? -turn : turn;
}

/// Of the slices alike to one, the nearest beyond it along its normal, and how many usual steps on.
struct Next
{
    const Slice& slice;
    double steps = 0;
};

/// Of a slice, the side along its normal on which another lies, or the far side from it.
enum class Side
{
    Toward,
    Away,
};

std::optional<Next> FindNextBeyond(const Layout& layout, const Slice& slice, const Slice& other, Side side = Side::Away)
{
    const glm::vec3 normal = NormalOf(slice.orientation);
    const double toward =
        MeasureAlong(layout.PlaceOf(slice), normal) < MeasureAlong(layout.PlaceOf(other), normal) ? 1 : -1;
    const std::optional<Nearest> nearest = FindNearestAlike(layout, slice, side == Side::Toward ? toward : -toward);
    if (!nearest)
        return std::nullopt;
    return Next{layout.slices[nearest->slice], std::max(std::round(nearest->apart / layout.usualStep), 1.0)};
}

/// A turn as a rotation vector: along its axis, as long as its angle in radians.
glm::dvec3 AsVector(const glm::dquat& turn) { return glm::axis(turn) * glm::angle(turn); }

/// The orientation turned by the rotation vector `turn`.
Orientation Turn(const Orientation& orientation, glm::dvec3 turn)
{
    const double angle = glm::length(turn);
    const glm::dquat rotation = angle > 0 ? glm::angleAxis(angle, turn / angle) : glm::dquat(1, 0, 0, 0);
    return {glm::vec3(rotation * glm::dvec3(orientation.rows)), glm::vec3(rotation * glm::dvec3(orientation.columns))};
}

/// The turn of the series for each usual step as it comes to a slice from the next slice beyond it, away from
/// another, as a rotation vector. None where no slice lies there.
std::optional<glm::dvec3> FindPace(const Layout& layout, const Slice& slice, const Slice& other)
{
    const std::optional<Next> next = FindNextBeyond(layout, slice, other);
    if (!next)
        return std::nullopt;
    return AsVector(FindTurn(next->slice.orientation, slice.orientation)) / next->steps;
}

/// Of the points of the segment from `from` to `to`, that nearest to `point`.
glm::dvec3 NearestOnSegment(glm::dvec3 from, glm::dvec3 to, glm::dvec3 point)
{
    const glm::dvec3 span = to - from;
    const double length = glm::dot(span, span);
    return from + (length > 0 ? std::clamp(glm::dot(point - from, span) / length, 0.0, 1.0) : 0.0) * span;
}

/// Of the points of the triangle of 0, `a` and `b`, that nearest to `point`. A triangle whose sides are parallel but
/// for rounding is flat: the solve would give noise there, so its edges are taken.
glm::dvec3 NearestInTriangle(glm::dvec3 a, glm::dvec3 b, glm::dvec3 point)
{
    const double aa = glm::dot(a, a), ab = glm::dot(a, b), bb = glm::dot(b, b);
    const double determinant = aa * bb - ab * ab;
    if (determinant > k_flatTriangle * aa * bb)
    {
        const double u = (bb * glm::dot(point, a) - ab * glm::dot(point, b)) / determinant;
        const double v = (aa * glm::dot(point, b) - ab * glm::dot(point, a)) / determinant;
        if (u >= 0 && v >= 0 && u + v <= 1)
            return u * a + v * b;
    }
    const glm::dvec3 edges[] = {NearestOnSegment({}, a, point), NearestOnSegment({}, b, point),
                                NearestOnSegment(a, b, point)};
    return *std::ranges::min_element(edges, {}, [&](glm::dvec3 near) { return glm::distance(near, point); });
}

/// The turns of the series for each usual step as it comes to a slice and to a neighbour, each from beyond it.
struct Paces
{
    std::optional<glm::dvec3> leaving;
    std::optional<glm::dvec3> arriving;
};

/// How freely the turning of a series may change between two of its slices, as FindTurnBrought weighs it.
enum class Latitude
{
    /// At any pace between those on their two sides: the steady turning, beyond which the orientation steps.
    Steady,
    /// Also at a slower one, or a faster one up to `k_fasterAcrossAGap` times theirs, as a series that follows an
    /// uneven motion turns one way but not evenly across a gap.
    Uneven,
};

/// The turn that the turning of the series brings a slice to across `steps` usual steps toward a neighbour, as a
/// rotation vector: where only one of them has a slice beyond it, at the pace of the series there; where both have,
/// of the turns that `latitude` lets it take, the one nearest to that from the slice to the neighbour. None where
/// neither has, as a localizer beyond a series has no slice beyond it, or none that turns.
std::optional<glm::dvec3> FindTurnBrought(const Slice& slice, const Slice& neighbour, const Paces& paces, double steps,
                                          Latitude latitude)
{
    const auto& [leaving, arriving] = paces;
    if (!leaving && !arriving)
        return std::nullopt;
    if (!leaving || !arriving)
        return steps * leaving.value_or(-*arriving);
    const glm::dvec3 across = AsVector(FindTurn(slice.orientation, neighbour.orientation));
    if (latitude == Latitude::Steady)
        return NearestOnSegment(steps * *leaving, -steps * *arriving, across);
    return NearestInTriangle(k_fasterAcrossAGap * steps * *leaving, -k_fasterAcrossAGap * steps * *arriving, across);
}

/// Whether the slices alike to a slice that lie toward a neighbour, if any, lie beyond the next slice of the
/// neighbour's own run, as those of the first run lie beyond the turned one where the head moved and came back.
bool ComesBackBeyondTheRun(const Layout& layout, const Slice& slice, const Slice& neighbour)
{
    const std::optional<Next> back = FindNextBeyond(layout, slice, neighbour, Side::Toward);
    if (!back)
        return true;
    const std::optional<Next> run = FindNextBeyond(layout, neighbour, slice);
    return run && MeasureApart(layout, run->slice, neighbour) < MeasureApart(layout, back->slice, neighbour);
}

/// Whether each of the two is the last of a run of slices alike to one another toward the other: a slice alike to it
/// lies beyond it away from the other, and toward the other none before the other's run has gone on past the other.
/// So the runs of a series whose orientation steps and steps back, as where the head moved and came back, end toward
/// one another, while slices of two orientations that take turns from one place to the next end no run.
bool EndRunsTowardEachOther(const Layout& layout, const Slice& slice, const Slice& neighbour, const Paces& paces)
{
    return paces.leaving && paces.arriving && ComesBackBeyondTheRun(layout, slice, neighbour) &&
           ComesBackBeyondTheRun(layout, neighbour, slice);
}

/// Of a slice and a neighbour `steps` usual steps from it and turned by `turn` radians, with no slice alike to either
/// between them: whether the slice keeps to the neighbour's orientation, and by how much the orientation steps between
/// them. It keeps to it without a step where they lie across a gap, are turned by no more than what is alike for each
/// step, and the neighbour lies in an orientation that the uneven turning of the series beside the gap brings the slice
/// to. It keeps to it across a step where each is the last of a run of the series toward the other and the orientation
/// steps between them, beyond what the steady turning of the series brings, by no more than `k_steppedTurn`. A lone
/// turned slice and a localizer end no run.
std::optional<double> KeepsAcross(const Layout& layout, const Slice& slice, const Slice& neighbour, double steps,
                                  double turn)
{
    const Paces paces{FindPace(layout, slice, neighbour), FindPace(layout, neighbour, slice)};
    const auto turnsTo = [&](Latitude latitude) {
        const std::optional<glm::dvec3> brought = FindTurnBrought(slice, neighbour, paces, steps, latitude);
        return brought ? std::optional(Turn(slice.orientation, *brought)) : std::nullopt;
    };
    if (steps >= 2 && turn <= steps * k_sameTurn)
        if (const std::optional<Orientation> carried = turnsTo(Latitude::Uneven);
            carried && AreAlike(*carried, neighbour.orientation))
            return 0;
    if (!EndRunsTowardEachOther(layout, slice, neighbour, paces))
        return std::nullopt;
    const Orientation carried = *turnsTo(Latitude::Steady);
    if (MeasureTurn(carried, neighbour.orientation) > k_steppedTurn)
        return std::nullopt;
    return glm::angle(FindTurn(carried, neighbour.orientation));
}

/// Whether a slice keeps to the orientation of a neighbour: where the two are alike, or as KeepsAcross tells where no
/// slice alike to either lies between them. So the slices beside missing ones of a series that turns a little from one
/// slice to the next keep to one another, and so do the two runs of a series whose orientation steps once, as where
/// the patient moved; a slice turned from those beside it keeps to none of them nor to those beyond them, nor does a
/// localizer lying far beyond the end of its series. None where the slice does not keep to the neighbour; else by how
/// much, in radians, the orientation steps between them, 0 where it does not step.
std::optional<double> KeepsTo(const Layout& layout, const Slice& slice, const Slice& neighbour)
{
    if (AreAlike(slice.orientation, neighbour.orientation))
        return 0;
    if (layout.usualStep <= 0 || !slice.position || !neighbour.position)
        return std::nullopt;
    const double steps = std::round(MeasureApart(layout, slice, neighbour) / layout.usualStep);
    const double turn = MeasureTurn(slice.orientation, neighbour.orientation);
    if (steps < 1 || turn > steps * k_sameTurn + k_steppedTurn || !LieAcrossAGap(layout, slice, neighbour))
        return std::nullopt;
    return KeepsAcross(layout, slice, neighbour, steps, turn);
}

/// The orientations of the slices of a series, in families: a slice that keeps to another's orientation is of its
/// family, and so are those that a chain of such slices joins, so that a series that turns a little from one slice to
/// the next stays one family however far it turns in all, in whatever order its slices come, whatever lies among them
/// and however many of its slices are missing.
struct Families
{
    /// Between two slices of a family that keep to one another across a step of the orientation.
    struct Step
    {
        size_t from = 0;
        size_t to = 0;
        /// In radians.
        double turn = 0;
    };

    /// Of each slice, its family; none where it has no sound orientation.
    std::vector<std::optional<size_t>> ofSlice;
    /// Of each family, that of its first slice, in the order of their first slices.
    std::vector<Orientation> orientations;
    std::vector<Step> steps;
};

/// Of the placed slices not yet in a family, those that may keep to a member of one: those alike to it, and those that
/// lie along its normal no farther on either side than the nearest slice alike to it there, and a little, as one
/// across a gap from it does. Beyond that slice, KeepsTo holds of none, as they do not lie across a gap.
std::vector<size_t> FindWhoMayKeepTo(const Layout& layout, const Slice& member)
{
    std::vector<size_t> found;
    const Directions near(member.orientation);
    TreeRegion alike{.near = {&near, 1}, .reach = k_alikeReach, .untakenOnly = true};
    layout.tree.Search(alike, [&](size_t i) {
        found.push_back(i);
        return false;
    });
    if (!member.position)
        return found;

    constexpr double k_beyondRounding = 2 * k_samePlace;
    const glm::vec3 normal = NormalOf(member.orientation);
    TreeRegion across{.normal = normal, .from = MeasureAlong(layout.PlaceOf(member), normal), .untakenOnly = true};
    if (const std::optional<Nearest> ahead = FindNearestAlike(layout, member, 1, k_beyondRounding))
        across.high = across.from + ahead->apart + k_beyondRounding;
    if (const std::optional<Nearest> behind = FindNearestAlike(layout, member, -1, k_beyondRounding))
        across.low = across.from - behind->apart - k_beyondRounding;
    layout.tree.Search(across, [&](size_t i) {
        if (const double distance = MeasureAlong(layout.PlaceOf(layout.slices[i]), normal);
            distance >= across.low && distance <= across.high)
            found.push_back(i);
        return false;
    });
    return found;
}

/// Whether the orientation steps by so many radians between slices that keep to one another: by more than what is
/// alike, as slices on the two sides of a lesser step might be alike.
bool IsAStep(double turn) { return turn > k_sameTurn; }

/// Of the members of a family, each step of its orientation: between two of them beside one another along the normal
/// of the first that are not alike, where the one keeps to the other across a step.
void FindSteps(const Layout& layout, const std::vector<size_t>& members, std::vector<Families::Step>& steps)
{
    const glm::vec3 normal = NormalOf(layout.slices[members.front()].orientation);
    std::vector<std::pair<double, size_t>> placed;
    for (const size_t i : members)
        if (layout.slices[i].position)
            placed.emplace_back(MeasureAlong(layout.PlaceOf(layout.slices[i]), normal), i);
    std::ranges::sort(placed);
    for (size_t next = 1; next < placed.size(); ++next)
    {
        const size_t from = placed[next - 1].second, to = placed[next].second;
        if (AreAlike(layout.slices[from].orientation, layout.slices[to].orientation))
            continue;
        if (const std::optional<double> turn = KeepsTo(layout, layout.slices[to], layout.slices[from]);
            turn && IsAStep(*turn))
            steps.push_back({from, to, *turn});
    }
}

Families FindFamilies(const std::vector<Slice>& slices)
{
    std::vector<size_t> sound;
    for (size_t i = 0; i < slices.size(); ++i)
        if (IsSound(slices[i].orientation))
            sound.push_back(i);
    Layout layout = LayOut(slices, sound);
    std::vector<size_t> withoutPosition;
    std::ranges::copy_if(sound, std::back_inserter(withoutPosition), [&](size_t i) { return !slices[i].position; });

    Families families{std::vector<std::optional<size_t>>(slices.size()), {}};
    for (const size_t first : sound)
    {
        if (families.ofSlice[first])
            continue;
        std::vector<size_t> members;
        bool isStepped = false;
        const auto join = [&](size_t i) {
            families.ofSlice[i] = families.orientations.size();
            members.push_back(i);
            if (slices[i].position)
                layout.tree.Take(i);
        };
        join(first);
        for (size_t next = 0; next < members.size(); ++next)
        {
            const size_t member = members[next];
            std::vector<size_t> candidates = FindWhoMayKeepTo(layout, slices[member]);
            candidates.insert(candidates.end(), withoutPosition.begin(), withoutPosition.end());
            std::ranges::sort(candidates);
            const auto repeated = std::ranges::unique(candidates);
            candidates.erase(repeated.begin(), repeated.end());
            for (const size_t i : candidates)
            {
                if (families.ofSlice[i])
                    continue;
                const std::optional<double> step = KeepsTo(layout, slices[i], slices[member]);
                if (!step)
                    continue;
                join(i);
                isStepped = isStepped || IsAStep(*step);
            }
            std::erase_if(withoutPosition, [&](size_t i) { return families.ofSlice[i].has_value(); });
        }
        // A slice that joins the family across one step may be joined to it at another by slices that joined before.
        if (isStepped)
            FindSteps(layout, members, families.steps);
        families.orientations.push_back(slices[first].orientation);
    }
    return families;
}

/// Of the slices that have an orientation.
Tally<size_t> TallyFamilies(const std::vector<Slice>& slices, const Families& families)
{
    Tally<size_t> tally;
    for (size_t i = 0; i < slices.size(); ++i)
        if (const std::optional<size_t> family = families.ofSlice[i])
            tally.Count(*family, CountPlanes(slices[i]));
    return tally;
}

/// Of the slices that are not left out yet.
Tally<Shape> TallyShapes(const std::vector<Slice>& slices, const std::vector<std::string>& reasons)
{
    Tally<Shape> tally;
    for (size_t i = 0; i < slices.size(); ++i)
        if (reasons[i].empty())
            tally.Count(slices[i].shape, CountPlanes(slices[i]));
    return tally;
}

/// As "(0, 0.866, -0.5)": what writers add to a cosine of 0 or 1 beyond that is rounding.
std::string DescribeDirection(glm::vec3 direction)
{
    const auto rounded = [](float value) {
        constexpr double k_places = 1e4;
        return std::round(value * k_places) / k_places + 0.0;
    };
    return ZR::Format("(%g, %g, %g)", rounded(direction.x), rounded(direction.y), rounded(direction.z));
}

/// As a reason of LeftOutFile.
std::string DescribeOtherOrientation(const Orientation& is, const Orientation& usual)
{
    return ZR::Format("which lies in another orientation: its rows run along %s and its columns along %s, where those "
                      "of the others run along %s and %s",
                      DescribeDirection(is.rows).c_str(), DescribeDirection(is.columns).c_str(),
                      DescribeDirection(usual.rows).c_str(), DescribeDirection(usual.columns).c_str());
}

/// As a reason of LeftOutFile: the first of its differences.
std::string DescribeOtherShape(const Shape& is, const Shape& usual)
{
    if (is.columns != usual.columns || is.rows != usual.rows)
        return ZR::Format("whose planes are %d x %d, where those of the others are %d x %d", is.columns, is.rows,
                          usual.columns, usual.rows);
    if (is.bitsAllocated != usual.bitsAllocated)
        return ZR::Format("which holds %u-bit samples, where the others hold %u-bit ones", is.bitsAllocated,
                          usual.bitsAllocated);
    return ZR::Format("which has %u samples a pixel, where the others have %u", is.samplesPerPixel,
                      usual.samplesPerPixel);
}

void MarkOtherOrientations(const std::vector<Slice>& slices, const Families& families, size_t usual,
                           std::vector<std::string>& reasons)
{
    for (size_t i = 0; i < slices.size(); ++i)
        if (const std::optional<size_t> family = families.ofSlice[i]; family && *family != usual)
            reasons[i] = DescribeOtherOrientation(slices[i].orientation, families.orientations[usual]);
}

void MarkOtherShapes(const std::vector<Slice>& slices, const Shape& usual, std::vector<std::string>& reasons)
{
    for (size_t i = 0; i < slices.size(); ++i)
        if (reasons[i].empty() && slices[i].shape != usual)
            reasons[i] = DescribeOtherShape(slices[i].shape, usual);
}

/// How many places the slices take along `normal`.
size_t CountPlaces(const std::vector<Slice>& slices, glm::vec3 normal)
{
    std::vector<double> distances;
    for (const Slice& slice : slices)
        if (slice.position)
            distances.push_back(MeasureAlong(FindPlace(slice), normal));
    std::ranges::sort(distances);
    size_t places = 0;
    for (size_t i = 0; i < distances.size(); ++i)
        if (i == 0 || distances[i] - distances[i - 1] > k_samePlace)
            ++places;
    return places;
}

/// Of the slices that are kept, of which all that have an orientation have the usual one: its normal where more of
/// their planes lie in it than in none, as those without one then lie in it too. Where those without one are as many
/// or more, nothing tells that they lie in it, as where a lone localizer has one. The normal is then that of the two,
/// the usual one and that of slices without one, along which the positions lie apart the more; where they lie apart
/// as much along both, that of the more planes, and the first slice's where those are as many.
glm::vec3 FindStackNormal(const std::vector<Slice>& kept, const std::optional<Orientation>& usual)
{
    const glm::vec3 first = NormalOf(kept.front().orientation);
    if (!usual)
        return first;
    const glm::vec3 alongUsual = NormalOf(*usual);
    const glm::vec3 alongNone = NormalOf({});
    int64_t lead = 0;
    for (const Slice& slice : kept)
        lead += IsSound(slice.orientation) ? CountPlanes(slice) : -CountPlanes(slice);
    if (lead > 0)
        return alongUsual;
    if (const size_t usualPlaces = CountPlaces(kept, alongUsual), nonePlaces = CountPlaces(kept, alongNone);
        usualPlaces != nonePlaces)
        return usualPlaces > nonePlaces ? alongUsual : alongNone;
    return lead < 0 ? alongNone : first;
}

/// As "by 1.20 degrees from s9.dcm to s10.dcm", in their order along the normal: each step of the orientation between
/// two slices that are kept.
std::vector<std::string> NameSteps(const std::vector<Slice>& slices, const Families& families,
                                   const std::vector<std::string>& reasons)
{
    std::vector<std::pair<double, std::string>> named;
    for (const Families::Step& step : families.steps)
        if (reasons[step.from].empty() && reasons[step.to].empty())
        {
            const glm::vec3 normal = NormalOf(slices[step.from].orientation);
            const auto [from, to] =
                std::ranges::minmax(std::array{&slices[step.from], &slices[step.to]}, {},
                                    [&](const Slice* slice) { return MeasureAlong(FindPlace(*slice), normal); });
            named.emplace_back(MeasureAlong(FindPlace(*from), normal),
                               ZR::Format("by %.2f degrees from %s to %s", glm::degrees(step.turn),
                                          BareName(from->path).c_str(), BareName(to->path).c_str()));
        }
    std::ranges::sort(named);
    std::vector<std::string> texts;
    std::ranges::transform(named, std::back_inserter(texts), [](auto& step) { return std::move(step.second); });
    return texts;
}

std::string DescribeSteps(const std::string& first, const std::vector<std::string>& steps)
{
    constexpr size_t k_namedSteps = 3;
    return ZR::Format("The orientation of the DICOM series of %s steps %s, beyond what the turning of its slices "
                      "brings, as where the patient moved: the slices on both sides are kept in one volume",
                      first.c_str(), ZR::JoinFirstAsList(steps, k_namedSteps, ZR::ListPunctuation::Semicolons).c_str());
}

std::string DescribeOrientations(const std::vector<Slice>& slices, size_t count)
{
    const char* first = slices.front().path.c_str();
    return ZR::Format(
        "The slices of the DICOM series of %s lie in %zu orientations, and none of them is that of most "
        "of their planes, as in a localizer: they are stacked as one volume along the normal of %s, so those of "
        "the other orientations are not shown where they lie",
        first, count, BareName(first).c_str());
}
} // namespace

SliceChoice ChooseSlices(std::vector<Slice> slices)
{
    SliceChoice choice;
    if (slices.empty())
        return choice;

    std::vector<std::string> reasons(slices.size());
    const Families families = FindFamilies(slices);
    const std::optional<size_t> usual = TallyFamilies(slices, families).FindMajority();
    if (usual)
        MarkOtherOrientations(slices, families, *usual, reasons);
    if (const std::optional<Shape> shape = TallyShapes(slices, reasons).FindMajority())
        MarkOtherShapes(slices, *shape, reasons);
    const std::vector<std::string> steps = NameSteps(slices, families, reasons);

    std::vector<LeftOutFile> leftOut;
    for (size_t i = 0; i < slices.size(); ++i)
        if (reasons[i].empty())
            choice.slices.push_back(std::move(slices[i]));
        else
            leftOut.push_back({BareName(slices[i].path), std::move(reasons[i])});
    choice.normal = FindStackNormal(choice.slices, usual ? std::optional(families.orientations[*usual]) : std::nullopt);
    if (std::string notice = DescribeLeftOutFiles(choice.slices.front().path, leftOut); !notice.empty())
        choice.notices.push_back(std::move(notice));
    if (!steps.empty())
        choice.notices.push_back(DescribeSteps(choice.slices.front().path, steps));
    if (!usual && families.orientations.size() > 1)
        choice.notices.push_back(DescribeOrientations(choice.slices, families.orientations.size()));
    return choice;
}
} // namespace Dicom
