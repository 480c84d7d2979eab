#pragma once

#include "foundation/voxels/readers/dicom/slicestack.h"

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace Dicom
{
/// The slices of a series that make one volume, and what the user is told of the others.
struct SliceChoice
{
    std::vector<Slice> slices;
    /// Along which the slices are stacked: that of their orientation, or the first slice's where they have several or
    /// those without one outnumber them.
    glm::vec3 normal{0, 0, 1};
    /// Names every slice that is left out, and why; says where the orientation of the slices steps between two runs of
    /// them, and where they lie in several orientations.
    std::vector<std::string> notices;
};

/// Keeps the slices of the orientation that most of their planes that have one have, and of those, the slices of the
/// size and samples that most of their planes have. A slice whose orientation is that of another slice but for a turn
/// of less than about half a degree is of its orientation, and so is one turned by less than that for each step between
/// it and a slice across a gap, where no slice alike to either lies between them and it lies as the turning of the
/// series beside the gap brings it, so that a series that turns a little from one slice to the next, as prospective
/// motion correction writes it, is one volume, also where slices of it are missing; a slice turned by more than that
/// from the slices beside it is not, nor is a localizer far beyond the series' end. Runs of slices, each alike from one
/// to the next, between which the orientation steps by no more than three times what is alike beyond what the turning
/// of the series brings, as where the patient moved, or moved and came back, are one volume too, with or without slices
/// missing between them, and the user is told where and by how much it steps, at each step greater than what is alike.
/// Slices without an orientation are placed along that of the others where those outnumber them; else nothing tells
/// that they lie in it, as where a lone localizer has one, and the slices are stacked along whichever of its normal and
/// that of slices without one their positions lie apart along the more. Where no orientation is that of most planes, as
/// in a localizer of three planes, they are all kept and stacked along the first one's normal, and the user is told;
/// where no size is that of most, they are all kept. The first slice is the first of those kept; they are kept in the
/// order they came.
SliceChoice ChooseSlices(std::vector<Slice> slices);
} // namespace Dicom
