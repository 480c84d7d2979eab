#include "foundation/voxels/readers/dicom/sliceplaces.h"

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
/// A shear that moves the last slice from the first by less than this part of a pixel does not show.
constexpr double k_leastShear = 0.5;
/// How far a cosine worked out in floats may lie from the one worked out in doubles, five times over: where the squared
/// lengths of the two directions multiply to between a half and one and a half, as those of every written cosine do,
/// the roundings of floats move it by less than 2e-6, even where one of them is as short as a float holds.
constexpr float k_floatCosineMargin = 1e-5f;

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

/// Whether directions whose squared lengths multiply to this are near enough unit ones for `k_floatCosineMargin` to
/// hold.
bool IsNearUnit(float squaredLengths) { return squaredLengths > 0.5f && squaredLengths < 1.5f; }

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

bool AreTheSame(const glm::vec3& x, const glm::vec3& y) { return std::memcmp(&x, &y, sizeof(glm::vec3)) == 0; }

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
