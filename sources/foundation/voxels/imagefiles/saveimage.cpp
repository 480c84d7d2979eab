/*
 * Saves single-plane rasters as PNG, JPEG or TIFF, at once or as a task. PNG and JPEG are encoded
 * in memory and then put in place by SaveBytes. All TIFF functions end in
 * WriteTiffChannelScanlines, which writes a temporary file and commits it when complete. Failures
 * are logged, not thrown: encoders return an empty vector and the TIFF writers that return a
 * status give 1.
 */
#include "foundation/voxels/imagefiles/saveimage.h"

#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/imagefiles/tifffile.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrverify.h"

#include <stb_image_resize.h>
#include <tiffio.h>

#include <cstring>

namespace
{
constexpr int k_maskBits = 8;
// As a mask this means no selection at all, so it also admits channels beyond the eighth.
constexpr uint8_t k_allChannels = 0xFF;
/// Leaves room for the strip tables below the 4 GiB that classic TIFF can address.
constexpr uint64_t k_maxClassicTiffBytes = 4000ull << 20;

/// A volume is refused whole: the writers would otherwise keep its first plane and drop the rest.
bool IsImage(const Raster& r) { return QZCHECK(r.GetSize().z == 1, "This function is only for images"); }

// The encoders' exceptions end here. An empty result stands for failure, and SaveBytes then leaves
// the target alone.
template <class Encode>
std::vector<uint8_t> EncodeOrLog(const Raster& r, const char* format, Encode encode)
{
    try
    {
        // The encoders themselves expect a valid raster.
        if (!r.Valid())
            throw std::runtime_error("the raster is not valid");
        return encode();
    }
    catch (const std::exception& error)
    {
        Print(LogError, "Cannot encode a %s image: %s", format, error.what());
        return {};
    }
}

std::vector<uint8_t> ToPNG(const Raster& r)
{
    return EncodeOrLog(r, "PNG", [&] { return EncodePNG(r); });
}

std::vector<uint8_t> ToJPEG(const Raster& r, int quality)
{
    return EncodeOrLog(r, "JPEG", [&] { return EncodeJPEG(r, quality); });
}

void SaveBytes(const std::vector<uint8_t>& bytes, const fs::path& path, ZR::Location::Type location)
{
    if (bytes.empty())
        return;
    try
    {
        // A name that the location does not know yet is meant relative to the working folder.
        const fs::path resolved = ZR::FileSystem::GetAbsolutePath(path, location);
        ZR::ReplaceFile(resolved.empty() ? path : resolved,
                        {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    catch (const std::exception& error)
    {
        Print(LogError, "Cannot write %s: %s", path.string().c_str(), error.what());
    }
}

// A task may run after the caller has returned, so `work` must capture by value.
void Run(bool async, std::function<void()> work)
{
    if (async)
        TaskManager::GetInstance().PushTask(std::move(work));
    else
        work();
}

void WriteTiffHeader(TIFF* file, int width, int height, int samples, int sampleBytes, bool isFloat)
{
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, sampleBytes * 8);
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(file, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(file, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The default is derived from the row size, so the fields above must be set first.
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(file, 0));
    if (isFloat)
        TIFFSetField(file, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    // This photometric type accounts for one sample; the others must be declared as extra. Three
    // samples give two extras.
    if (samples > 1)
    {
        const std::vector<uint16_t> extraSamples(samples - 1, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(file, TIFFTAG_EXTRASAMPLES, samples - 1, extraSamples.data());
    }
}

void WriteTiffRows(TIFFFile& file, const uint8_t* pixels, size_t width, int height, size_t bytesPerPixel,
                   size_t sampleBytes, const std::vector<int>& channels)
{
    // Source rows are padded to a multiple of four bytes: 5 pixels of 3 bytes take 15, so the
    // pitch is 16. The file's rows have no padding.
    const size_t pitch = (width * bytesPerPixel + 3) & ~size_t{3};
    std::vector<uint8_t> row(width * channels.size() * sampleBytes);
    for (int y = 0; y < height; ++y, pixels += pitch)
    {
        // Equal sizes mean that no channel was left out, and as the list is ascending the row can
        // be copied whole. Otherwise the chosen samples are packed pixel by pixel.
        if (row.size() == width * bytesPerPixel)
            std::memcpy(row.data(), pixels, row.size());
        else
            for (size_t x = 0, out = 0; x < width; ++x)
                for (int channel : channels)
                    std::memcpy(&row[sampleBytes * out++], pixels + x * bytesPerPixel + channel * sampleBytes,
                                sampleBytes);
        file.Check(TIFFWriteScanline(file, row.data(), y, 0) == 1, "a row could not be written");
    }
    // Flushed explicitly so that a failure is thrown here, before the file is committed.
    file.Check(TIFFFlush(file), "the directory could not be written");
}

void WriteTiffRaster(const Raster& r, int samples, uint8_t channelMask, const std::string& path)
{
    // Samples are floats only if they match the raster's channels; any other count divides the
    // voxel's bytes differently.
    const bool isFloat = r.GetComponentType() >= ProjectIO::HALF_FLOAT && samples == r.GetChannelCount();
    WriteTiffChannelScanlines(r.Valid() ? r.GetData() : nullptr, r.GetSize().x, r.GetSize().y,
                              static_cast<int>(r.GetBytesPerVoxel()), samples, channelMask, path, isFloat);
}
} // namespace

std::vector<uint8_t> Raster2JPEG(Raster r, uint8_t quality)
{
    if (!IsImage(r))
        return {};
    return ToJPEG(r, quality);
}

std::vector<uint8_t> Raster2PNG(Raster r)
{
    if (!IsImage(r))
        return {};
    return ToPNG(r);
}

Raster Resize(Raster r, glm::ivec2 size)
{
    if (!IsImage(r))
        return {};
    const Raster::DataType type = r.GetDataType();
    Raster result = Raster::ConstructEmpty(type, {size, 1});
    // The library call handles 8-bit samples. It is given the aligned row sizes because rows may
    // end in padding.
    if (r.Valid() && result.Valid() && (type == Raster::R8 || type == Raster::RGB8 || type == Raster::RGBA8))
        stbir_resize_uint8(r.GetData(), r.GetSize().x, r.GetSize().y, static_cast<int>(r.GetScanLineSizeAligned()),
                           result.GetData(), size.x, size.y, static_cast<int>(result.GetScanLineSizeAligned()),
                           r.GetChannelCount());
    return result;
}

void WriteJpegFile(Raster r, std::string path, ZR::Location::Type location, uint8_t quality)
{
    if (!IsImage(r))
        return;
    // Encoding and writing both happen in the task, so the caller learns of a failure only from
    // the log.
    Run(true, [=] { SaveBytes(ToJPEG(r, quality), path, location); });
}

void WritePngFile(Raster r, std::string path, ZR::Location::Type location, bool async)
{
    if (!IsImage(r))
        return;
    Run(async, [=] { SaveBytes(ToPNG(r), path, location); });
}

void WriteTiffFile(Raster r, int samples, std::string path, bool async)
{
    if (!IsImage(r))
        return;
    Run(async, [=] { WriteTiffRaster(r, samples, k_allChannels, path); });
}

void WriteTiffFile(Raster r, int samples, std::vector<int> channels, std::string path, bool async)
{
    if (!IsImage(r))
        return;
    uint8_t mask = 0;
    // Channels 0 and 2 give 0b101. Numbers outside the mask are skipped, and if none remain the
    // writer refuses the empty selection.
    for (int channel : channels)
        if (channel >= 0 && channel < k_maskBits)
            mask |= 1 << channel;
    Run(async, [=] { WriteTiffRaster(r, samples, mask, path); });
}

int WriteTiffScanlines(const uint8_t* pixels, int width, int height, int bytesPerPixel, int samples,
                       const fs::path& path, bool isFloat)
{
    return WriteTiffChannelScanlines(pixels, width, height, bytesPerPixel, samples, k_allChannels, path, isFloat);
}

// Returns 0 on success and 1 on failure; no std::exception leaves it.
int WriteTiffChannelScanlines(const uint8_t* pixels, int width, int height, int bytesPerPixel, int samples,
                              uint8_t channelMask, const fs::path& path, bool isFloat)
{
    std::vector<int> channels;
    // Each sample takes at least one byte, which bounds the count. Channels are collected in
    // ascending order, as WriteTiffRows relies on.
    for (int channel = 0; channel < std::min(samples, bytesPerPixel); ++channel)
        if (channelMask == k_allChannels || (channel < k_maskBits && channelMask >> channel & 1))
            channels.push_back(channel);

    try
    {
        // With zero samples the list is empty, so the test stops before the division by `samples`.
        if (!pixels || width <= 0 || height <= 0 || channels.empty() || bytesPerPixel % samples != 0)
            throw std::runtime_error("there are no pixels with those channels");

        ZR::FileReplacement replacement(path);
        {
            // Multiplied in 64 bits and counted for all channels, even those left out. 40000 x
            // 30000 pixels of 4 bytes make 4800000000, which selects BigTIFF through "w8".
            const bool isBig = uint64_t{1} * width * height * bytesPerPixel > k_maxClassicTiffBytes;
            TIFFFile file(replacement.GetTemporaryPath().string(), isBig ? "w8" : "w");
            WriteTiffHeader(file, width, height, static_cast<int>(channels.size()), bytesPerPixel / samples, isFloat);
            WriteTiffRows(file, pixels, width, height, bytesPerPixel, bytesPerPixel / samples, channels);
        }
        // The block above has ended, so the TIFFFile is already destroyed when its file is put in
        // place.
        if (!replacement.Commit())
            throw std::runtime_error("the file could not be put in place");
        return 0;
    }
    catch (const std::exception& error)
    {
        PrintFunc("TIFFOpen Error: %s\n", path.string().c_str());
        Print(LogError, "Cannot write %s: %s", path.string().c_str(), error.what());
        return 1;
    }
}
