#pragma once

#include "foundation/voxels/ireader.h"

/// The value through which a source is passed around. Copies share one reader and see its state.
///
/// A provider without a reader is not valid and answers as a source that could not be opened.
/// The voxel size and the resolution level reach the reader only through this class's own GetVoxelDimensions and
/// ReadBlockAtResolution, not through an IReader reference.
class DataProvider : public IReader
{
public:
    DataProvider() = default;
    DataProvider(const DataProvider& other) = default;
    DataProvider(IReaderPtr reader) : m_reader(std::move(reader)) {}
#ifndef SWIG
    /// `origin` names what the reader was given, for messages.
    DataProvider(IReaderPtr reader, std::string origin) : m_reader(std::move(reader)), m_origin(std::move(origin)) {}
#endif
    DataProvider& operator=(const DataProvider& other) = default;

    /// Whether a reader is held, whatever came of opening it.
    bool Valid() const { return m_reader != nullptr; }
    IReaderPtr GetReader() const { return m_reader; }
#ifndef SWIG
    /// The file, or the first of the files, that the reader was given; empty when it was given none.
    const std::string& GetOrigin() const { return m_origin; }
    /// A copy that tells `notices` before the reader's own: what was decided of the source before it was opened.
    DataProvider WithNotices(std::vector<std::string> notices) const;
#endif

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override
    {
        return Source().ReadBlock(offset, size, frame);
    }
    virtual Raster ReadBlockAtResolution(glm::ivec3 offset, glm::ivec3 size, int frame, int resolutionLevel);
    virtual glm::vec3 GetVoxelDimensions() const;

    glm::ivec3 GetSize() const override { return Source().GetSize(); }
    int GetFrameCount() const override { return Source().GetFrameCount(); }
    ProjectIO::DataType GetDataType() const override { return Source().GetDataType(); }
    ProjectIO::Channels GetChannelsCount() const override { return Source().GetChannelsCount(); }
    bool HasSupportOfArbitraryReads() const override { return Source().HasSupportOfArbitraryReads(); }
    std::string GetVoxelUnit() const override { return Source().GetVoxelUnit(); }
    size_t GetBytesPerVoxel() const override { return Source().GetBytesPerVoxel(); }
    size_t GetDataSizeForBlock(glm::ivec3 size) const override { return Source().GetDataSizeForBlock(size); }
    int GetResolutionLayersCount() const override { return Source().GetResolutionLayersCount(); }
    float GetSampleMagnitude() const override { return Source().GetSampleMagnitude(); }
    void SetSampleMagnitude(float magnitude) override { Source().SetSampleMagnitude(magnitude); }
    void SetStitchMode(bool stitch) override { Source().SetStitchMode(stitch); }
    std::vector<std::string> GetChannelNames() override { return Source().GetChannelNames(); }
    std::vector<int> GetIncludedChannels() const override { return Source().GetIncludedChannels(); }
    void SetIncludedChannels(const std::vector<int>& channels) override { Source().SetIncludedChannels(channels); }
    int GetVolumeCount() const override { return Source().GetVolumeCount(); }
    std::vector<IReader::VolumeInfo> GetVolumeInfo() const override { return Source().GetVolumeInfo(); }
    void SetSelectedVolume(int index) override { Source().SetSelectedVolume(index); }
    std::string GetWindowString() const override { return Source().GetWindowString(); }
    std::string GetContrastString() const override { return Source().GetContrastString(); }
    IReader::OpticalModel GetDefaultOpticalModel() const override { return Source().GetDefaultOpticalModel(); }
    HDF5Reader* GetNativeHDF5Reader() override { return Source().GetNativeHDF5Reader(); }
#ifndef SWIG
    bool HasSupportOfConcurrentReads() const override { return Source().HasSupportOfConcurrentReads(); }
    std::vector<std::string> GetNotices() const override;
    std::string GetRefusal() const override { return Source().GetRefusal(); }
#endif

private:
    IReader& Source() const;

    IReaderPtr m_reader;
    std::string m_origin;
    std::vector<std::string> m_notices;
};
