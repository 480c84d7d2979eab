/*
 * Describes a volume by four values fixed at construction and holds no voxels. The getters report
 * those values, and none of the methods here changes them, which is what lets reads run
 * concurrently.
 */
#pragma once

#include "foundation/voxels/dataprovider.h"

/// A volume of zeros. Every block, inside its extent or not, is a fresh raster. Thread-safe.
class EmptyReader : public IReader
{
public:
    // Gives the member defaults: no extent, one frame, one 8-bit channel.
    EmptyReader() = default;
    EmptyReader(const glm::ivec3& size, ProjectIO::Channels channels, ProjectIO::DataType dataType, int frameCount);

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override { return m_size; }
    int GetFrameCount() const override { return m_frameCount; }
    ProjectIO::DataType GetDataType() const override { return m_dataType; }
    ProjectIO::Channels GetChannelsCount() const override { return m_channels; }
    bool HasSupportOfArbitraryReads() const override { return true; }
#ifndef SWIG
    bool HasSupportOfConcurrentReads() const override { return true; }
#endif

private:
    // Only reported; a block may be larger than this.
    glm::ivec3 m_size{0};
    ProjectIO::Channels m_channels = ProjectIO::SingleChannel;
    ProjectIO::DataType m_dataType = ProjectIO::UINT8;
    int m_frameCount = 1;
};

DataProvider OpenEmptyReader();
DataProvider OpenEmptyReader(const glm::ivec3& size, ProjectIO::Channels channels, ProjectIO::DataType dataType,
                             int frameCount = 1);
