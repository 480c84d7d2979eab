#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dicom
{
/// Directions less than about half a degree apart are one: writers round the cosines that they store.
constexpr float k_sameDirection = 0.99996f;
/// Of the usual step between the positions of a series, the part within which slices lie at one position: those that
/// their writer's rounding leaves apart, and those whose planes meet within their field, turned from one another. The
/// series' steps are whole ones.
constexpr double k_repeatsApart = 0.25;

/// Image Orientation (Patient): the directions of a file's rows and of its columns; zero where it has none.
struct Orientation
{
    glm::vec3 rows{0};
    glm::vec3 columns{0};
};

/// What the planes of every file of a volume share.
struct Shape
{
    int32_t columns = 0;
    int32_t rows = 0;
    uint32_t bitsAllocated = 0;
    uint32_t samplesPerPixel = 1;

    bool operator==(const Shape&) const = default;
};

/// One file of a series, as far as its place in the stack goes.
struct Slice
{
    std::string path;
    int32_t instance = 0;
    /// Image Position (Patient), where the file has one.
    std::optional<glm::vec3> position;
    /// Slice Location, where the file has one.
    std::optional<float> location;
    /// Its planes, which follow one another from its position on.
    int32_t frames = 1;
    Orientation orientation;
    Shape shape;
    /// Pixel Spacing: between its columns, along its rows, and between its rows, along its columns.
    glm::vec2 pixelSpacing{1};
    /// Of each coordinate of its Image Position, a unit of the last digit to which it is written, as
    /// "-120.25\80.1\40" gives 0.01, 0.1 and 1: two positions of one place that a writer works out apart and rounds
    /// differ by less than that in each, or by less than the coarser where two writers wrote them. 0 where it is not
    /// known, as where its position is exact but for the float that holds it.
    glm::vec3 positionDigits{0};
};

/// The files of a series in the order of their planes, and how far apart those lie.
struct SliceStack
{
    std::vector<std::string> files;
    /// Of each of the files, in their order.
    std::vector<int32_t> frames;
    /// In millimetres; 0 where the files tell nothing of it, and 1 for a single file, whose frames SpaceFrames spaces.
    float spacing = 0;
    /// Where the planes do not lie one spacing apart, as the user should be told.
    std::vector<std::string> notices;
};

/// A value of a file's header: its text, as the file gives it but for its padding, and its number as it is read.
template <class Value>
struct Given
{
    std::string text;
    Value value{};
    /// Of a text that goes on past the numbers that its values start with, those numbers as they are written, as
    /// QuoteText takes them: "3" of "3,5".
    std::optional<std::string> read;
};

/// What a file says of how far apart its frames lie, of the elements that it gives.
struct FrameSpacing
{
    /// Spacing Between Slices, at the top level or in the Pixel Measures of an enhanced file's functional groups; 0
    /// where it is no finite number.
    std::optional<Given<float>> betweenSlices;
    /// Grid Frame Offset Vector, as an RT Dose gives it: where each frame lies along the normal, from the file's
    /// position or, where the first is the position's z, from the origin, so that its steps are the same either way;
    /// NaN of each value that is no number.
    std::optional<Given<std::vector<double>>> offsets;
    /// Slice Thickness, at the top level or in the Pixel Measures, as DICOMFileInfo holds it: 0 where it is no finite
    /// number.
    std::optional<Given<float>> thickness;
};

/// The elements by which a file of several frames may state their spacing, in the order in which they are taken.
enum class FrameSource
{
    BetweenSlices,
    Offsets,
    Thickness
};

/// One file of several frames, which makes a series by itself.
struct FramesOfAFile
{
    std::string path;
    int32_t frames = 0;
    FrameSpacing stated;
    /// Whether it is an enhanced file, whose frames' positions, in its functional groups, are not read.
    bool isEnhanced = false;
    /// Whether it gives any of the voxel's sizes, which DICOM gives in millimetres.
    bool isInMillimetres = false;
};

/// How far apart the frames of a file lie, and where that is not as the file states, what it states and what is
/// taken, as the user should be told.
struct FramesApart
{
    float spacing = 1;
    /// The element by which the file states that spacing, which DICOM gives in millimetres; none where it states none.
    std::optional<FrameSource> source;
    /// Empty where the frames lie as the file states.
    std::string notice;
};

/// The frames of a file lie its Spacing Between Slices apart, else the usual step of its Grid Frame Offset Vector,
/// else its Slice Thickness, as slices without positions do: the first of them that is a spacing, longer than 0, and
/// of the offsets each step. Where none is, they lie 1 mm apart, or as far as the pixels are wide where the file gives
/// no size in millimetres. What the file states that is no spacing, and offsets that step unevenly, are told.
FramesApart SpaceFrames(const FramesOfAFile& file);

/// The direction in which the planes of a file of this Image Orientation (Patient) follow one another: the cross
/// product of its rows' and its columns' directions. Along z where the orientation is missing, degenerate or beyond
/// what a float holds.
glm::vec3 FindSliceNormal(glm::vec3 rowDirection, glm::vec3 columnDirection);

/// Whether it gives a normal along which planes can be stacked.
bool IsSound(const Orientation& orientation);

/// Of sound orientations: whether their rows and their columns each lie closer than `k_sameDirection`.
bool AreAlike(const Orientation& a, const Orientation& b);

/// Where a position lies along the normal, in double precision, which no product of such floats overflows.
double MeasureAlong(glm::vec3 position, glm::vec3 normal);

/// Where the centre of the slice's first plane lies along the normal. Its corner, the position, lies elsewhere where
/// the slice is turned from the normal, by half its field for each radian of the turn, as in a series that turns
/// about the isocentre; a slice of the normal's orientation lies exactly where its position does, and so does one
/// without a sound orientation or one that lies across the normal rather than along it, as a localizer does. At the
/// origin where it has no position.
double MeasureAlong(const Slice& slice, glm::vec3 normal);

/// Where the centre of the slice's first plane lies: its position, the centre of its first pixel, moved along its rows
/// by half its columns and along its columns by half its rows. Its position where its orientation or its pixel spacing
/// tells no such place, and the origin where it has no position.
glm::dvec3 FindCentre(const Slice& slice);

/// Whether two slices may lie at one place, as the echoes, phases and repeats at one position of a series do, where
/// their writer works out the position and the cosines of each apart and rounds them: their orientations are alike and
/// their positions one, or, where neither lies across the other, each one's centre lies in the other's plane, along the
/// other's normal, within what that rounding moves it, with each coordinate of the positions rounded to the coarser of
/// the two last digits written there, and cosines to five significant digits or more, also where they are written
/// alike or along the axes. So the repeats of a series that turn a little from one to the next
/// about the isocentre, as prospective motion correction writes them, may lie at one place. A difference of a last
/// digit may as well be a step: StackSlices tells which by the series' usual step. Slices without a sound orientation
/// may lie at one place where their positions do along `normal`, within their rounding.
bool LieAtOnePlace(const Slice& a, const Slice& b, glm::vec3 normal);

/// What LieAtOnePlace weighs of one slice, as MeasurePlace finds it: found once, it is weighed against many others.
struct PlaceMeasures
{
    /// From its position to the centre of its plane.
    glm::dvec3 offset{0};
    /// Its normal.
    glm::dvec3 own{0};
    /// The length of `offset`.
    double offCorner = 0;
    bool isSound = false;
};

PlaceMeasures MeasurePlace(const Slice& slice);

/// As LieAtOnePlace above, of what MeasurePlace found of each.
bool LieAtOnePlace(const Slice& a, const PlaceMeasures& ofA, const Slice& b, const PlaceMeasures& ofB,
                   glm::vec3 normal);

/// How far the rounding of its writer may move the centre of the slice along a normal, and the floats that hold it: of
/// two slices of different positions that lie further apart than the sum of this of each along the normal of either,
/// LieAtOnePlace holds of none.
double MeasureRoundingReach(const Slice& slice);

/// Orders the slices by where their centres lie along `normal`, those that lie at one place by instance number, where
/// every file has a position; else all by instance number. Slices lie at one place where LieAtOnePlace allows it of
/// each and the first of that place, with the finer rounding of the place's slices, so that no chain of slices reaches
/// further than the rounding, or where they lie within half a tenth of a micrometre of the first along the normal,
/// half the step of the finest stacks, and where the place is short against the usual step between places, by less than
/// a quarter of it, and its rounding too short to bring slices a step apart as near: the slices of a series that steps
/// by just the last digit of its positions, as a microscope's stack of 0.001 mm written to 3 decimals does, or a stack
/// 1 mm apart written in whole millimetres whose slices turn, are steps. Where every slice lies at the place of the
/// first, as a few slices a last digit apart do, no step tells that rounding from a step, and their texts tell their
/// positions: where the cosines of every slice are written alike, slices lie at one position only within half a tenth
/// of a micrometre of the one before, so that two written "5.00" and "5.01" lie 0.01 mm apart. Slices turned from one
/// another lie at one place as well where their planes meet within their field and they lie apart by less than a
/// quarter of the usual step, as repeats that turn about a point far from their centres do, as a head turns about the
/// neck. The spacing is the usual step from one plane to the next between those places, from the first slice acquired
/// at one to the first at the next, measured along the slice's own normal where the next is turned from it by a little,
/// else that between the slice locations of the slice acquired first and its neighbour. Slices that share a place, lack
/// a position or lie further apart or closer are told, and so are slices of one orientation that lie sheared, each
/// further across the normal than the last, as those of a CT of a tilted gantry do: they are stacked straight.
SliceStack StackSlices(std::vector<Slice> slices, glm::vec3 normal);
} // namespace Dicom
