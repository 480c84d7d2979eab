#pragma once

#include "foundation/voxels/ireader.h"

/// A box out of an experiment in the BossDB web archive, at the address and with the token of the settings
/// "bossDBApiUrl" and "bossDBToken". Every call that asks the service waits for it, so none is for an HTTP callback.
/// Reads are thread-safe.
class BossDBReader : public IReader
{
public:
    BossDBReader();

    // These four need no open experiment. If the service does not answer, that is logged and the result is empty or 0.
    std::vector<std::string> GetCollections();
    std::vector<std::string> GetCollectionExperiments(std::string collection);
    std::vector<std::string> GetCollectionExperimentsChannels(std::string collection, std::string experiment);
    int GetChannelBitDepth(const std::string& collection, const std::string& experiment, const std::string& channel);

    /// The box at `offset` of `channel` becomes the volume, until other channels are included.
    void OpenExperiment(const std::string& collection, const std::string& experiment, const std::string& channel,
                        glm::ivec3 offset, glm::ivec3 size);

    /// What the service finds too large is fetched in octants. While it is out of reach, a few more attempts are made.
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override { return m_size; }
    int GetFrameCount() const override { return 1; }
    glm::vec3 GetVoxelDimensions() override { return m_voxelSize; }
    std::string GetVoxelUnit() const override { return m_voxelUnit; }
    /// That of the first channel that is read.
    ProjectIO::DataType GetDataType() const override;
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override { return true; }
    /// All but those of 64 bits.
    std::vector<std::string> GetChannelNames() override;
    void SetIncludedChannels(const std::vector<int>& channels) override;

    /// Of the experiment's whole coordinate frame.
    virtual glm::ivec3 GetTotalSize() const { return m_totalSize; }

#ifndef SWIG
    bool HasSupportOfConcurrentReads() const override { return true; }
#endif

private:
    struct Channel
    {
        std::string name;
        ProjectIO::DataType dataType;
        int resolution;
    };

    void ReadCoordinateFrame(const std::string& name);
    void ReadChannels();
    const Channel* FindChannel(int index) const;
    std::vector<int> ListChannelsToRead() const;
    Raster FetchCutout(const Channel& channel, glm::ivec3 position, glm::ivec3 size, int frame) const;
    Raster FetchOctants(const Channel& channel, glm::ivec3 position, glm::ivec3 size, int frame) const;

    std::string m_collection;
    std::string m_experiment;
    std::string m_channel;
    std::vector<Channel> m_channels;
    bool m_isOpen = false;
    std::string m_voxelUnit;
    glm::vec3 m_voxelSize{1};
    glm::ivec3 m_totalSize{0};
    glm::ivec3 m_offset{0};
    glm::ivec3 m_size{0};
};
