#pragma once

#include "foundation/voxels/readers/dicom/commonscale.h"
#include "foundation/voxels/readers/dicom/dicomfileinfo.h"
#include "foundation/voxels/readers/dicom/slicestack.h"
#include "foundation/voxels/readers/toldvalues.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Dicom
{
using Bytes = std::span<const uint8_t>;

/// Where a file's plane lies, beyond what a DICOMFileInfo holds.
struct Placement
{
    bool hasImagePosition = false;
    bool hasSliceLocation = false;
    Orientation orientation;
    /// Of its Image Position, as Slice holds them.
    glm::vec3 positionDigits{0};
};

/// A text of a file's geometry that is not taken as it is written: one that goes on past the numbers that its values
/// start with, which are all that is taken of it, or a position or orientation of a value that is not read, which is
/// taken as 0.
struct GeometryGoneOn
{
    /// Of its element, the group in the high half.
    uint32_t tag = 0;
    /// What it gives, and what is taken, as a notice tells it.
    ToldValue told;
    /// Of a Spacing Between Slices or a Grid Frame Offset Vector, which space nothing but the frames of a file of
    /// several frames, the element that it is: it is told only of such a file whose frames it spaces (SpaceFrames).
    std::optional<FrameSource> spacesFrames;
};

/// Window Center and Width, in the units of the values that the stored ones stand for.
struct Window
{
    double center = 0;
    double width = 0;
};

/// What a header tells beyond a DICOMFileInfo. It borrows from the file's bytes.
struct Layout
{
    /// The value of Pixel Data, or the rest of the file if that is compressed or cut short. Empty if there is none.
    Bytes pixelData;
    /// At the top level, or in the functional groups of an enhanced file, as the size of a pixel: one that is zero,
    /// negative or no number counts as not given.
    bool hasPixelSpacing = false;
    /// Where Pixel Spacing is given but not as the size of a pixel, the first such text, as a notice names it: as the
    /// file gives it, and how far its values are numbers where it goes on past them.
    std::string pixelSpacingOfNoSize;
    /// Where the Pixel Spacing taken gives one value, which is taken for both, its text but for its padding.
    std::string pixelSpacingOfOneValue;
    /// Whether it is an enhanced file, which gives its frames' positions in its functional groups.
    bool isEnhanced = false;
    /// Of the top level, or of the functional groups' Pixel Measures where it gives none, as Layout::hasPixelSpacing.
    FrameSpacing frameSpacing;
    /// Whether Rescale Slope or Intercept is given at the top level, or in the functional groups.
    bool hasRescale = false;
    /// Those of the top level, or of the functional groups where it gives none, as doubles: the record keeps floats,
    /// which miss the values of large intercepts, and of slopes of many digits, by more than a step. As TakeAsMap
    /// takes them.
    Rescale rescale;
    /// Of the top level, as the file gives them.
    RescaleTexts rescaleTexts;
    /// Each Rescale of the file, of its functional groups and of the top level, that TakeAsMap does not take as given,
    /// whose slope is 0, which is taken as 1, or whose text goes on past the number that it starts with, as the file
    /// gives it, once for each text that it gives.
    std::vector<GivenRescale> noMaps;
    /// Of noMaps, each value that is not taken as given, why, and what is taken instead (ListNoMaps); empty where all
    /// are taken as given.
    std::vector<ToldValue> toldRescales;
    /// Of the texts of the file's geometry that are taken, each that goes on past its numbers: Image Position
    /// (Patient), Image Orientation (Patient), Slice Location, and the Pixel Spacing, Slice Thickness and Spacing
    /// Between Slices that are taken, of the top level or of the functional groups, and Grid Frame Offset Vector; and
    /// each position and orientation of a value that is not read, as it holds no number, lies beyond what a float
    /// holds or is not given.
    std::vector<GeometryGoneOn> geometryGoneOn;
    Window window;
    /// Of each frame of an enhanced file whose per-frame groups transform its values, in their order, each as TakeAsMap
    /// takes it; empty where every frame has the file's.
    std::vector<Rescale> frameRescales;
    Placement placement;
};

/// The UIDs of the study and the series that a file belongs to; empty where it has none.
struct Uids
{
    std::string study;
    std::string series;
};

/// Thrown for a file that is not DICOM at all, holds no image, or is in a transfer syntax that is not supported, as
/// opposed to one that is damaged or cut short.
struct NotAnImage : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// Thrown for a DICOM image in a transfer syntax whose pixels are not read, once its header is stored as far as the
/// syntax lets it be read.
struct NotDecoded : NotAnImage
{
    explicit NotDecoded(const std::string& syntax);

    /// As the user is told of it: its name, where it is known, and its UID.
    std::string syntax;
};

/// Stores in `info` and `uids` the elements that the file has. Throws NotAnImage if it is no DICOM image, NotDecoded if
/// its pixels are in a transfer syntax that is not read, and std::runtime_error if its header is damaged, after storing
/// the elements that come before the damage; whether the pixels are all there is not checked.
Layout ParseHeader(Bytes file, DICOMFileInfo& info, Uids& uids);

/// Of each of the three coordinates of an Image Position (Patient), as "-120.25\80.1\40" gives 0.01, 0.1 and 1, a
/// unit of the last digit that it is written to, of the number that is read of it and as far as that is read, as
/// "2,5" gives 1; 0 where that is not known: where the coordinate is not read, as it holds no number or one beyond what
/// a float holds, or where its digit lies beyond what a float holds.
glm::vec3 FindPositionDigits(std::string_view text);

/// Bits Stored, or Bits Allocated where it gives none or more than those.
uint32_t CountStoredBits(const DICOMFileInfo& info);

/// The pieces into which compressed pixel data is cut. Throws if they do not end properly.
std::vector<Bytes> ListFragments(Bytes pixelData);
} // namespace Dicom
