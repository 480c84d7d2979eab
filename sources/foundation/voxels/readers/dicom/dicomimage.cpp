/*
 * Opens one DICOM file and hands out its frames as unsigned pixels or as mapped stored values. The
 * constructor parses the header and then takes one of two paths: JPEG 2000 fragments are grouped
 * by frame and decoded at each request, while other pixel data, decompressed first where it is
 * JPEG, is checked and scanned once for the shift that lifts its least sample to zero.
 * Decompression and the check may both correct the header's sample layout, so samples are read
 * only after them. MapFrame serves both paths, undoing the decoder's shift and stretch so that its
 * callers see signed stored values.
 */
#include "foundation/voxels/readers/dicom/dicomimage.h"

#include "foundation/voxels/readers/readersupport.h"
#include "zrframework/zrbounds.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <limits>

using Readers::Require;

namespace Dicom
{
namespace
{
/// The markers that a JPEG 2000 codestream opens with.
constexpr uint8_t k_startOfCodestream[] = {0xFF, 0x4F, 0xFF, 0x51};

bool StartsCodestream(Bytes fragment)
{
    return fragment.size() >= std::size(k_startOfCodestream) &&
           std::ranges::equal(fragment.first(std::size(k_startOfCodestream)), k_startOfCodestream);
}

Frame DecodeCodestream(const std::vector<Bytes>& fragments, bool isSigned, int leastShift)
{
    // A codestream may be split anywhere between fragments, so they are joined before the markers
    // are searched for.
    std::vector<uint8_t> bytes;
    for (const Bytes fragment : fragments)
        bytes.insert(bytes.end(), fragment.begin(), fragment.end());

    // Some writers put the codestream in a JP2 container.
    const auto start = std::ranges::search(bytes, k_startOfCodestream).begin();
    // Where the markers are not found, the search gives the end, and the length passed is 0.
    return DecodeJ2K(std::to_address(start), bytes.end() - start, isSigned, leastShift);
}

/// The toolkit's words follow the reason.
void Check(const OFCondition& condition, const char* reason)
{
    if (condition.bad())
        throw std::runtime_error(std::string(reason) + ": " + condition.text());
}
} // namespace

Image::Image(const std::string& path) : m_file(path), m_info(path)
{
    Require(m_file.Valid(), "It cannot be opened");
    Uids uids;
    const Layout layout = ParseHeader(m_file.GetBytes(), m_info, uids);
    // A view into the mapped file, which m_file keeps open.
    m_pixelData = layout.pixelData;
    m_isPixelSizeUnknown = !layout.hasPixelSpacing;
    // The header may give an unusable spacing in one place and a usable one in another; the text
    // counts only where no size was found.
    m_pixelSpacingOfNoSize = m_isPixelSizeUnknown ? layout.pixelSpacingOfNoSize : std::string();
    m_pixelSpacingOfOneValue = layout.pixelSpacingOfOneValue;
    m_isEnhanced = layout.isEnhanced;
    m_frameSpacing = layout.frameSpacing;
    m_rescale = layout.rescale;
    m_frameRescales = layout.frameRescales;
    m_window = layout.window;
    Require(!m_pixelData.empty(), "It has no pixel data");

    // Tested before m_bIsJPEGEncoded, which is set for JPEG 2000 too and would send its data to
    // Decompress().
    if (m_info.m_isJ2K)
    {
        GroupCodestreams();
        return;
    }
    if (m_info.m_bIsJPEGEncoded)
        Decompress();
    ExamineSamples();
}

void Image::GroupCodestreams()
{
    const std::vector<Bytes> fragments = ListFragments(m_pixelData);
    const int frameCount = m_info.m_ivSize.z;
    for (const Bytes fragment : fragments)
    {
        // As many fragments as frames means one each, and a single frame takes them all. Otherwise
        // a frame begins where a fragment opens with the markers: of 5 fragments for 2 frames,
        // with markers on the first and fourth, the groups hold 3 and 2.
        if (m_codestreams.empty() || std::ssize(fragments) == frameCount ||
            (frameCount > 1 && StartsCodestream(fragment)))
            m_codestreams.emplace_back();
        m_codestreams.back().push_back(fragment);
    }
    Require(std::ssize(m_codestreams) == frameCount, "It does not hold as many frames as it states");
}

// All in memory: a temporary file would leave patient data on disk.
void Image::Decompress()
{
    Require(std::ssize(ListFragments(m_pixelData)) >= m_info.m_ivSize.z, "It holds fewer frames than it states");

    DcmFileFormat file;
    Check(file.loadFile(m_info.m_strFileName.c_str()), "It cannot be loaded for decompression");
    DcmDataset& dataSet = *file.getDataset();
    Check(dataSet.chooseRepresentation(EXS_LittleEndianExplicit, nullptr), "Its pixel data cannot be decompressed");
    // Choosing a representation can succeed without the pixels being at hand in it, so this asks
    // whether they can really be written uncompressed.
    Require(dataSet.canWriteXfer(EXS_LittleEndianExplicit), "There is no decoder for its compression");

    const Uint8* bytes = nullptr;
    unsigned long count = 0;
    Check(dataSet.findAndGetUint8Array(DCM_PixelData, bytes, &count), "Its decompressed pixel data cannot be found");
    // The toolkit's array belongs to `file`, which ends with this method, so the bytes are copied
    // before m_pixelData views them.
    m_decompressed.assign(bytes, bytes + count);
    m_pixelData = m_decompressed;

    // The decoder may write samples in another layout than the header stated; an element it lacks
    // leaves the header's value.
    for (const auto& [tag, field] : {std::pair{DCM_BitsAllocated, &m_info.m_iAllocated},
                                     {DCM_BitsStored, &m_info.m_iStored},
                                     {DCM_PlanarConfiguration, &m_info.m_iPlanarConfig}})
        if (Uint16 value = 0; dataSet.findAndGetUint16(tag, value).good())
            *field = value;
}

void Image::ExamineSamples()
{
    Require(m_info.m_iAllocated == 8 || m_info.m_iAllocated == 16, "Only 8 and 16 bits per sample are supported");
    Require(m_info.m_iComponentCount == 1 || (m_info.m_iComponentCount == 3 && m_info.m_iPlanarConfig == 0),
            "Only grey and interleaved colour images are supported");
    // GetSample() does not check its index, so this must hold before the scan below.
    Require(ZR::CountFits(m_info.m_ivSize.z, GetFrameBytes(), m_pixelData.size()), "Its pixel data is cut short");
    // GetSample() derives the sign bit from this count, which must therefore lie between 1 and the
    // allocated bits.
    if (m_info.m_iStored == 0 || m_info.m_iStored > m_info.m_iAllocated)
        m_info.m_iStored = m_info.m_iAllocated;

    const size_t sampleCount = GetFrameBytes() / (m_info.m_iAllocated / 8) * m_info.m_ivSize.z;
    // The shift starts at 0 and only grows: a least sample of -1024 gives 1024, and one of 5
    // leaves 0.
    if (m_info.m_bSigned)
        for (size_t i = 0; i < sampleCount; ++i)
            m_shift = std::max(m_shift, -GetSample(i));
}

size_t Image::GetFrameBytes() const
{
    return size_t{m_info.m_iAllocated / 8} * m_info.m_iComponentCount * m_info.m_ivSize.x * m_info.m_ivSize.y;
}

int Image::GetSample(size_t index) const
{
    const bool isBig = m_info.m_bIsBigEndian;
    // The flag picks the low byte: the bytes 12 34 in hexadecimal give 0x3412 in little endian and
    // 0x1234 in big endian.
    const int word = m_info.m_iAllocated == 8 ? m_pixelData[index]
                                              : m_pixelData[2 * index + isBig] | m_pixelData[2 * index + !isBig] << 8;
    if (!m_info.m_bSigned)
        return word;

    // Writers differ on whether the sign fills the bits above the stored ones.
    const int signBit = 1 << (m_info.m_iStored - 1);
    // With 12 stored bits the sign bit is 2048, so both 0x0FFF and 0xFFFF give 2047 - 2048 = -1.
    return (word & (signBit - 1)) - (word & signBit);
}

// Calls `map` once for each sample, row by row, and casts its result to the raster's type, which
// it must fit. The callers check the index.
template <class Map>
Raster Image::MapFrame(int index, const Map& map) const
{
    if (m_info.m_isJ2K)
    {
        Frame frame = DecodeCodestream(m_codestreams[index], m_info.m_bSigned, 0);
        Raster& pixels = frame.pixels;
        // Undone in reverse order, as the stretch came after the shift: a stored -1000 lifted by
        // 1024 is 24 before its stretch, and 24 - 1024 gives -1000 again.
        const auto mapTo = [&]<class T>(T) {
            const size_t rowSamples = static_cast<size_t>(pixels.GetChannelCount()) * pixels.GetSize().x;
            for (int y = 0; y < pixels.GetSize().y; ++y)
                for (T& out : std::span(pixels.Row<T>(y), rowSamples))
                    out = static_cast<T>(map((frame.scale != 1 ? UnstretchTwelveBits(out) : out) - frame.shift));
        };
        pixels.GetComponentType() == ProjectIO::UINT16 ? mapTo(uint16_t{}) : mapTo(uint8_t{});
        return pixels;
    }

    const bool isWide = m_info.m_iAllocated == 16;
    const glm::ivec3 size(m_info.m_ivSize.x, m_info.m_ivSize.y, 1);
    const auto channels = static_cast<int>(m_info.m_iComponentCount);
    const auto type = Readers::RasterType(isWide ? ProjectIO::UINT16 : ProjectIO::UINT8, channels);
    Raster pixels = Raster::ConstructUninitialized(type, size);

    const size_t rowSamples = size_t{m_info.m_iComponentCount} * size.x;
    const auto convertTo = [&]<class T>(T) {
        // Samples are counted through the whole file: frame 2 of 4 by 3 colour pixels starts at 12
        // * 3 * 2 = 72.
        size_t next = rowSamples * size.y * index;
        for (int y = 0; y < size.y; ++y)
            for (T& out : std::span(pixels.Row<T>(y), rowSamples))
                out = static_cast<T>(map(GetSample(next++)));
    };
    isWide ? convertTo(uint16_t{}) : convertTo(uint8_t{});
    return pixels;
}

Frame Image::ConvertFrame(int index) const
{
    const bool isTwelveBit = m_info.m_iStored == k_twelveBits;
    // Lifted before it is stretched, so that the stretch gets no negative value.
    const auto lift = [&](int stored) {
        const int value = stored + m_shift;
        return isTwelveBit ? StretchTwelveBits(value) : value;
    };
    return {MapFrame(index, lift), m_shift, isTwelveBit ? k_twelveToSixteenBits : 1};
}

Frame Image::ReadFrame(int index) const
{
    Require(index >= 0 && index < m_info.m_ivSize.z, "It has no such frame");
    return m_info.m_isJ2K ? DecodeCodestream(m_codestreams[index], m_info.m_bSigned, m_shift) : ConvertFrame(index);
}

std::pair<int32_t, int32_t> Image::MeasureFrame(int index) const
{
    Require(index >= 0 && index < m_info.m_ivSize.z, "It has no such frame");
    // Starts inside out, so that the first sample replaces both ends.
    std::pair extent{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    // Only the calls matter here; the raster of zeros is dropped.
    MapFrame(index, [&](int stored) {
        extent = {std::min(extent.first, stored), std::max(extent.second, stored)};
        return 0;
    });
    return extent;
}

Raster Image::ReadFrame(int index, const CommonScale& scale, size_t plane) const
{
    Require(index >= 0 && index < m_info.m_ivSize.z, "It has no such frame");
    // m_shift plays no part here, as `scale` gets the stored value itself.
    return MapFrame(index, [&](int stored) { return scale.ToVoxel(plane, stored); });
}

int Image::FindShift() const
{
    if (!m_info.m_isJ2K)
        return m_shift;
    int shift = 0;
    // Decoded with a least shift of 0, so each frame reports the shift that it needs by itself.
    for (const std::vector<Bytes>& codestream : m_codestreams)
        shift = std::max(shift, DecodeCodestream(codestream, m_info.m_bSigned, 0).shift);
    return shift;
}

Rescale FindRescale(const Rescale& file, const std::vector<Rescale>& frameRescales, int frame)
{
    const Rescale rescale = frame < std::ssize(frameRescales) ? frameRescales[frame] : file;
    return rescale.slope != 0 ? rescale : Rescale{1, rescale.intercept};
}

Window MoveWindow(const Window& window, const Rescale& rescale, const Frame& frame)
{
    const double slope = rescale.slope != 0 ? rescale.slope : 1;
    // The width is a distance, so neither intercept nor shift moves it. A center of 40 and width
    // of 400, with slope 2, intercept -1024, shift 24 and scale 1, become 1064 / 2 + 24 = 556 and
    // 200.
    return {((window.center - rescale.intercept) / slope + frame.shift) * frame.scale,
            window.width / slope * frame.scale};
}
} // namespace Dicom
