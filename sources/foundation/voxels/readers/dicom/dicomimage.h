#pragma once

#include "foundation/voxels/j2khelper/j2khelper.h"
#include "foundation/voxels/readers/dicom/dicomparser.h"
#include "platform/mappedfile.h"

namespace Dicom
{
/// What the stored values of that frame of a file stand for, of the Rescale of its header and of each frame that an
/// enhanced one gives. A slope of 0, which no writer means, is taken as 1.
Rescale FindRescale(const Rescale& file, const std::vector<Rescale>& frameRescales, int frame);

/// Unsigned pixels, and how they were made from the stored values. JPEG 2000 gives just that, and so do the others.
using Frame = J2KImage;

/// The frames of one DICOM file. Everything that cannot be read exactly throws. For one thread at a time.
class Image
{
public:
    explicit Image(const std::string& path);

    const DICOMFileInfo& GetInfo() const { return m_info; }
    /// A file that gives no Pixel Spacing, at the top level or, of an enhanced one, in its functional groups.
    bool IsPixelSizeUnknown() const { return m_isPixelSizeUnknown; }
    /// Of one that is unknown, the Pixel Spacing that it gives as no size of a pixel, as a notice names it; empty where
    /// it gives none.
    const std::string& GetPixelSpacingOfNoSize() const { return m_pixelSpacingOfNoSize; }
    /// Where its Pixel Spacing gives one value, which is taken for the height and the width of a pixel, that value as
    /// it is written; else empty.
    const std::string& GetPixelSpacingOfOneValue() const { return m_pixelSpacingOfOneValue; }
    /// An enhanced file, whose frames' positions, in its functional groups, are not read.
    bool IsEnhanced() const { return m_isEnhanced; }
    /// What it says of how far apart its frames lie.
    const FrameSpacing& GetFrameSpacing() const { return m_frameSpacing; }
    Frame ReadFrame(int index) const;
    Rescale GetRescale(int index) const { return FindRescale(m_rescale, m_frameRescales, index); }
    /// Of the header, as it gives them.
    Rescale GetFileRescale() const { return m_rescale; }
    Window GetWindow() const { return m_window; }
    /// The least and greatest stored value of the frame, with its sign.
    std::pair<int32_t, int32_t> MeasureFrame(int index) const;
    /// The frame with each stored value, with its sign, as `scale` places that plane of its volume.
    Raster ReadFrame(int index, const CommonScale& scale, size_t plane) const;
    /// What lifts the least sample of all its frames to zero. Of JPEG 2000, this decodes every frame.
    int FindShift() const;
    /// Lifts every frame by `shift`, at least FindShift(), so that its frames agree with those of other files.
    void SetShift(int shift) { m_shift = shift; }

private:
    void GroupCodestreams();
    void Decompress();
    void ExamineSamples();
    size_t GetFrameBytes() const;
    int GetSample(size_t index) const;
    Frame ConvertFrame(int index) const;
    /// The frame of the file's own type with each sample the `map` of its stored value, with its sign.
    template <class Map>
    Raster MapFrame(int index, const Map& map) const;

    Platform::MappedFile m_file;
    DICOMFileInfo m_info;
    /// In the file, or in m_decompressed.
    Bytes m_pixelData;
    std::vector<uint8_t> m_decompressed;
    Rescale m_rescale;
    /// Of an enhanced file whose frames have their own; else empty.
    std::vector<Rescale> m_frameRescales;
    Window m_window;
    /// The fragments of each JPEG 2000 frame.
    std::vector<std::vector<Bytes>> m_codestreams;
    /// One for all frames: of JPEG 2000 the least, until set.
    int m_shift = 0;
    bool m_isPixelSizeUnknown = false;
    std::string m_pixelSpacingOfNoSize;
    std::string m_pixelSpacingOfOneValue;
    bool m_isEnhanced = false;
    FrameSpacing m_frameSpacing;
};

/// Takes the display window from the units of what the values stand for, by `rescale`, to those of the frame's
/// pixels.
Window MoveWindow(const Window& window, const Rescale& rescale, const Frame& frame);
} // namespace Dicom
