#pragma once

#include "foundation/voxels/raster.h"

#include <memory>
#include <string>
#include <vector>

class HDF5Reader;

/// A source of volume data: a file, a series, a service, a project or a filter over another source.
///
/// A source that could not be opened has size zero, and a block that cannot be read comes back as an invalid raster;
/// either way the reason is logged. A reader serves one thread at a time unless it says otherwise.
class IReader
{
public:
    /// The rendering model that a source suggests for itself.
    enum OpticalModel : int32_t
    {
        DEFAULT,
        ABSORPTION,
        MIP
    };

    /// One of several volumes in a file, in the file's own words.
    struct VolumeInfo
    {
        std::string name;
        std::string comments;
        std::string date;
        std::string channelCount;
        std::string dimensions;
    };

    virtual ~IReader() = default;

    /// The box of `size` voxels whose first voxel is at `offset`, at full resolution.
    virtual Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) = 0;
    /// Level 0 is full resolution. Sources with one level ignore it.
    virtual Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame, int resolutionLevel);

    virtual glm::ivec3 GetSize() const = 0;
    virtual int GetFrameCount() const = 0;
    virtual ProjectIO::DataType GetDataType() const = 0;
    virtual ProjectIO::Channels GetChannelsCount() const = 0;
    /// False when only whole planes can be read.
    virtual bool HasSupportOfArbitraryReads() const = 0;

    /// The size of one voxel in GetVoxelUnit.
    virtual glm::vec3 GetVoxelDimensions();
    virtual glm::vec3 GetVoxelDimensions(std::string unit);
    virtual std::string GetVoxelUnit() const { return {}; }

    virtual size_t GetBytesPerVoxel() const;
    /// At least the bytes of a raster of that size.
    virtual size_t GetDataSizeForBlock(glm::ivec3 size) const;
    virtual int GetResolutionLayersCount() const { return 1; }

    virtual float GetSampleMagnitude() const;
    virtual void SetSampleMagnitude(float magnitude);
    virtual void SetStitchMode(bool stitch);

    virtual std::vector<std::string> GetChannelNames();
    /// Which of the source's channels become the raster's, for the readers that offer the choice.
    virtual std::vector<int> GetIncludedChannels() const { return m_includedChannels; }
    virtual void SetIncludedChannels(const std::vector<int>& channels) { m_includedChannels = channels; }

    virtual int GetVolumeCount() const { return 1; }
    virtual std::vector<VolumeInfo> GetVolumeInfo() const { return {}; }
    virtual void SetSelectedVolume(int /*index*/) {}

    virtual std::string GetWindowString() const { return {}; }
    virtual std::string GetContrastString() const { return {}; }
    virtual OpticalModel GetDefaultOpticalModel() const { return DEFAULT; }

    /// The reader itself if it is an HDF5 reader, else null.
    virtual HDF5Reader* GetNativeHDF5Reader() { return nullptr; }

#ifndef SWIG
    /// Whether several threads may call ReadBlock at once, in any order, and gain by it.
    virtual bool HasSupportOfConcurrentReads() const { return false; }
    /// What the user should be told of how the source is read: what of it is left out, and what is stored otherwise
    /// than the file has it. A conversion passes these on.
    virtual std::vector<std::string> GetNotices() const { return {}; }
    /// Why opening refused the source, for the message of whoever then finds it empty; empty where it was not refused
    /// or the reader does not tell.
    virtual std::string GetRefusal() const { return {}; }

    /// The type of the rasters that ReadBlock returns.
    Raster::DataType GetRasterType() const;
#endif

protected:
    IReader() = default;
    /// A new reader starts without a choice of channels, even as a copy.
    IReader(const IReader&) {}
    IReader& operator=(const IReader&) = default;

    /// "Channel 1", "Channel 2" and so on.
    static std::vector<std::string> NumberedChannelNames(int count);
#ifndef SWIG
    /// The notice that a source of `count` channels is read as its first `kept`.
    static std::string DescribeDroppedChannels(const std::string& source, int count, int kept);
    /// The notice that a source of `count` colour channels is read as the red, green and blue of its first.
    static std::string DescribeDroppedColourChannels(const std::string& source, int count);
#endif

    /// Whether the box is one whole plane, at any z.
    bool IsWholePlane(glm::ivec3 offset, glm::ivec3 size) const;

    std::vector<int> m_includedChannels;
};

using IReaderPtr = std::shared_ptr<IReader>;

#ifndef SWIG
/// Why the latest read on this thread gave no voxels, in the words of the reader's log line, for whoever asked for
/// them: a reader tells it as it logs it, and the one that asked takes it, which clears it.
void TellReadFailure(std::string failure);
std::string TakeReadFailure();
#endif
