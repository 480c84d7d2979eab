#pragma once

#include "foundation/voxels/ireader.h"

/// Leica LIF files: the first four channels of the first image, and of a tile scan the first tile. The voxel size is
/// in the file's unit, usually metres. Reads are thread-safe.
class LIFReader : public IReader
{
public:
    LIFReader();
    ~LIFReader() override;

    void OpenFile(const std::string& path);

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    glm::vec3 GetVoxelDimensions() override;
    ProjectIO::DataType GetDataType() const override;
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override { return false; }
#ifndef SWIG
    bool HasSupportOfConcurrentReads() const override { return true; }
    /// The channels beyond the first four, and a file that is not marked as LIF.
    std::vector<std::string> GetNotices() const override;
#endif

private:
    struct File;

    std::shared_ptr<const File> m_file;
};
