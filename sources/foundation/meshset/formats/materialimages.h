#pragma once

#include "foundation/voxels/raster.h"

#include <string>
#include <string_view>
#include <vector>

namespace MeshFiles
{
/// Decodes a PNG or JPEG file, told apart by the extension of `name`. Anything else, and a damaged file, is logged and
/// gives an invalid raster.
Raster DecodeMaterialImage(const std::string& name, std::string_view bytes);

/// Stacks the images as the slices of one raster, each resampled to the largest size and converted to the type of the
/// first. An invalid image leaves its slice black; if all are, so is the result invalid. A lone image stays as it is.
Raster CombineMaterialImages(std::vector<Raster> images);
} // namespace MeshFiles
