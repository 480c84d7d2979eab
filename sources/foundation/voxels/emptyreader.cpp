/*
 * Makes blocks of zeros of the configured type on demand, and wraps such readers in providers that
 * share ownership of them.
 */
#include "foundation/voxels/emptyreader.h"

EmptyReader::EmptyReader(const glm::ivec3& size, ProjectIO::Channels channels, ProjectIO::DataType dataType,
                         int frameCount)
    : m_size(size), m_channels(channels), m_dataType(dataType), m_frameCount(frameCount)
{
}

Raster EmptyReader::ReadBlock(glm::ivec3, glm::ivec3 size, int)
{
    // Offset and frame do not matter, and the size is not clipped to the volume.
    return Raster::ConstructEmpty(GetRasterType(), size);
}

DataProvider OpenEmptyReader() { return DataProvider(std::make_shared<EmptyReader>()); }

DataProvider OpenEmptyReader(const glm::ivec3& size, ProjectIO::Channels channels, ProjectIO::DataType dataType,
                             int frameCount)
{
    return DataProvider(std::make_shared<EmptyReader>(size, channels, dataType, frameCount));
}
