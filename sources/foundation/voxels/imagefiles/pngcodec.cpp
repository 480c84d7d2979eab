/*
 * Reads and writes PNG in memory through libpng. The read and write structs carry two pointers:
 * one to the ErrorTrap, through which OnError leaves the library, and one to the bytes being
 * consumed or appended. Decoding first reads the header and settles the conversions, then makes a
 * raster to match, then fills it. Objects with destructors stay outside the trapped calls.
 */
#include "foundation/voxels/imagefiles/imagecodecs.h"

#include "foundation/voxels/imagefiles/errortrap.h"

#include <png.h>

#include <cstring>

namespace
{
/// Deflate cannot expand by more than this, so a header that asks for more is lying.
constexpr uint64_t k_maxDeflateRatio = 1032;

void OnError(png_structp png, png_const_charp message)
{
    static_cast<ErrorTrap*>(png_get_error_ptr(png))->Fail(message);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, size_t count)
{
    // Advances the caller's span itself, so it always holds what is still unread.
    auto& remaining = *static_cast<std::span<const uint8_t>*>(png_get_io_ptr(png));
    if (count > remaining.size())
        png_error(png, "the file is truncated");
    std::memcpy(out, remaining.data(), count);
    remaining = remaining.subspan(count);
}

void ReadHeader(png_structp png, png_infop info, size_t fileSize)
{
    png_read_info(png, info);
    // Checked before any raster is made. A file of 100 bytes can hold at most 103200 bytes of
    // rows, so a 1000 x 1000 RGB image, needing 3000000, is refused. The row size is that of the
    // file, before expansion.
    if (uint64_t{png_get_rowbytes(png, info)} * png_get_image_height(png, info) > fileSize * k_maxDeflateRatio)
        png_error(png, "the file is too short for its image");

    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    else if (png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // PNG stores 16-bit samples with the high byte first; 8-bit images are unaffected.
    png_set_swap(png);
    png_set_interlace_handling(png);
    // Applies the requests above, so it must follow them. From here on the channels and depth
    // reported are those of the decoded rows.
    png_read_update_info(png, info);
}

struct Decoder
{
    // Also runs after a failed Start, when either pointer may still be null.
    ~Decoder() { png_destroy_read_struct(&png, &info, nullptr); }

    /// Reads the header of `file`, which must outlive the decoder.
    void Start(std::span<const uint8_t>& file)
    {
        trap.Run([&] {
            png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &trap, OnError, IgnoreWarning);
            // Given a null struct this returns null too, so the one test below covers both
            // allocations.
            info = png_create_info_struct(png);
            if (!info)
                trap.Fail("out of memory");
            png_set_read_fn(png, &file, ReadBytes);
            // The size is taken before the header is read, while the span still covers the whole
            // file.
            ReadHeader(png, info, file.size());
        });
    }

    ImageHeader GetHeader() const
    {
        const auto channels = static_cast<ProjectIO::Channels>(png_get_channels(png, info));
        // Depths below 8 have been expanded by now, which leaves 8 and 16.
        const ProjectIO::DataType dataType = png_get_bit_depth(png, info) == 16 ? ProjectIO::UINT16 : ProjectIO::UINT8;
        return {{png_get_image_width(png, info), png_get_image_height(png, info)},
                ProjectIO::DataTypeAndChannelToRasterType(dataType, channels)};
    }

    ErrorTrap trap;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Holds the pointers outside the trapped calls, so they are released after a jump as well.
struct Encoder
{
    ~Encoder() { png_destroy_write_struct(&png, &info); }

    ErrorTrap trap;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void AppendBytes(png_structp png, png_bytep bytes, size_t count)
{
    auto& file = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    file.insert(file.end(), bytes, bytes + count);
}

void WriteHeader(png_structp png, png_infop info, const Raster& image)
{
    constexpr std::array k_colorTypes{PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                      PNG_COLOR_TYPE_RGBA};
    const bool isWide = image.GetComponentType() == ProjectIO::UINT16;
    const bool fits = isWide || image.GetComponentType() == ProjectIO::UINT8;
    // One to four channels pick grey, grey with alpha, RGB and RGBA: three channels take index 2.
    png_set_IHDR(png, info, image.GetSize().x, image.GetSize().y, isWide ? 16 : 8,
                 k_colorTypes[fits ? image.GetChannelCount() - 1 : 0], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Affects the rows only, and so is set after the header and before the first row.
    png_set_swap(png);
}
} // namespace

ImageHeader ReadPNGHeader(std::span<const uint8_t> file)
{
    Decoder decoder;
    // The decoder keeps the address of this parameter, which lives until the function returns.
    decoder.Start(file);
    return decoder.GetHeader();
}

Raster DecodePNG(std::span<const uint8_t> file)
{
    Decoder decoder;
    decoder.Start(file);
    const ImageHeader header = decoder.GetHeader();
    Raster image = Raster::ConstructEmpty(header.type, {header.size, 1});
    // Built outside the trap, as a vector must not be jumped over.
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.GetSize().y; ++y)
        rows.push_back(image.GetScanLinePtr(y, 0));

    decoder.trap.Run([&] {
        png_read_image(decoder.png, rows.data());
        // Reads on to the end chunk, so a file cut off after its pixels still fails.
        png_read_end(decoder.png, nullptr);
    });
    return image;
}

std::vector<uint8_t> EncodePNG(const Raster& image)
{
    std::vector<uint8_t> file;
    Encoder encoder;
    auto& png = encoder.png;
    encoder.trap.Run([&] {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoder.trap, OnError, IgnoreWarning);
        encoder.info = png_create_info_struct(png);
        if (!encoder.info)
            encoder.trap.Fail("out of memory");
        // Memory needs no flushing, so that callback does nothing.
        png_set_write_fn(png, &file, AppendBytes, [](png_structp) {});
        WriteHeader(png, encoder.info, image);
        for (int y = image.GetSize().y; y-- > 0;)
            png_write_row(png, image.GetScanLinePtr(y, 0));
        png_write_end(png, nullptr);
    });
    return file;
}
