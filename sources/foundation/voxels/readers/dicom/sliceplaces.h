#pragma once

#include "foundation/voxels/readers/dicom/slicestack.h"

#include <glm/vec3.hpp>

#include <vector>

namespace Dicom
{
/// The cosine of 45 degrees: a slice whose normal lies further than that from the stack's lies across the stack, not
/// in it, and spans its field along the normal, as a localizer does, so that no place along it is its own.
constexpr float k_acrossTheStack = 0.70710678f;

struct PlacedSlice
{
    Slice slice;
    /// Of its centre along the normal.
    double distance = 0;
};

/// Whether the two are one to the bit.
bool AreTheSame(const glm::vec3& x, const glm::vec3& y);

/// From the slice's position, the centre of its first pixel, to the centre of that plane: along its rows by half its
/// columns, and along its columns by half its rows. None where its orientation or its pixel spacing tells no such
/// place.
glm::dvec3 FindOffsetToCentre(const Slice& slice);

/// Of the ordered slices, those that lie at one place, each with one before it, as the repeats at a position of a
/// series that turns a little from one repeat to the next do, or as JoinTurnedRepeats joins them: gives them the
/// distance of the first of them acquired, and orders them by instance number there. Where every slice lies at the
/// place of the first, no step tells the rounding from a step, and their texts tell their positions.
void GatherPlaces(std::vector<PlacedSlice>& placed, glm::vec3 normal);
} // namespace Dicom
