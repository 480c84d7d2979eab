#pragma once

#include "foundation/voxels/raster.h"

#include <glm/mat4x4.hpp>

class ConversionRun;

namespace ProjectIO
{
class Project;
}

/// Draws the components of `fragment` that are not zero into a frame of a project, which may be a new one, and rebuilds
/// the ancestors of the leaves it touches. The matrix maps the fragment's voxels to the project's. Holds one block per
/// level, commits nothing, and throws on failure.
void PaintFragment(ProjectIO::Project project, const Raster& fragment, const glm::mat4& transformation, int frame,
                   ConversionRun& run);
