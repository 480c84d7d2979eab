#pragma once

#include "foundation/voxels/raster.h"

class qzApplication;

/// Renders a cube for each eye, from where the camera stands, and unrolls the two into a square picture of about
/// that width, one above the other. Invalid if a face cannot be rendered. The camera ends as it began.
Raster RenderStereoPanorama(qzApplication& app, int width);
