#pragma once

#include "foundation/voxels/raster.h"
#include "zrframework/zrlog.h"

#include <stdexcept>
#include <vector>

namespace Platform
{
class RandomAccessFile;
}

/// What the readers share. Inside a reader, bad input is an exception; at its public face it becomes a log line.
namespace Readers
{
inline void Require(bool condition, const char* reason)
{
    if (!condition)
        throw std::runtime_error(reason);
}

/// Logs "Cannot read SOURCE: REASON", and tells it to whoever asked for the voxels (TellReadFailure).
void LogReadFailure(const std::string& source, const std::string& reason);

/// What `action` returns. If it throws, the reason is logged with the source's name and the result is a default value.
template <class Action>
auto LoggingFailure(const std::string& source, Action action) -> decltype(action())
{
    try
    {
        return action();
    }
    catch (const std::exception& error)
    {
        LogReadFailure(source, error.what());
        return decltype(action())();
    }
}

/// Throws unless the box is not empty and lies inside a volume of that extent, and the frame exists.
void RequireInside(glm::ivec3 offset, glm::ivec3 size, glm::ivec3 extent, int frame, int frameCount);

/// Throws, before allocating, if the file ends first.
std::vector<uint8_t> ReadBytes(const Platform::RandomAccessFile& file, uint64_t position, uint64_t length);

Raster::DataType RasterType(ProjectIO::DataType dataType, int channels = 1);

/// A raster of the bytes of rows that have no padding. Throws unless they are exactly as many as it holds.
Raster RasterFromPackedRows(Raster::DataType type, glm::ivec3 size, std::span<const uint8_t> bytes);

/// Copies `count` samples from one channel of interleaved data to another; the strides are in bytes.
void CopySamples(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, size_t sampleBytes,
                 size_t count);

/// A display window as projects store it: two logarithms that take the fractions 0 to 1 of the range to -4 to 0.
std::string FormatWindow(float low, float high);
} // namespace Readers
