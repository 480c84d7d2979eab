#pragma once

#include "foundation/voxels/raster.h"
#include "zrframework/zrtexture/zrtexture.h"

// A palette is an image whose middle column runs from the highest intensity, in its first row, to the lowest.

/// Whether the raster is one image of RGB or RGBA in 8 or 16 bits.
bool IsPaletteImage(const Raster& image);

ZR::TexturePtr CreatePaletteTexture(const Raster& image);

/// As RGBA8.
Raster ReadPaletteTexture(const ZR::Texture& texture);

/// Binds it where the volume programs look for it, and leaves texture unit 0 active.
void BindPaletteTexture(ZR::Texture& texture);
