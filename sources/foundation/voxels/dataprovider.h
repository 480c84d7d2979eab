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
    DataProvider(IReaderPtr reader);
    DataProvider& operator=(const DataProvider& other) = default;

    /// Whether a reader is held, whatever came of opening it.
    bool Valid() const { return m_reader != nullptr; }
    IReaderPtr GetReader() const { return m_reader; }

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    virtual Raster ReadBlockAtResolution(glm::ivec3 offset, glm::ivec3 size, int frame, int resolutionLevel);
    virtual glm::vec3 GetVoxelDimensions() const;

    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    ProjectIO::DataType GetDataType() const override;
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override;
    std::string GetVoxelUnit() const override;
    size_t GetBytesPerVoxel() const override;
    size_t GetDataSizeForBlock(glm::ivec3 size) const override;
    int GetResolutionLayersCount() const override;
    float GetSampleMagnitude() const override;
    void SetSampleMagnitude(float magnitude) override;
    void SetStitchMode(bool stitch) override;
    std::vector<std::string> GetChannelNames() override;
    std::vector<int> GetIncludedChannels() const override;
    void SetIncludedChannels(const std::vector<int>& channels) override;
    int GetVolumeCount() const override;
    std::vector<IReader::VolumeInfo> GetVolumeInfo() const override;
    void SetSelectedVolume(int index) override;
    std::string GetWindowString() const override;
    std::string GetContrastString() const override;
    IReader::OpticalModel GetDefaultOpticalModel() const override;
    HDF5Reader* GetNativeHDF5Reader() override;
#ifndef SWIG
    bool HasSupportOfConcurrentReads() const override;
#endif

private:
    IReader& Source() const;

    IReaderPtr m_reader;
};
