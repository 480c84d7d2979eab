#pragma once

#include "foundation/voxels/readers/imagesequencereader.h"

/// A stack of PNG files. Palettes and depths below 8 bits are expanded; no gamma is applied.
class PNGReader : public ImageSequenceReader
{
public:
    PNGReader();

    void OpenFiles(const std::vector<std::string>& paths) { Open(paths); }

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int /*frame*/) override { return ReadPlane(offset, size); }
    glm::ivec3 GetSize() const override { return m_size; }
    int GetFrameCount() const override { return 1; }
    ProjectIO::DataType GetDataType() const override { return m_dataType; }
    ProjectIO::Channels GetChannelsCount() const override { return m_channels; }
    bool HasSupportOfArbitraryReads() const override { return false; }
};
