#pragma once

#include "foundation/voxels/ireader.h"

#include <mutex>

class OlympusArea;
class OlympusLibrary;

/// Olympus files (.vsi, .oir): the first area, at full resolution and, if it has several wavelengths, the last.
/// Readers are made and destroyed on one thread; reads are thread-safe, one at a time.
class OlympusReader : public IReader
{
public:
    OlympusReader();
#ifndef SWIG
    explicit OlympusReader(std::shared_ptr<OlympusLibrary> library);
#endif
    ~OlympusReader() override;

    void OpenFile(const std::string& path);

    /// The included channels, or else all, in the file's order. What lies beyond the image is zero.
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    ProjectIO::DataType GetDataType() const override;
    /// May be more than the four that can be read.
    ProjectIO::Channels GetChannelsCount() const override;
    std::vector<std::string> GetChannelNames() override;
    void SetIncludedChannels(const std::vector<int>& channels) override;
    bool HasSupportOfArbitraryReads() const override { return true; }

private:
    std::vector<int> ListChannelsToRead() const;
    void ReadChannel(int channel, glm::ivec3 offset, int frame, Raster& block, size_t component) const;

    std::shared_ptr<OlympusLibrary> m_library;
    std::shared_ptr<void> m_session;
    std::string m_path;
    std::unique_ptr<OlympusArea> m_area;
    std::mutex m_mutex;
};
