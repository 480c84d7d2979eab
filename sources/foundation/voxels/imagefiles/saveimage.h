#pragma once

#include "foundation/voxels/raster.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <glm/vec2.hpp>

#include <vector>

// Rasters of one plane as images. PNG and JPEG put the raster's last row on top, as suits a frame read back from
// OpenGL; TIFF its first. A failure is logged and gives no bytes, and leaves any file at the path as it was; a raster
// of several planes is such a failure. An asynchronous write shares the raster's voxels with the worker pool, so they
// must not change until it is done.

/// For RGB8 only; `quality` runs from 0 to 100.
std::vector<uint8_t> Raster2JPEG(Raster r, uint8_t quality);
/// For 8-bit and 16-bit components.
std::vector<uint8_t> Raster2PNG(Raster r);

/// A filtered resize of R8, RGB8 and RGBA8; other types give zeros of the new size, and a volume an invalid raster.
Raster Resize(Raster r, glm::ivec2 size);

/// Always asynchronous.
void WriteJpegFile(Raster r, std::string path, ZR::Location::Type location, uint8_t quality);
void WritePngFile(Raster r, std::string path, ZR::Location::Type location, bool async = true);

/// Uncompressed, with each voxel taken as `samples` equal samples.
void WriteTiffFile(Raster r, int samples, std::string path, bool async = true);
/// The same with only the listed channels, in ascending order.
void WriteTiffFile(Raster r, int samples, std::vector<int> channels, std::string path, bool async = true);

#ifndef SWIG
/// The TIFF writers' synchronous core, over rows padded to four bytes. Both return 0, or 1 after logging a failure.
int WriteTiffScanlines(const uint8_t* pixels, int width, int height, int bytesPerPixel, int samples,
                       const fs::path& path, bool isFloat = false);
int WriteTiffChannelScanlines(const uint8_t* pixels, int width, int height, int bytesPerPixel, int samples,
                              uint8_t channelMask, const fs::path& path, bool isFloat = false);
#endif
