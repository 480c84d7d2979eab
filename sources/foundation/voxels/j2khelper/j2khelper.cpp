/*
 * Turns a JPEG 2000 codestream in memory into a raster of interleaved unsigned samples. OpenJPEG
 * reads the bytes through MemoryStream and decodes them into separate components, which DecodeJ2K
 * checks against each other. The shift and scale must be settled before the last step, because
 * Interleave reads them from the image that it fills. A failed check throws, and the handles then
 * free OpenJPEG's objects.
 */
#include "foundation/voxels/j2khelper/j2khelper.h"

#include "zrframework/zrassert.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
template <class T>
using Handle = std::unique_ptr<T, void (*)(T*)>;

/// OpenJPEG's stream callbacks over bytes in memory.
struct MemoryStream
{
    static OPJ_SIZE_T Read(void* out, OPJ_SIZE_T count, void* user)
    {
        auto& self = *static_cast<MemoryStream*>(user);
        count = std::min(count, self.bytes.size() - self.position);
        // OpenJPEG takes -1, not 0, as the end of the stream. A longer request is cut short first:
        // with 10 bytes left, asking for 64 gives 10, and the next call gives -1.
        if (count == 0)
            return static_cast<OPJ_SIZE_T>(-1);
        std::memcpy(out, self.bytes.data() + self.position, count);
        self.position += count;
        return count;
    }

    static OPJ_BOOL Seek(OPJ_OFF_T position, void* user)
    {
        auto& self = *static_cast<MemoryStream*>(user);
        if (position < 0 || position > std::ssize(self.bytes))
            return OPJ_FALSE;
        self.position = static_cast<size_t>(position);
        return OPJ_TRUE;
    }

    static OPJ_OFF_T Skip(OPJ_OFF_T count, void* user)
    {
        // Bounded by Seek, so a skip past the end fails and leaves the position as it was.
        return Seek(static_cast<OPJ_OFF_T>(static_cast<MemoryStream*>(user)->position) + count, user) ? count : -1;
    }

    std::span<const uint8_t> bytes;
    size_t position = 0;
};

Handle<opj_stream_t> OpenStream(MemoryStream& memory)
{
    Handle<opj_stream_t> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE), opj_stream_destroy);
    if (!stream)
        throw std::logic_error("fail to ceate stream:opj_stream_create");
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), memory.bytes.size());
    opj_stream_set_read_function(stream.get(), MemoryStream::Read);
    opj_stream_set_seek_function(stream.get(), MemoryStream::Seek);
    opj_stream_set_skip_function(stream.get(), MemoryStream::Skip);
    return stream;
}

void KeepFirstError(const char* message, void* user)
{
    Print(LogError, "[ERROR] %s", message);
    // Every message is logged, but the first becomes the text of the exception that
    // DecodeComponents throws.
    if (auto& firstError = *static_cast<std::string*>(user); firstError.empty())
        firstError = message;
}

Handle<opj_image_t> DecodeComponents(std::span<const uint8_t> codestream)
{
    std::string firstError;
    const auto check = [&](bool succeeded, const char* fallback) {
        if (!succeeded)
            throw std::logic_error(firstError.empty() ? fallback : firstError);
    };

    // Declared before the stream, as firstError is before the codec: locals are destroyed in
    // reverse order, and those two objects hold pointers to these.
    MemoryStream memory{codestream};
    const Handle<opj_stream_t> stream = OpenStream(memory);
    const Handle<opj_codec_t> codec(opj_create_decompress(OPJ_CODEC_J2K), opj_destroy_codec);
    opj_set_error_handler(codec.get(), KeepFirstError, &firstError);
    opj_set_warning_handler(
        codec.get(), [](const char* message, void*) { Print(LogWarning, "[WARNING] %s", message); }, nullptr);
    opj_set_info_handler(
        codec.get(), [](const char* message, void*) { Print(LogInfo, "[INFO] %s", message); }, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Strict mode makes OpenJPEG fail on a truncated codestream instead of returning a partly
    // decoded image.
    check(opj_setup_decoder(codec.get(), &parameters) && opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE),
          "[ERROR] openjpeg - failed to setup the decoder");

    opj_image_t* header = nullptr;
    const bool hasHeader = opj_read_header(stream.get(), codec.get(), &header);
    // Owned before the check, so that whatever a failed read left in `header` is freed when the
    // check throws.
    Handle<opj_image_t> image(header, opj_image_destroy);
    check(hasHeader && image->numcomps > 0, "[ERROR] openjpeg - failed to read the header");
    check(opj_decode(codec.get(), stream.get(), image.get()), "[ERROR] openjpeg - failed to decode image");
    for (const opj_image_comp_t& component : std::span(image->comps, image->numcomps))
        check(component.data != nullptr, "[ERROR] openjpeg - failed to decode tile");
    return image;
}

/// The least sample, or 0 if none is negative. With `isSigned`, unsigned components are sign-extended first.
int FindNegativeMinimum(std::span<opj_image_comp_t> components, bool isSigned)
{
    int minimum = 0;
    for (const opj_image_comp_t& component : components)
    {
        const int signBit = isSigned && !component.sgnd ? 1 << (component.prec - 1) : 0;
        for (OPJ_INT32& sample : std::span(component.data, size_t{component.w} * component.h))
        {
            // Flipping the sign bit and subtracting it extends the sign: at 8 bits, 200 becomes 72
            // and then -56, while 100 becomes 228 and then 100 again. A sign bit of 0 changes
            // nothing. The result is stored in place, where Interleave later reads it.
            sample = (sample ^ signBit) - signBit;
            minimum = std::min(minimum, sample);
        }
    }
    return minimum;
}

template <class T>
void Interleave(std::span<const opj_image_comp_t> components, J2KImage& image)
{
    const glm::ivec3 size = image.pixels.GetSize();
    size_t index = 0;
    for (int y = 0; y < size.y; ++y)
    {
        T* out = image.pixels.Row<T>(y);
        for (int x = 0; x < size.x; ++x, ++index)
            for (const opj_image_comp_t& component : components)
            {
                // Not negative, since the shift is at least the negated minimum. A larger shift
                // may exceed the type, so the value is capped rather than wrapped: 250 shifted by
                // 10 gives 255 in 8 bits.
                const int value = component.data[index] + image.shift;
                *out++ = static_cast<T>(image.scale != 1 ? StretchTwelveBits(value)
                                                         : std::min<int>(value, std::numeric_limits<T>::max()));
            }
    }
}
} // namespace

J2KImage DecodeJ2K(const uint8_t* codestream, size_t length, bool isSigned, int leastShift)
{
    if (!codestream || length == 0)
        throw std::logic_error("input data is null");

    const Handle<opj_image_t> decoded = DecodeComponents({codestream, length});
    const std::span all(decoded->comps, decoded->numcomps);
    const opj_image_comp_t& first = all.front();
    // Interleave uses one index for all components, so their sizes must match; one precision lets
    // a single type and scale serve them all.
    for (const opj_image_comp_t& component : all)
        if (component.w != first.w || component.h != first.h || component.prec != first.prec)
            throw std::logic_error("Components have different sizes or precisions.");
    if (first.prec > 16)
        throw std::logic_error("Does not support " + std::to_string(first.prec) + " bits per sample");

    const std::span components = all.first(std::min<size_t>(all.size(), ProjectIO::FourChannels));
    const ProjectIO::DataType dataType = first.prec > 8 ? ProjectIO::UINT16 : ProjectIO::UINT8;
    const auto channels = static_cast<ProjectIO::Channels>(components.size());

    J2KImage image;
    // A least sample of -56 gives a shift of 56, unless leastShift is greater.
    image.shift = std::max(leastShift, -FindNegativeMinimum(components, isSigned));
    image.scale = first.prec == k_twelveBits ? k_twelveToSixteenBits : 1;
    image.pixels =
        Raster::ConstructEmpty(ProjectIO::DataTypeAndChannelToRasterType(dataType, channels), {first.w, first.h, 1});
    if (dataType == ProjectIO::UINT8)
        Interleave<uint8_t>(components, image);
    else
        Interleave<uint16_t>(components, image);
    return image;
}
