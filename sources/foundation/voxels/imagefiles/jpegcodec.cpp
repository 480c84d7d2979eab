/*
 * Reads and writes JPEG in memory through libjpeg. Every library call that can fail runs inside
 * the trap of the codec's ErrorManager, which turns a fatal error or a damage warning into an
 * exception. Decoder and Encoder extend the library's own structs, so a callback can cast the
 * pointer it receives back to them, and their destructors release the library's memory on failure
 * too.
 */
#include "foundation/voxels/imagefiles/imagecodecs.h"

#include "foundation/voxels/imagefiles/errortrap.h"

#include <cstdlib>

#include <jpeglib.h>
// The message codes depend on the configuration that jpeglib.h brings.
#include <jerror.h>

namespace
{
struct ErrorManager : jpeg_error_mgr
{
    ErrorManager()
    {
        // Fills in the whole table, so the two replacements must follow it.
        jpeg_std_error(this);
        error_exit = ErrorExit;
        emit_message = OnMessage;
    }

    static void ErrorExit(j_common_ptr codec)
    {
        char message[JMSG_LENGTH_MAX];
        codec->err->format_message(codec, message);
        // The trap copies the text before it jumps, as this stack frame is then gone.
        static_cast<ErrorManager*>(codec->err)->trap.Fail(message);
    }

    /// After most warnings the library goes on with made-up pixels.
    static void OnMessage(j_common_ptr codec, int level)
    {
        // Levels from 0 up are trace messages and are dropped. The three codes excepted below do
        // not stop the decoding.
        const bool isWarning = level < 0;
        const int code = codec->err->msg_code;
        if (isWarning && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM && code != JWRN_EXTRANEOUS_DATA)
            ErrorExit(codec);
    }

    ErrorTrap trap;
};

struct Decoder : jpeg_decompress_struct
{
    // Zeroed, so that destroying is harmless even if creation never ran. The error manager must be
    // set before creation, which may already report an error.
    Decoder() : jpeg_decompress_struct{} { err = &errors; }
    ~Decoder() { jpeg_destroy_decompress(this); }

    /// Within the trap.
    void Start(std::span<const uint8_t> file)
    {
        jpeg_create_decompress(this);
        jpeg_mem_src(this, file.data(), file.size());
        jpeg_read_header(this, TRUE);
    }

    /// Once the output dimensions are known. More than four components give no type.
    ImageHeader GetHeader() const
    {
        const auto channels = static_cast<ProjectIO::Channels>(output_components);
        return {{output_width, output_height}, ProjectIO::DataTypeAndChannelToRasterType(ProjectIO::UINT8, channels)};
    }

    ErrorManager errors;
};

/// Compresses into a vector that doubles whenever it is full.
struct Encoder : jpeg_compress_struct
{
    Encoder() : jpeg_compress_struct{}
    {
        err = &errors;
        destination.init_destination = [](j_compress_ptr codec) { Grow(codec); };
        destination.empty_output_buffer = Grow;
        // Cuts off the unused tail: 12288 bytes with 5000 free leave 7288.
        destination.term_destination = [](j_compress_ptr codec) {
            auto& bytes = static_cast<Encoder*>(codec)->file;
            bytes.resize(bytes.size() - codec->dest->free_in_buffer);
        };
    }
    ~Encoder() { jpeg_destroy_compress(this); }

    static boolean Grow(j_compress_ptr codec)
    {
        auto& bytes = static_cast<Encoder*>(codec)->file;
        // The library asks for more only when the buffer is full, so all of it counts as used. The
        // sizes run 4096, 12288, 28672. Resizing may move the bytes, hence the new pointer.
        const size_t used = bytes.size();
        bytes.resize(2 * used + 4096);
        codec->dest->next_output_byte = bytes.data() + used;
        codec->dest->free_in_buffer = bytes.size() - used;
        return TRUE;
    }

    ErrorManager errors;
    jpeg_destination_mgr destination{};
    std::vector<uint8_t> file;
};
} // namespace

ImageHeader ReadJPEGHeader(std::span<const uint8_t> file)
{
    Decoder decoder;
    decoder.errors.trap.Run([&] {
        decoder.Start(file);
        // Computes the output size without decoding any pixels.
        jpeg_calc_output_dimensions(&decoder);
    });
    return decoder.GetHeader();
}

Raster DecodeJPEG(std::span<const uint8_t> file)
{
    Decoder decoder;
    decoder.errors.trap.Run([&] {
        decoder.Start(file);
        jpeg_start_decompress(&decoder);
    });

    // The raster is made between two traps, because a long jump must not skip its destructor.
    const ImageHeader header = decoder.GetHeader();
    Raster image = Raster::ConstructEmpty(header.type, {header.size, 1});
    if (!image.Valid())
        throw std::runtime_error("the image has more than four components");

    decoder.errors.trap.Run([&] {
        while (decoder.output_scanline < decoder.output_height)
        {
            // Rows go straight into the raster. The library counts the scanlines, which ends the
            // loop.
            JSAMPROW row = image.GetScanLinePtr(static_cast<int>(decoder.output_scanline), 0);
            jpeg_read_scanlines(&decoder, &row, 1);
        }
        jpeg_finish_decompress(&decoder);
    });
    return image;
}

std::vector<uint8_t> EncodeJPEG(const Raster& image, int quality)
{
    if (image.GetDataType() != Raster::RGB8)
        throw std::runtime_error("only 8-bit RGB images can be stored as JPEG");

    Encoder encoder;
    encoder.errors.trap.Run([&] {
        jpeg_create_compress(&encoder);
        // Only after creation, which clears the struct except for its error manager.
        encoder.dest = &encoder.destination;
        encoder.image_width = image.GetSize().x;
        encoder.image_height = image.GetSize().y;
        encoder.input_components = 3;
        encoder.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so that is set first.
        jpeg_set_defaults(&encoder);
        jpeg_set_quality(&encoder, quality, TRUE);
        jpeg_start_compress(&encoder, TRUE);
        for (int y = image.GetSize().y; y-- > 0;)
        {
            // The library takes a mutable pointer but only reads the row.
            auto row = const_cast<JSAMPROW>(image.GetScanLinePtr(y, 0));
            jpeg_write_scanlines(&encoder, &row, 1);
        }
        jpeg_finish_compress(&encoder);
    });
    // A member is not moved implicitly on return.
    return std::move(encoder.file);
}
