#pragma once

#include <glm/vec2.hpp>

#include <span>

// These take one channel's histogram, as shares of the voxels, and leave bin 0 out: it is the background.

/// The lowest and the highest bin of a window that leaves the given shares of the voxels below and above it.
glm::ivec2 FindAutoWindow(std::span<const double> histogram, const glm::vec2& saturated);

/// The bin that best parts the voxels into two groups, by generalised histogram thresholding (Barron, 2020).
int FindAutoThreshold(std::span<const double> histogram);
