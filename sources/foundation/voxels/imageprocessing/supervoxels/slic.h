#pragma once

#include "foundation/voxels/raster.h"

#include <glm/vec3.hpp>

/// Supervoxels by simple linear iterative clustering: seeds on a regular grid over the mask, grown by k-means over
/// intensity and position.
///
/// `data` is a raster of any type with one to four channels; `mask` an 8-bit single-channel raster of the same size
/// whose non-zero voxels are segmented. `voxelSize` is the spacing of the voxels on each axis, in any unit.
/// `compactness` weighs position against intensity, which is scaled to 0-1 over the masked voxels: a larger value
/// makes rounder supervoxels. `segmentCount` is the number of supervoxels to aim for.
///
/// Returns a 16-bit single-channel raster of the data's size: 0 outside the mask and labels 1 to n inside it, each
/// label one face-connected region. Arguments that cannot be segmented (invalid or mismatched rasters, a mask that
/// selects nothing, a spacing, compactness or count that is not positive) give an empty raster. Any thread; the
/// rasters are only read.
Raster SegmentSupervoxels(const Raster& data, const Raster& mask, glm::vec3 voxelSize, float compactness,
                          int segmentCount);
