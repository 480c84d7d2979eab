#pragma once

#include "foundation/voxels/raster.h"

#include <vector>

// Image files in memory. All throw std::runtime_error with the library's reason, and never return a partial result.

/// The file's first row is row 0. Palettes and depths below 8 bits are expanded; no gamma is applied.
Raster DecodePNG(std::span<const uint8_t> file);
/// The file's first row is row 0. Damage that the library would only warn of is an error too.
Raster DecodeJPEG(std::span<const uint8_t> file);

/// The size and type that decoding the file would give, read from its header alone.
struct ImageHeader
{
    glm::ivec2 size{0};
    Raster::DataType type = Raster::R8;
};

ImageHeader ReadPNGHeader(std::span<const uint8_t> file);
ImageHeader ReadJPEGHeader(std::span<const uint8_t> file);

/// The first plane of a valid raster, last row first. Types that PNG cannot hold become 8-bit grey made of the first
/// bytes of each row.
std::vector<uint8_t> EncodePNG(const Raster& image);
/// The first plane of a valid RGB8 raster, last row first.
std::vector<uint8_t> EncodeJPEG(const Raster& image, int quality);
