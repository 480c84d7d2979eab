#pragma once

#include "foundation/voxels/readers/toldvalues.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Dicom
{
/// Rescale Slope and Rescale Intercept: a value v stands for v * slope + intercept.
struct Rescale
{
    double slope = 1;
    double intercept = 0;

    bool operator==(const Rescale&) const = default;
};

/// The least and greatest value that a plane stores in its bits, with their sign.
struct StoredRange
{
    int64_t least = 0;
    int64_t greatest = 0;

    bool operator==(const StoredRange&) const = default;
};

/// Of so many bits stored, 1 to 32; with a sign, in two's complement.
StoredRange FindStoredRange(uint32_t bitsStored, bool isSigned);

/// Whether v * slope + intercept is a number that a float holds for every v of the range, as what a file's values
/// stand for must be. A slope of 0 makes one.
bool IsAMap(const Rescale& rescale, StoredRange range);

/// What the values of a plane stand for by the rescale that its file gives: of its slope and intercept, each that is
/// no finite number, or takes the stored values beyond what a float holds, is taken as if it were not given, as 1 and
/// 0, and both where each alone is a map but not the two.
Rescale TakeAsMap(const Rescale& given, StoredRange range);

/// Rescale Slope and Rescale Intercept as a file gives them, padding and all; none where it does not give one.
struct RescaleTexts
{
    std::optional<std::string> slope;
    std::optional<std::string> intercept;

    bool operator==(const RescaleTexts&) const = default;
};

/// A Rescale Slope and Intercept as a file gives them: as numbers, and as texts.
struct GivenRescale
{
    Rescale rescale;
    RescaleTexts texts;
    /// Of each text that goes on past the number that it starts with, which is all that is read of it, that number as
    /// it is written, as "1" of the "1,5" of a writer of decimal commas; none of a text that is a number but for its
    /// padding, or that starts with none.
    RescaleTexts read;
};

/// Of rescales read from their texts, each value that a file gives that TakeAsMap does not take as given, a slope of
/// 0, which is taken as 1, or a text that goes on past its number, which is taken as that number, as a notice tells
/// it, element by element: what it is, as `a Rescale Slope of "abc"` or `a Rescale Slope of "1,5", which is a number
/// only as far as "1"`, why it is not taken, and what is taken instead, as `the slope as 1`; DescribeToldValues says
/// them. Empty where all are taken as given.
std::vector<ToldValue> ListNoMaps(std::span<const GivenRescale> given, StoredRange range);

/// How the planes of a file are stored, as its header tells.
struct StoredForm
{
    /// Those of its frames, each once.
    std::vector<Rescale> rescales;
    uint32_t bitsStored = 0;
    bool isSigned = false;
};

/// The elements in which the planes of the files differ, as DICOM names them: Rescale Slope, Rescale Intercept, Bits
/// Stored and Pixel Representation. Empty where every plane is stored alike.
std::vector<std::string> ListDifferences(const std::vector<StoredForm>& forms);

/// One plane as it is stored: what its values stand for, and the least and greatest of them.
struct StoredPlane
{
    Rescale rescale;
    int32_t least = 0;
    int32_t greatest = 0;
};

/// Of the voxels that a volume's planes are brought to.
struct VoxelRange
{
    /// 255 or 65535.
    int32_t greatest = 0;
    /// Whether voxels of 12 bits are stretched over 16, as the planes of a 12-bit series are.
    bool isTwelveBit = false;
};

/// How each stored value v of one plane becomes a voxel: v * gain + offset, to the nearest.
struct PlaneMap
{
    double gain = 1;
    double offset = 0;
    /// Whether every value lands on a voxel that stands for just what the value does, as far as doubles tell; gain
    /// and offset are then whole.
    bool isExact = true;
};

/// One scale for all the planes of a volume. Plain data, for one thread at a time.
struct CommonScale
{
    /// What a voxel v stands for.
    Rescale voxels;
    /// Of each plane, in their order.
    std::vector<PlaneMap> planes;
    /// Whether the planes' values become 12-bit voxels that are stretched over 16 bits, which truncates them.
    bool stretchesTwelveBits = false;
    /// The voxels' greatest value, which no voxel passes.
    int32_t greatest = 0;
    /// The most by which a voxel stands for another value than the file's: half a step where the values are spread
    /// and any is rounded, or stretched, and as much as a common step misses them by where they are moved onto it; 0
    /// where every value is exact.
    double largestError = 0;

    /// The voxel of a stored value of that plane, held within 0 and the greatest.
    uint16_t ToVoxel(size_t plane, int32_t stored) const;
};

/// The one linear map from the voxels onto what the planes stand for that covers every value of every plane. Where one
/// step divides every plane's slope and intercept, as of planes that differ only in their bits or sign, so that the
/// voxels of that step give every plane's own values, v * slope + intercept, and those fit the range, it is that step
/// and every value stays exact; the least is then lifted to 0, as far as it lies below, and a 12-bit range is
/// stretched, each voxel standing for the middle of the values that it is stretched from. Else the values of all the
/// planes are spread over the whole range and rounded, unless a step that slopes and intercepts nearly share, as
/// decimal texts printed from floats do, misses the values by less than that rounding would; intercepts that differ by
/// no more than such texts may are then also tried as one. Of no planes, the identity.
CommonScale ChooseScale(std::span<const StoredPlane> planes, VoxelRange range);
} // namespace Dicom
