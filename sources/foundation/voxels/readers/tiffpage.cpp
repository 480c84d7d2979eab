/*
 * Finds the pages of a TIFF file that count as planes and decodes them to rasters. IndexTIFFPages
 * walks the chain of directories by reading the bytes itself, SelectTIFFPlanes drops reduced
 * copies, and EnterTIFFPlanes makes the first plane current. The functions that read the layout,
 * resolution, description and pixels work on whichever directory is current, so a page must be
 * entered before they are called. ReadTIFFLayout checks the format and sets up JPEG colour
 * conversion, and its result then steers ReadTIFFPixels.
 */
#include "foundation/voxels/readers/tiffpage.h"

#include "foundation/voxels/imagefiles/tifffile.h"
#include "foundation/voxels/readers/tiffreader.h"
#include "foundation/voxels/voxeldispatch.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <span>
#include <unordered_set>

namespace
{
using Unsupported = TIFFReader::TIFFException;

/// No codec that libtiff offers for samples of 8 bits or more comes near this.
constexpr uint64_t k_maxCompressionRatio = 1 << 16;

constexpr double k_metresPerInch = 0.0254;
constexpr double k_metresPerCentimetre = 0.01;

// If the tag is absent, libtiff leaves the variable alone and the fallback comes back. T must be
// exactly the type that libtiff stores for the tag, since the pointer passes through variable
// arguments unchecked.
template <class T>
T GetField(TIFF* file, uint32_t tag, T fallback)
{
    TIFFGetField(file, tag, &fallback);
    return fallback;
}

uint64_t GetFileSize(TIFF* file) { return TIFFGetSizeProc(file)(TIFFClientdata(file)); }

// Goes through the file's own seek and read procedures, past libtiff's parsing. A short read
// throws, so the bytes are complete on return.
void ReadBytes(TIFFFile& file, uint64_t offset, std::span<uint8_t> bytes)
{
    const thandle_t handle = TIFFClientdata(file);
    const auto size = static_cast<tmsize_t>(bytes.size());
    file.Check(TIFFGetSeekProc(file)(handle, offset, SEEK_SET) == offset &&
                   TIFFGetReadProc(file)(handle, bytes.data(), size) == size,
               "the file is truncated");
}

// Takes bytes in the file's own order, at most eight of them. In a little-endian file the bytes 34
// 12 are read from the back and give 0x1234.
uint64_t DecodeUnsigned(TIFF* file, const uint8_t* bytes, int byteCount)
{
    uint64_t value = 0;
    for (int i = 0; i < byteCount; ++i)
        value = value << 8 | bytes[TIFFIsBigEndian(file) ? i : byteCount - 1 - i];
    return value;
}

uint64_t ReadUnsigned(TIFFFile& file, uint64_t offset, int byteCount)
{
    std::array<uint8_t, 8> bytes{};
    ReadBytes(file, offset, std::span(bytes).first(byteCount));
    return DecodeUnsigned(file, bytes.data(), byteCount);
}

// Signed integers share the unsigned types, and NormaliseSamples shifts their values later.
// One-bit samples count as UINT8 because GatherChannels widens them. Floats of 8 bits match no
// branch and are refused like other odd depths.
ProjectIO::DataType ChooseDataType(int bits, int sampleFormat)
{
    const bool isFloat = sampleFormat == SAMPLEFORMAT_IEEEFP;
    if (sampleFormat == SAMPLEFORMAT_COMPLEXINT || sampleFormat == SAMPLEFORMAT_COMPLEXIEEEFP)
        throw Unsupported("Does not support complex samples");
    if ((bits == 1 || bits == 8) && !isFloat)
        return ProjectIO::UINT8;
    if (bits == 16)
        return isFloat ? ProjectIO::HALF_FLOAT : ProjectIO::UINT16;
    if (bits == 32)
        return isFloat ? ProjectIO::FLOAT : ProjectIO::UINT32;
    throw Unsupported("Does not support " + std::to_string(bits) + " bits per sample");
}

// The span points into memory that libtiff owns, so it must not be kept after the directory
// changes or the file closes.
std::span<const uint16_t> GetExtraSamples(TIFF* file)
{
    uint16_t count = 0;
    const uint16_t* kinds = nullptr;
    TIFFGetField(file, TIFFTAG_EXTRASAMPLES, &count, &kinds);
    return {kinds, kinds ? count : 0u};
}

void CheckColorModel(TIFF* file, int samplesPerPixel)
{
    const std::span<const uint16_t> extraSamples = GetExtraSamples(file);
    // Four samples of which one is extra leave three colour channels. Without a photometric tag,
    // only one or three are accepted.
    const int colorChannels = samplesPerPixel - static_cast<int>(extraSamples.size());
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    if (!TIFFGetField(file, TIFFTAG_PHOTOMETRIC, &photometric) && colorChannels != 1 && colorChannels != 3)
        throw Unsupported("Missing PHOTOMETRIC tag and does not support " + std::to_string(colorChannels) +
                          " color channels");
    if (std::ranges::any_of(extraSamples, [](uint16_t kind) { return kind > EXTRASAMPLE_UNASSALPHA; }))
        throw Unsupported("Unknown alpha type");
    // With a single sample per pixel, separate and interleaved storage are the same, so the tag
    // does not matter then.
    if (samplesPerPixel > 1 && GetField<uint16_t>(file, TIFFTAG_PLANARCONFIG, 0) == PLANARCONFIG_SEPARATE)
        throw Unsupported("Sorry, can not handle separated mode");

    if (photometric != PHOTOMETRIC_YCBCR)
        return;
    if (GetField<uint16_t>(file, TIFFTAG_COMPRESSION, COMPRESSION_NONE) != COMPRESSION_JPEG)
        throw Unsupported("Does not support YCbCr without JPEG compression");
    // Makes the JPEG codec hand out RGB. It must be set before ReadTIFFLayout measures the scan
    // line, because subsampled YCbCr rows have another size.
    TIFFSetField(file, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
}

/// Decodes all strips to `out`, rows of `rowBytes` packed.
void ReadStrips(TIFFFile& file, int height, size_t rowBytes, uint8_t* out)
{
    // A missing tag means that one strip holds the whole image. Zero is raised to 1 so that the
    // loop advances, and 64 bits keep the row counter from wrapping when the huge default is
    // added.
    const uint64_t rowsPerStrip = std::max(GetField<uint32_t>(file, TIFFTAG_ROWSPERSTRIP, UINT32_MAX), 1u);
    // A raw strip must record at least the bytes that its rows take. The size of a compressed one
    // cannot be foretold, so only an empty one is refused before decoding.
    const bool isRaw = GetField<uint16_t>(file, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == COMPRESSION_NONE;
    uint32_t strip = 0;
    for (uint64_t row = 0; row < static_cast<uint64_t>(height); row += rowsPerStrip, ++strip)
    {
        // The last strip may be shorter: 100 rows in strips of 30 make 30, 30, 30 and 10.
        const auto bytes = static_cast<tmsize_t>(std::min(rowsPerStrip, height - row) * rowBytes);
        // For raw strips the library would read whatever lies at the offset.
        file.Check(TIFFGetStrileOffset(file, strip) != 0 &&
                       TIFFGetStrileByteCount(file, strip) >= static_cast<uint64_t>(isRaw ? bytes : 1) &&
                       TIFFReadEncodedStrip(file, strip, out + row * rowBytes, bytes) == bytes,
                   "the pixel data is truncated or damaged");
    }
}

/// Fills `plane` with the listed samples of packed rows.
void GatherChannels(const uint8_t* rows, size_t rowBytes, const TIFFLayout& layout, const std::vector<int>& channels,
                    Raster& plane)
{
    // `sampleAt` takes a row and an index that counts interleaved samples: with three per pixel,
    // channel 1 of x = 2 is index 7. The output follows the order of `channels`, so the list can
    // also reorder.
    const auto gather = [&]<class T>(auto sampleAt) {
        for (int y = 0; y < layout.height; ++y)
        {
            T* out = plane.Row<T>(y);
            for (size_t x = 0; x < static_cast<size_t>(layout.width); ++x)
                for (int channel : channels)
                    *out++ = sampleAt(rows + y * rowBytes, x * layout.samplesPerPixel + channel);
        }
    };

    // The leftmost pixel is the highest bit. Sample 10 is in byte 1 under the mask 0x80 >> 2 =
    // 0x20, and a set bit becomes 255.
    if (layout.bitsPerSample == 1)
        return gather.operator()<uint8_t>(
            [](const uint8_t* row, size_t i) { return row[i / 8] & 0x80 >> i % 8 ? 255 : 0; });
    DispatchComponentType(layout.dataType, [&]<class T>() {
        gather.template operator()<T>([](const uint8_t* row, size_t i) { return reinterpret_cast<const T*>(row)[i]; });
    });
}

/// Makes samples unsigned, and for min-is-white turns the grey channel over.
void NormaliseSamples(Raster& plane, const std::vector<int>& channels, bool isSigned, bool isMinWhite)
{
    DispatchComponentType(plane.GetComponentType(), [&]<class T>() {
        const auto normalise = [isSigned](T value, bool invert) {
            // Flipping the top bit moves a signed range up by half: in 8 bits, -128 becomes 0, 0
            // becomes 128 and 127 becomes 255. Flipping all the bits mirrors the value, so 3
            // becomes 252. As both are exclusive ors, their order does not matter.
            if constexpr (std::is_integral_v<T>)
                return static_cast<T>(value ^ (isSigned ? T{1} << (8 * sizeof(T) - 1) : 0) ^ (invert ? ~T{0} : 0));
            else
                return invert ? T(1.0f - value) : value;
        };
        // `channels` holds the file's own channel numbers, so only the file's channel 0 is
        // inverted, wherever it stands in the raster, and an extra channel such as alpha keeps its
        // values.
        for (int y = 0; y < plane.GetSize().y; ++y)
        {
            T* sample = plane.Row<T>(y);
            for (int x = 0; x < plane.GetSize().x; ++x)
                for (int channel : channels)
                {
                    *sample = normalise(*sample, isMinWhite && channel == 0);
                    ++sample;
                }
        }
    });
}
// The byte sizes of a directory's parts: its leading entry count, one entry, and the link to the
// next directory.
struct DirectoryFormat
{
    int countBytes, entryBytes, linkBytes;
    /// Where an entry's count and its value, or the offset of its value, lie in it.
    int countAt, valueAt;
};

DirectoryFormat FormatOf(TIFF* file)
{
    // BigTIFF comes first, then classic TIFF. Both start an entry with two bytes of tag and two of
    // type, so the count is at 4. The distance to the value gives the count's width: 12 - 4 = 8
    // bytes, or 8 - 4 = 4.
    return TIFFIsBigTIFF(file) ? DirectoryFormat{8, 20, 8, 4, 12} : DirectoryFormat{2, 12, 4, 4, 8};
}

/// The bytes that a value of one of these integer types takes in an entry.
int IntegerBytes(uint16_t type)
{
    switch (type)
    {
    case TIFF_SHORT:
        return 2;
    case TIFF_LONG:
    case TIFF_IFD:
        return 4;
    case TIFF_LONG8:
    case TIFF_IFD8:
        return 8;
    default:
        return 0;
    }
}

/// The directory's value of an integer tag that it holds once, in the entry itself.
std::optional<uint64_t> FindInteger(TIFF* file, std::span<const uint8_t> entries, uint16_t tag)
{
    const DirectoryFormat format = FormatOf(file);
    for (size_t at = 0; at + format.entryBytes <= entries.size(); at += format.entryBytes)
    {
        const uint8_t* entry = entries.data() + at;
        if (DecodeUnsigned(file, entry, 2) != tag)
            continue;
        const int bytes = IntegerBytes(static_cast<uint16_t>(DecodeUnsigned(file, entry + 2, 2)));
        const bool isOne = DecodeUnsigned(file, entry + format.countAt, format.valueAt - format.countAt) == 1;
        // A value wider than its field is stored elsewhere, and the field then holds an offset. An
        // 8-byte integer in a classic entry is such a case, as only 12 - 8 = 4 bytes are left.
        if (bytes == 0 || !isOne || bytes > format.entryBytes - format.valueAt)
            return std::nullopt;
        // Short values sit at the start of the field in either byte order, so only the type's own
        // bytes are decoded.
        return DecodeUnsigned(file, entry + format.valueAt, bytes);
    }
    return std::nullopt;
}

/// A reduced-resolution image by the current tag or by the one that it replaced.
bool IsReducedPage(TIFF* file, std::span<const uint8_t> entries)
{
    // The current tag is a set of flags, so one bit is tested, while the old one is a plain number
    // and is compared whole. If the current tag is present it decides, even when it is 0.
    const auto kind = FindInteger(file, entries, TIFFTAG_SUBFILETYPE);
    if (kind)
        return (*kind & FILETYPE_REDUCEDIMAGE) != 0;
    return FindInteger(file, entries, TIFFTAG_OSUBFILETYPE) == OFILETYPE_REDUCEDIMAGE;
}

/// Whether the current page's directory has an entry for the tag, whether or not the library could read its value.
bool HasEntry(TIFFFile& file, uint16_t tag)
{
    const DirectoryFormat format = FormatOf(file);
    const uint64_t directory = TIFFCurrentDirOffset(file);
    const uint64_t entryCount = ReadUnsigned(file, directory, format.countBytes);
    // The limit keeps a damaged 64-bit count from causing an endless scan. Entries past the end of
    // the file make ReadUnsigned throw.
    for (uint64_t entry = 0; entry < std::min<uint64_t>(entryCount, UINT16_MAX); ++entry)
        if (ReadUnsigned(file, directory + format.countBytes + entry * format.entryBytes, 2) == tag)
            return true;
    return false;
}
} // namespace

// Follows the links until one is zero and leaves libtiff's current directory as it was.
std::vector<TIFFPageEntry> IndexTIFFPages(TIFFFile& file)
{
    const DirectoryFormat format = FormatOf(file);

    std::vector<TIFFPageEntry> pages;
    std::unordered_set<uint64_t> seen;
    std::vector<uint8_t> entries;
    // The link to the first directory is the second half of the file's header.
    for (uint64_t link = format.linkBytes; const uint64_t offset = ReadUnsigned(file, link, format.linkBytes);)
    {
        const uint64_t entryCount = ReadUnsigned(file, offset, format.countBytes);
        // An offset met twice means that the chain loops, which would never end. The limit on
        // entries also bounds the buffer, to 65535 * 20 bytes at most.
        file.Check(entryCount <= UINT16_MAX && seen.insert(offset).second, "the list of pages is damaged");
        entries.resize(entryCount * format.entryBytes);
        ReadBytes(file, offset + format.countBytes, entries);
        pages.push_back({offset, IsReducedPage(file, entries)});
        // The next link follows the last entry. A classic directory at 8 with 10 entries has it at
        // 8 + 2 + 120 = 130.
        link = offset + format.countBytes + entries.size();
    }
    return pages;
}

std::vector<uint64_t> SelectTIFFPlanes(const std::vector<TIFFPageEntry>& pages)
{
    // If a file holds nothing but reduced pages they are its planes, so that it does not come out
    // empty.
    const bool areAllReduced = std::ranges::all_of(pages, &TIFFPageEntry::isReduced);
    std::vector<uint64_t> planes;
    for (const TIFFPageEntry& page : pages)
        if (!page.isReduced || areAllReduced)
            planes.push_back(page.offset);
    return planes;
}

std::vector<uint64_t> EnterTIFFPlanes(TIFFFile& file, const std::vector<TIFFPageEntry>& pages)
{
    std::vector<uint64_t> planes = SelectTIFFPlanes(pages);
    // The test for emptiness must come first, as front() needs an element. On success the first
    // plane is the current directory.
    file.Check(!planes.empty() && TIFFSetSubDirectory(file, planes.front()), "its first plane cannot be read");
    return planes;
}

std::vector<uint64_t> EnterTIFFPlanes(TIFFFile& file) { return EnterTIFFPlanes(file, IndexTIFFPages(file)); }

TIFFLayout ReadTIFFLayout(TIFFFile& file)
{
    const auto width = GetField<uint32_t>(file, TIFFTAG_IMAGEWIDTH, 0);
    const auto height = GetField<uint32_t>(file, TIFFTAG_IMAGELENGTH, 0);
    // The sizes are kept as int, so larger values are refused before the casts.
    file.Check(width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX, "the image has no usable size");

    const int sampleFormat = GetField<uint16_t>(file, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFLayout layout;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.samplesPerPixel = GetField<uint16_t>(file, TIFFTAG_SAMPLESPERPIXEL, 1);
    layout.bitsPerSample = GetField<uint16_t>(file, TIFFTAG_BITSPERSAMPLE, 1);
    // One-bit samples are widened to 0 and 255, and flipping their top bit as for signed data
    // would spoil them.
    layout.isSigned = sampleFormat == SAMPLEFORMAT_INT && layout.bitsPerSample > 1;
    layout.dataType = ChooseDataType(layout.bitsPerSample, sampleFormat);
    CheckColorModel(file, layout.samplesPerPixel);

    const bool isRaw = GetField<uint16_t>(file, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == COMPRESSION_NONE;
    const uint64_t capacity = GetFileSize(file) * (isRaw ? 1 : k_maxCompressionRatio);
    // Refuses a size that the file cannot hold before a buffer is allocated for it. Dividing by
    // the height avoids a product that could overflow: a raw file of 1,000,000 bytes with 1000
    // rows may have at most 1000 bytes in each.
    file.Check(TIFFScanlineSize64(file) <= capacity / height, "the file is too short for its image");
    return layout;
}

TIFFResolutionTags ReadTIFFResolutionTags(TIFFFile& file)
{
    const double perX = GetField<float>(file, TIFFTAG_XRESOLUTION, 0);
    const double perY = GetField<float>(file, TIFFTAG_YRESOLUTION, 0);
    // Written as a negation so that NaN fails as well. The sum is infinite if either value is.
    if (!(perX > 0 && perY > 0) || !std::isfinite(perX + perY))
        return {};

    // The tags count pixels per unit, and the inverse is the size of one pixel. At 300 per inch
    // that is 1/300 inch, or about 0.0000847 metres.
    TIFFResolutionTags tags{1.0 / glm::dvec2(perX, perY), std::nullopt};
    const auto unit = GetField<uint16_t>(file, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    if (unit == RESUNIT_INCH)
        tags.metresPerUnit = k_metresPerInch;
    else if (unit == RESUNIT_CENTIMETER)
        tags.metresPerUnit = k_metresPerCentimetre;
    return tags;
}

TIFFResolution TIFFResolutionTags::Resolve() const
{
    if (!pixelSize)
        return {};
    // The tags give no spacing between planes, so z takes that of x.
    const glm::dvec3 size(*pixelSize, pixelSize->x);
    return metresPerUnit ? ExpressInMetricUnit(size * *metresPerUnit) : TIFFResolution{size, ""};
}

TIFFResolution ExpressInMetricUnit(const glm::dvec3& metres)
{
    // Sizes may pass through single precision, which can leave exactly one unit a hair short.
    constexpr double k_oneUnit = 1 - 1e-6;
    constexpr std::array k_units{"m", "mm", "μm", "nm"};
    glm::dvec3 scaled = metres;
    size_t unit = 0;
    // Moves to the next smaller unit until both x and y reach one, and stops at nm in any case.
    // The size z does not take part in the choice. So 0.0000847 m passes 0.0847 mm and ends as
    // 84.7 μm.
    for (; unit + 1 < k_units.size() && std::min(scaled.x, scaled.y) < k_oneUnit; ++unit)
        scaled *= 1000.0;
    return {scaled, k_units[unit]};
}

Raster ReadTIFFPixels(TIFFFile& file, const TIFFLayout& layout, const std::vector<int>& channels)
{
    // Rounds up to whole bytes: ten one-bit pixels take (10 + 7) / 8 = 2.
    const size_t rowBytes = (static_cast<size_t>(layout.width) * layout.samplesPerPixel * layout.bitsPerSample + 7) / 8;
    // ReadStrips writes rows of exactly this size, so a page whose scan line differs from what the
    // layout promises is refused.
    file.Check(!TIFFIsTiled(file) && TIFFScanlineSize64(file) == rowBytes, "the page is not made of plain strips");
    file.Check(std::ranges::all_of(channels, [&](int c) { return c >= 0 && c < layout.samplesPerPixel; }),
               "an included channel is not in the file");

    const auto type =
        ProjectIO::DataTypeAndChannelToRasterType(layout.dataType, static_cast<ProjectIO::Channels>(channels.size()));
    Raster plane = Raster::ConstructUninitialized(type, {layout.width, layout.height, 1});
    // The channels are in range and as many as the file has, so if they strictly rise they must be
    // 0, 1, 2 and so on. The list 0, 2, 1 fails at the pair 2, 1.
    const bool takesAllInOrder = std::ssize(channels) == layout.samplesPerPixel &&
                                 std::ranges::adjacent_find(channels, std::greater_equal()) == channels.end();
    // Strips can be decoded straight into the raster only if its rows have no padding. Otherwise
    // they go through a packed buffer, from which GatherChannels picks the samples.
    if (takesAllInOrder && layout.bitsPerSample > 1 && rowBytes == plane.GetScanLineSizeAligned())
        ReadStrips(file, layout.height, rowBytes, plane.GetData());
    else
    {
        const auto rows = std::make_unique_for_overwrite<uint8_t[]>(rowBytes * layout.height);
        ReadStrips(file, layout.height, rowBytes, rows.get());
        GatherChannels(rows.get(), rowBytes, layout, channels, plane);
    }

    const bool isMinWhite =
        GetField<uint16_t>(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == PHOTOMETRIC_MINISWHITE;
    // Runs last, on the samples as the raster holds them, so one-bit data is already 0 or 255 when
    // it is inverted.
    if (layout.isSigned || isMinWhite)
        NormaliseSamples(plane, channels, layout.isSigned, isMinWhite);
    return plane;
}

std::string ReadTIFFDescription(TIFFFile& file)
{
    // libtiff owns the text; returning it as a std::string makes a copy that outlives the page.
    const char* text = nullptr;
    if (TIFFGetField(file, TIFFTAG_IMAGEDESCRIPTION, &text) && text)
        return text;
    // The library passes over a value that lies beyond the end of the file, and the page would pass for a plain one.
    file.Check(!HasEntry(file, TIFFTAG_IMAGEDESCRIPTION), "the file is truncated");
    return {};
}
