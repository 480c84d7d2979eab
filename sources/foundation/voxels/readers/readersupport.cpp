/*
 * Turns bad input into exceptions and exceptions into log lines, and moves voxel bytes between
 * buffers. The checks throw through Require, so a caller that must not throw wraps its work in
 * LoggingFailure, which ends in LogReadFailure. The byte helpers settle sizes before they copy,
 * except CopySamples, which trusts its caller's strides and count.
 */
#include "foundation/voxels/readers/readersupport.h"

#include "foundation/voxels/ireader.h"
#include "platform/randomaccessfile.h"
#include "zrframework/zrbounds.h"
#include "zrframework/zrstrings.h"

#include <cmath>

namespace Readers
{
namespace
{
// Maps 0 to 1 linearly onto e^-4 to 1 and takes the logarithm, so that 0 gives about -4 instead of
// minus infinity. A fraction of 0.5 becomes about 0.509 and then -0.675.
float ToLogarithmicScale(float fraction)
{
    constexpr double floor = 0.01831563888873418; // e^-4
    const auto scaled = static_cast<float>(fraction * (1 - floor));
    return std::log(static_cast<float>(scaled + floor));
}
} // namespace

void LogReadFailure(const std::string& source, const std::string& reason)
{
    const std::string failure = "Cannot read " + source + ": " + reason;
    Print(LogError, "%s", failure.c_str());
    TellReadFailure(failure);
}

void RequireInside(glm::ivec3 offset, glm::ivec3 size, glm::ivec3 extent, int frame, int frameCount)
{
    Require(frame >= 0 && frame < frameCount, "There is no such frame");
    // The sum is taken in 64 bits, since an offset and a size near the int limit would overflow
    // before the comparison.
    for (int axis = 0; axis < 3; ++axis)
        Require(offset[axis] >= 0 && size[axis] > 0 && int64_t{offset[axis]} + size[axis] <= extent[axis],
                "The block lies outside the volume");
}

std::vector<uint8_t> ReadBytes(const Platform::RandomAccessFile& file, uint64_t position, uint64_t length)
{
    Require(ZR::RangeFits(position, length, file.GetSize()), "The file is cut short");
    std::vector<uint8_t> bytes(length);
    Require(file.ReadAt(position, bytes.data(), length), "The file is cut short");
    return bytes;
}

Raster::DataType RasterType(ProjectIO::DataType dataType, int channels)
{
    Require(channels >= ProjectIO::SingleChannel && channels <= ProjectIO::FourChannels,
            "Only one to four channels can be read at a time");
    return ProjectIO::DataTypeAndChannelToRasterType(dataType, static_cast<ProjectIO::Channels>(channels));
}

Raster RasterFromPackedRows(Raster::DataType type, glm::ivec3 size, std::span<const uint8_t> bytes)
{
    const size_t rowBytes = Raster::GetBytesPerVoxel(type) * size.x;
    Require(Raster::GetDataSize(type, size) != 0 && bytes.size() == rowBytes * size.y * size.z,
            "The amount of data does not match the size of the image");

    Raster raster = Raster::ConstructUninitialized(type, size);
    const uint8_t* row = bytes.data();
    // Rows go through GetScanLinePtr one by one, so the raster's own row spacing need not equal
    // rowBytes.
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y, row += rowBytes)
            std::memcpy(raster.GetScanLinePtr(y, z), row, rowBytes);
    return raster;
}

void CopySamples(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, size_t sampleBytes, size_t count)
{
    // The type argument fixes the memcpy size at compile time and asks no alignment of either
    // pointer. Unless both strides equal sampleBytes, sampleBytes must be 1, 2 or 4, because the
    // last branch copies four bytes for whatever is left.
    const auto copyAs = [&]<class Sample>(Sample) {
        for (size_t i = 0; i < count; ++i)
            std::memcpy(to + i * toStride, from + i * fromStride, sizeof(Sample));
    };
    if (fromStride == sampleBytes && toStride == sampleBytes)
        std::memcpy(to, from, count * sampleBytes);
    else if (sampleBytes == sizeof(uint8_t))
        copyAs(uint8_t{});
    else if (sampleBytes == sizeof(uint16_t))
        copyAs(uint16_t{});
    else
        copyAs(uint32_t{});
}

std::string FormatWindow(float low, float high)
{
    return ZR::Format("%f %f", ToLogarithmicScale(low), ToLogarithmicScale(high));
}
} // namespace Readers
