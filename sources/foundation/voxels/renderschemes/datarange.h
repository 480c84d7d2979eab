#pragma once

#include "foundation/voxels/raster.h"

#include <glm/vec4.hpp>

/// How a specimen uses the values that shaders see, 0 to 1.
struct DataRange
{
    /// For each channel, from just above the background to where all but the brightest few voxels lie. The whole range
    /// for an empty or absent channel.
    glm::vec4 low{0};
    glm::vec4 high{1};

    /// How much of the volume it fills: the mean square of its values within that window, summed over the channels.
    float fullness = 0;
};

DataRange EstimateDataRange(const Raster& sample);
