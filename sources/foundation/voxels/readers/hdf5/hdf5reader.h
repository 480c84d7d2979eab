#pragma once

#include "foundation/swcmanager/swcp/swcgraph.h"
#include "foundation/voxels/ireader.h"

#include <memory>

/// HDF5 files in the Imaris layout (.ims): any box of any channel at any of the file's resolution levels, and its spots
/// and filaments. Reads are thread-safe, though the library runs one at a time.
class HDF5Reader : public IReader
{
public:
    HDF5Reader();
    ~HDF5Reader() override;

    /// A file that cannot be used fails an assertion and leaves the reader empty.
    void OpenFile(std::string path);

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    /// What lies outside the data, or in a frame beyond the last, is zero.
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame, int resolutionLevel) override;
    Raster ReadBlockOfChannel(glm::ivec3 offset, glm::ivec3 size, int frame, int channel, int resolutionLevel);

    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    ProjectIO::DataType GetDataType() const override;
    /// The included channels, or else the file's; at most four.
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override { return true; }
    int GetResolutionLayersCount() const override;
    glm::vec3 GetVoxelDimensions() override;
    std::string GetVoxelUnit() const override;
    /// "Channel 1: DAPI" for each included channel, or else for each of the file's, even beyond four.
    std::vector<std::string> GetChannelNames() override;
    void SetIncludedChannels(const std::vector<int>& channels) override;
    HDF5Reader* GetNativeHDF5Reader() override { return this; }

    /// How far up their range the histograms reach, from 0 to 1.
    virtual float GetDataRangeUsage() const;
    /// One list for each set of spots. Here and below, positions are physical and count from the volume's corner.
    virtual std::vector<std::vector<glm::vec3>> GetCounts();
    /// All sets of filaments, with vertex ids running on from one to the next.
    virtual SWCP::Graph GetSWCGraph();

#ifndef SWIG
    /// The channels beyond the first four, unless the channels to read were chosen.
    std::vector<std::string> GetNotices() const override;
    /// In voxels; zero for a level that the file does not have.
    glm::ivec3 GetLevelSize(int resolutionLevel) const;
#endif

private:
    struct File;

    std::vector<int> ListChannels() const;

    std::shared_ptr<const File> m_file;
};
