#pragma once

#include "foundation/voxels/raster.h"

#include <glm/vec4.hpp>

#include <utility>

/// For each channel, a window that shows the specimen well: from just above the background to where all but the
/// brightest few voxels lie. In the values that shaders see, 0 to 1; the whole range for an empty or absent channel.
std::pair<glm::vec4, glm::vec4> EstimateDataRange(const Raster& sample);
