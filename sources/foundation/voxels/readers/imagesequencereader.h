#pragma once

#include "foundation/voxels/ireader.h"

/// A volume stored as one image file per plane, read in whole planes. Reads are thread-safe.
class ImageSequenceReader : public IReader
{
#ifndef SWIG
public:
    bool HasSupportOfConcurrentReads() const override { return true; }
#endif

protected:
    /// Decodes one file, first row first, or throws.
    using Decoder = Raster (*)(std::span<const uint8_t> file);

    ImageSequenceReader(Decoder decode, const char* partialReadMessage)
        : m_decode(decode), m_partialReadMessage(partialReadMessage)
    {
    }

    /// Takes the description from the first file. Without one that decodes, the size is zero.
    void Open(const std::vector<std::string>& paths);
    /// The plane's index wraps around the list.
    Raster ReadPlane(glm::ivec3 offset, glm::ivec3 size) const;

    glm::ivec3 m_size{0};
    ProjectIO::DataType m_dataType = ProjectIO::UINT8;
    ProjectIO::Channels m_channels = ProjectIO::SingleChannel;

private:
    /// Logs why if the result is not valid.
    Raster Load(const std::string& path) const;

    Decoder m_decode;
    const char* m_partialReadMessage;
    std::vector<std::string> m_paths;
};
