#pragma once

#include "foundation/voxels/raster.h"

#include <string>

/// A picture as library entries and cards hold it: a PNG file in base64. The raster's bottom row comes first, as in a
/// frame read back from OpenGL. Empty if it cannot be encoded.
std::string PictureToText(const Raster& picture);
/// The reverse, bottom row first again; an invalid raster if the text holds no PNG file.
Raster PictureFromText(const std::string& text);
