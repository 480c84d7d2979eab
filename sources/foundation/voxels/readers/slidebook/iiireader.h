#pragma once

#include "foundation/voxels/ireader.h"

#include <functional>

class ISlideBookFile;

/// 3i SlideBook files, one capture at a time; of a capture with several positions, the last. Copies share the file,
/// which closes with the last of them.
class IIIReader : public IReader
{
public:
    IIIReader();
#ifndef SWIG
    using Opener = std::function<std::unique_ptr<ISlideBookFile>(const std::string& path)>;
    explicit IIIReader(Opener opener) : m_opener(std::move(opener)) {}
#endif

    void OpenFile(const std::string& path);

    /// Whole planes, whatever range of x and y is asked for. Throws std::runtime_error if the library fails to read
    /// one.
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    glm::vec3 GetVoxelDimensions() override;
    ProjectIO::DataType GetDataType() const override { return ProjectIO::UINT16; }
    /// May be more than the four that can be read.
    ProjectIO::Channels GetChannelsCount() const override;
    std::vector<std::string> GetChannelNames() override;
    bool HasSupportOfArbitraryReads() const override { return false; }

    int GetVolumeCount() const override;
    std::vector<VolumeInfo> GetVolumeInfo() const override;
    void SetSelectedVolume(int index) override;

    /// Both are empty until a capture has been selected.
    std::string GetWindowString() const override { return m_windowString; }
    std::string GetContrastString() const override { return m_contrastString; }
    OpticalModel GetDefaultOpticalModel() const override { return MIP; }

private:
    bool HasCapture() const { return m_selectedVolume >= 0 && m_selectedVolume < GetVolumeCount(); }
    glm::ivec3 GetCaptureSize(int capture) const;

    Opener m_opener;
    std::string m_path;
    std::shared_ptr<ISlideBookFile> m_readFile;
    int m_selectedVolume = 0;
    std::string m_windowString;
    std::string m_contrastString;
};
