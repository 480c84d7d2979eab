#pragma once

#include "foundation/voxels/ireader.h"

/// Zeiss CZI files that are not compressed, mosaics included. The file's first row is the volume's last, a colour
/// channel counts as three (red, green, blue), and the voxel size is in micrometres. A tiled file spans the box of all
/// its tiles, and where they overlap, the one listed later wins. Reads are thread-safe.
class CZIReader : public IReader
{
public:
    CZIReader();
    ~CZIReader() override;

    /// Includes the first four channels, or the first colour channel's three.
    bool OpenFile(const std::string& path);
    bool IsTiled();

    /// What no sub-block covers is zero.
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    glm::vec3 GetVoxelDimensions() override;
    ProjectIO::DataType GetDataType() const override;
    ProjectIO::Channels GetChannelsCount() const override;
    /// All of the file's, included or not.
    std::vector<std::string> GetChannelNames() override;
    bool HasSupportOfArbitraryReads() const override { return false; }
#ifndef SWIG
    bool HasSupportOfConcurrentReads() const override { return true; }
    /// The channels that the first four, or the first colour channel, leave out, unless others were chosen.
    std::vector<std::string> GetNotices() const override;
#endif

private:
    struct File;

    std::shared_ptr<const File> m_file;
    std::vector<int> m_openedChannels; ///< Those included when the file was opened.
};
