#pragma once

#include "foundation/voxels/ireader.h"

#include <stdexcept>

/// Strip-organised TIFF and BigTIFF stacks and series, read in whole planes. Reads are thread-safe.
///
/// The hyperstacks that ImageJ and OME-TIFF describe keep their channels as channels and their time points as frames,
/// with the voxel size and unit of the description. A description whose planes cannot be found is refused; one that
/// cannot be followed, such as one that leaves pages out or whose planes lie in other files too, makes the file the
/// plain stack of its pages, with a notice. Pages that a description leaves out all the same, those of a file's images
/// beyond its first or of another size or type than its planes, are said in a notice. Every page of a plain stack is a
/// plane, so one of another size or type than the first, like such a plane of a description, is refused when it is
/// read, naming the file. A reduced-resolution page, such as a preview or a thumbnail, is no plane in any of these: it
/// is neither counted nor read.
///
/// One-bit samples become 0 or 255, signed samples are offset by half their range, min-is-white is inverted and
/// palette indices read as grey.
class TIFFReader : public IReader
{
public:
#ifndef SWIG
    class TIFFException : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
#endif

    TIFFReader();
    ~TIFFReader() override;

    /// One file whose pages are the planes. Throws as OpenFiles does.
    void OpenFile(const std::string& path);
    /// Each file is one frame if `filesAreFrames`, if the first has several pages or if there is only one; otherwise
    /// each is one plane. Throws TIFFException, and stays as it was, if the first file cannot be opened or has a
    /// sample layout that is not supported. A tiled file is reported and gives size zero.
    void OpenFiles(const std::vector<std::string>& paths, bool filesAreFrames);

    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override;
    ProjectIO::DataType GetDataType() const override;
    /// The included channels, or else the file's; at most four.
    ProjectIO::Channels GetChannelsCount() const override;
    bool HasSupportOfArbitraryReads() const override { return false; }
    glm::vec3 GetVoxelDimensions() override;
    std::string GetVoxelUnit() const override;
    /// One name for each included channel, or else for each of the file's, even beyond four.
    std::vector<std::string> GetChannelNames() override;
    void SetIncludedChannels(const std::vector<int>& channels) override;
#ifndef SWIG
    bool HasSupportOfConcurrentReads() const override { return true; }
    /// Files taken in as time points, channels beyond four, signed voxels, images of a file beyond its first, a
    /// description that is not followed and one whose unit differs from that of the resolution tags.
    std::vector<std::string> GetNotices() const override;
#endif

private:
    class Series;

    int CountChannels() const;

    std::shared_ptr<Series> m_series;
};
