#pragma once

#include "foundation/voxels/readers/imagesequencereader.h"

/// A stack of JPEG files. A damaged or truncated file is refused, not patched with grey.
class JPEGReader : public ImageSequenceReader
{
public:
    JPEGReader();

    void OpenFiles(const std::vector<std::string>& paths) { Open(paths); }

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int /*frame*/) override { return ReadPlane(offset, size); }
    glm::ivec3 GetSize() const override { return m_size; }
    int GetFrameCount() const override { return 1; }
    ProjectIO::DataType GetDataType() const override { return m_dataType; }
    ProjectIO::Channels GetChannelsCount() const override { return m_channels; }
    bool HasSupportOfArbitraryReads() const override { return false; }
};
