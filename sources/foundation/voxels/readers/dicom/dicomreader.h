#pragma once

#include "foundation/voxels/ireader.h"
#include "foundation/voxels/readers/dicom/commonscale.h"
#include "foundation/voxels/readers/dicom/dicomfileinfo.h"
#include "foundation/voxels/readers/dicom/dicomparser.h"

#include <map>
#include <mutex>
#include <optional>

namespace Dicom
{
class Image;
}

/// A DICOM series: files of one plane or of many frames, one after the other. Signed values are lifted alike until the
/// least of the series is zero, and 12 bits are stretched over 16. Where the slices or frames differ in their Rescale
/// Slope or Intercept, Bits Stored or sign, every plane is brought onto one scale of the series (Dicom::ChooseScale),
/// and the user is told what a voxel stands for. Reads are thread-safe, one at a time.
class DICOMReader : public IReader
{
public:
    struct Description
    {
        ProjectIO::DataType m_dataType = ProjectIO::UINT8;
        ProjectIO::Channels m_channels = ProjectIO::SingleChannel;
        int m_width = 0;
        int m_height = 0;
        int m_depth = 0;
        int m_bitDepth = 0;
        uint16_t m_colorchannels = 0;
        /// Null, or rows without padding that the receiver frees with delete[].
        uint8_t* m_pData = nullptr;
        /// In the units of the pixels.
        uint16_t m_windowWidth = 0;
        uint16_t m_windowCenter = 0;
    };

    DICOMReader();
    ~DICOMReader() override;

    /// Orders the files by position along the slice normal, those that share a position by instance number; where a
    /// file has no position, all by instance number. Each file gives all its frames, in their own order. Those that
    /// are not DICOM images are logged and left out, and those in a transfer syntax that is not read are left out and
    /// named in a notice; one that is DICOM but damaged or cut short is named and refuses them all, and so do files of
    /// more than one series, which leave the reader empty. A file of another orientation, plane size or sample than
    /// most of the files, such as a localizer, is left out and named in a notice.
    void OpenFiles(const std::vector<std::string>& paths);
    /// Stores the elements that the file has in `info`, and its spacing as this reader's too. False if it is no image,
    /// or in a transfer syntax that is neither of plain pixels nor of JPEG.
    bool GetDICOMFileInfo(const std::string& path, DICOMFileInfo& info);

#ifndef SWIG
    enum class HeaderKind
    {
        Image,
        /// An image whose pixels are in a transfer syntax that is not read. Its header is read as far as the syntax
        /// lets it be.
        NotDecoded,
        /// Not DICOM at all, DICOM without an image, or not to be opened.
        NotAnImage,
        /// DICOM that is damaged or cut short, empty files included.
        Damaged
    };

    struct Header
    {
        HeaderKind kind = HeaderKind::Image;
        /// Why it is not an image.
        std::string reason;
        /// Of one that is NotDecoded, the transfer syntax as the user is told of it.
        std::string syntax;
        Dicom::Uids uids;
        Dicom::Placement placement;
        /// Of the file, and of each frame of an enhanced file that gives its own.
        Dicom::Rescale rescale;
        std::vector<Dicom::Rescale> frameRescales;
        /// Each value of a rescale of the file that is not taken as given, why, and what is taken (ListNoMaps).
        std::vector<ToldValue> toldRescales;
        /// Each text of the file's geometry that is not taken as it is written (Dicom::Layout::geometryGoneOn), and
        /// what is taken of it.
        std::vector<Dicom::GeometryGoneOn> toldGeometry;
        /// Whether the file gives any of the voxel's sizes, which DICOM gives in millimetres.
        bool hasSpacing = false;
    };

    /// As GetDICOMFileInfo, but telling why a file is no image, and logging nothing. Of a damaged file, `info` and the
    /// UIDs hold the elements that come before the damage.
    Header ReadHeader(const std::string& path, DICOMFileInfo& info);
#endif

    /// Whole planes only.
    Raster ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame) override;
    glm::ivec3 GetSize() const override;
    int GetFrameCount() const override { return 1; }
    glm::vec3 GetVoxelDimensions() override;
    ProjectIO::DataType GetDataType() const override { return m_description.m_dataType; }
    ProjectIO::Channels GetChannelsCount() const override { return m_description.m_channels; }
    bool HasSupportOfArbitraryReads() const override { return false; }
    std::string GetWindowString() const override;
    OpticalModel GetDefaultOpticalModel() const override { return ABSORPTION; }
#ifndef SWIG
    /// "mm" where the files give the voxel's size.
    std::string GetVoxelUnit() const override;
    std::vector<std::string> GetNotices() const override;
    std::string GetRefusal() const override { return m_refusal; }
#endif

    /// The JPEG decoders, for the whole process. Every reader registers them when it is made; a second registration
    /// does nothing.
    static void RegisterDecoderCodecs();
    static void CleanupDecoderCodecs();

private:
    /// What a file gives that is not taken as given, as its Header tells it.
    struct NotTaken
    {
        std::vector<ToldValue> rescales;
        std::vector<Dicom::GeometryGoneOn> geometry;
    };

    void Refuse(const std::string& path, const std::string& reason);
    /// Of the stacked files among the keys, what they give that is not taken as given, in their order: rescales, and
    /// texts of their geometry that go on past their numbers, of those that space frames only the one by which the
    /// frames of a file of several frames are spaced, `framesBy`.
    void DescribeNotTakenAsGiven(const std::map<std::string, NotTaken>& told,
                                 std::optional<Dicom::FrameSource> framesBy);
    /// Of `forms`, those of the files in their order.
    void DescribeFirstFile(const std::vector<Dicom::StoredForm>& forms);
    /// Of a series of one file of several frames, by what it states of them (Dicom::SpaceFrames): the element by which
    /// they are spaced. None of any other series, or where the file states no spacing.
    std::optional<Dicom::FrameSource> SpaceFramesOfOneFile();
    std::string DescribeShift() const;
    /// Where `differences` name how the files' planes are stored apart: brings them onto one scale, and the window
    /// of the first file with them.
    void PlaceOnOneScale(const Dicom::Window& first, bool isTwelveBit, const std::vector<std::string>& differences);
    std::string DescribeScale(const std::vector<std::string>& differences) const;
    int FindSeriesShift() const;
    void CountPlanes(const std::vector<int32_t>& frames);
    size_t FindFileOfPlane(int plane) const;
    Dicom::Image& OpenImage(const std::string& path);

    Description m_description;
    glm::vec3 m_voxelSize{1};
    float m_sliceSpacing = 0;
    std::vector<std::string> m_files;
    /// The plane at which the frames of each of m_files begin, and after them the number of planes.
    std::vector<int64_t> m_firstPlanes;
    bool m_isInMillimetres = false;
    /// Whether the first file does not give the width and height of its pixels.
    bool m_isPixelSizeUnknown = false;
    /// Of such a file, the Pixel Spacing that it gives as no size of a pixel, as a notice names it, if any.
    std::string m_pixelSpacingOfNoSize;
    /// Where the first file's Pixel Spacing gives one value, which is taken for both sides of a pixel, that value.
    std::string m_pixelSpacingOfOneValue;
    /// Of a series of one file of several frames, where they do not lie as it states, how they lie.
    std::string m_framesNotice;
    /// Of how the planes are stacked.
    std::vector<std::string> m_stackNotices;
    std::string m_refusal;
    /// The file that m_refusal names.
    std::string m_refusedSource;
    /// What every signed value of the series is lifted by.
    int m_shift = 0;
    int m_storedBits = 0;
    /// Of a series whose planes are stored on different scales; none where they are stored alike.
    std::optional<Dicom::CommonScale> m_scale;
    std::string m_scaleNotice;
    /// Of the files whose rescale or geometry is not taken as given.
    std::vector<std::string> m_notTakenNotices;

    std::mutex m_mutex;
    /// The file read last, so that one of many frames is decompressed once.
    std::unique_ptr<Dicom::Image> m_image;
};

#ifndef SWIG
/// Decodes the JPEG 2000 codestream of the file that `info` describes, and moves the window in `info` to the units of
/// the result. Throws as the plain DecodeJ2K does.
DICOMReader::Description DecodeJ2K(const uint8_t* codestream, size_t length, DICOMFileInfo& info);
#endif
