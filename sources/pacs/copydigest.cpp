#include "pacs/copydigest.h"

#include "zrframework/sha256.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcrleccd.h>
#include <dcmtk/dcmdata/dcrlecp.h>
#include <dcmtk/dcmdata/dcvrcs.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdecbas.h>
#include <dcmtk/dcmjpeg/djdecext.h>
#include <dcmtk/dcmjpeg/djdecsv1.h>
#include <dcmtk/dcmjpls/djcodecd.h>
#include <dcmtk/dcmjpls/djcparam.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace
{
using CopyDigest::Outcome;
using CopyDigest::Values;

/// The bytes of a data set written at a time for a digest; enough that an instance takes a few rounds.
constexpr size_t k_bufferBytes = 256 * 1024;
/// The most that a Pixel Data element of defined length holds.
constexpr uint64_t k_mostPixelBytes = 0xFFFFFFFE;

/// A digest of what the toolkit writes, a buffer at a time, until its owner asks it to stop.
class DigestWriter
{
public:
    /// Each digest begins with what it digests, so that no stream of one kind is taken for one of another.
    DigestWriter(const std::string& kind, std::stop_token stop) : m_stop(std::move(stop)), m_buffer(k_bufferBytes)
    {
        m_digest.Append(kind.data(), kind.size());
    }

    bool IsStopped() const { return m_stop.stop_requested(); }

    /// Appends the object as `write` writes it to a stream; unreadable if the toolkit cannot write it.
    template <typename Write>
    Outcome AppendWritten(DcmObject& object, Write write)
    {
        DcmOutputBufferStream stream(m_buffer.data(), m_buffer.size());
        object.transferInit();
        OFCondition written = EC_StreamNotifyClient;
        while (written == EC_StreamNotifyClient && !IsStopped())
        {
            written = write(stream);
            void* bytes = nullptr;
            offile_off_t length = 0;
            stream.flushBuffer(bytes, length);
            m_digest.Append(bytes, size_t(length));
        }
        object.transferEnd();
        if (written == EC_StreamNotifyClient)
            return Outcome::Stopped;
        return written.good() ? Outcome::Told : Outcome::Unreadable;
    }
    /// Appends the element as Implicit VR Little Endian gives it.
    Outcome AppendImplicit(DcmObject& element)
    {
        return AppendWritten(element, [&element](DcmOutputStream& stream) {
            return element.write(stream, EXS_LittleEndianImplicit, EET_ExplicitLength, nullptr);
        });
    }
    /// Appends the tag and length of an element as Implicit VR Little Endian gives them.
    void AppendTagAndLength(const DcmTagKey& tag, Uint32 length)
    {
        AppendLittleEndian(tag.getGroup());
        AppendLittleEndian(tag.getElement());
        AppendLittleEndian(length);
    }
    void Append(const void* bytes, size_t length) { m_digest.Append(bytes, length); }
    std::string Finish() { return m_digest.FinalText(); }

private:
    template <typename Number>
    void AppendLittleEndian(Number value)
    {
        Uint8 bytes[sizeof(Number)];
        for (size_t index = 0; index < sizeof(Number); ++index)
            bytes[index] = Uint8(value >> (8 * index));
        m_digest.Append(bytes, sizeof(bytes));
    }

    const std::stop_token m_stop;
    std::vector<Uint8> m_buffer;
    SHA256 m_digest;
};

/// The bytes of one decoded frame, by the data set's Rows, Columns, Samples per Pixel and Bits Allocated; nothing if
/// they are not whole bytes.
std::optional<uint64_t> FrameBytesOf(DcmDataset& dataset)
{
    Uint16 rows = 0, columns = 0, samples = 1, bitsAllocated = 0;
    dataset.findAndGetUint16(DCM_Rows, rows);
    dataset.findAndGetUint16(DCM_Columns, columns);
    dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
    dataset.findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    if (bitsAllocated == 0 || bitsAllocated % 8 != 0)
        return std::nullopt;
    const uint64_t bytes = uint64_t(rows) * columns * samples * (bitsAllocated / 8);
    if (bytes == 0)
        return std::nullopt;
    return bytes;
}

int FrameCountOf(DcmDataset& dataset)
{
    Sint32 frames = 1;
    dataset.findAndGetSint32(DCM_NumberOfFrames, frames);
    return std::max<Sint32>(frames, 1);
}

/// Lets go of the compressed fragments from `first` to before `end`, which the toolkit reads again from the file where
/// it needs them, so that no more of them stays in memory than one frame's.
void LetGoOfFragments(DcmPixelSequence& fragments, Uint32 first, Uint32 end)
{
    for (Uint32 index = first; index < end && index < fragments.card(); ++index)
    {
        DcmPixelItem* fragment = nullptr;
        if (fragments.getItem(fragment, index).good())
            fragment->compact();
    }
}

/// Appends the compressed pixel data as Implicit VR Little Endian gives it once decoded: its tag and length, then its
/// frames, decoded one at a time into one buffer, and a byte that pads it to an even length.
Outcome AppendDecodedFrames(DigestWriter& writer, DcmDataset& dataset, DcmPixelData& pixels)
{
    const std::optional<uint64_t> frameBytes = FrameBytesOf(dataset);
    if (!frameBytes)
        return Outcome::Unreadable;
    const int frames = FrameCountOf(dataset);
    const uint64_t total = *frameBytes * uint64_t(frames);
    const uint64_t padded = total + total % 2;
    // No uncompressed copy holds more; beyond it, what a header declares is not decoded.
    if (*frameBytes > CopyDigest::k_maxFrameBytes || padded > k_mostPixelBytes)
        return Outcome::TooLarge;
    DcmPixelSequence* fragments = nullptr;
    if (pixels.getEncapsulatedRepresentation(dataset.getOriginalXfer(), nullptr, fragments).bad() || !fragments)
        return Outcome::Unreadable;
    writer.AppendTagAndLength(DCM_PixelData, Uint32(padded));

    // The toolkit asks for a buffer of an even size.
    std::vector<Uint8> frame(*frameBytes + *frameBytes % 2);
    Uint32 fragment = 0;
    for (int index = 0; index < frames; ++index)
    {
        if (writer.IsStopped())
            return Outcome::Stopped;
        const Uint32 first = fragment;
        OFString colourModel;
        const OFCondition decoded = pixels.getUncompressedFrame(&dataset, Uint32(index), fragment, frame.data(),
                                                                Uint32(frame.size()), colourModel);
        LetGoOfFragments(*fragments, first, fragment);
        if (decoded.bad())
            return Outcome::Unreadable;
        writer.Append(frame.data(), size_t(*frameBytes));
    }
    const Uint8 padding = 0;
    if (padded != total)
        writer.Append(&padding, 1);
    return Outcome::Told;
}

/// Appends the Photometric Interpretation that the compressed pixels have once decoded.
Outcome AppendDecodedColourModel(DigestWriter& writer, DcmDataset& dataset, DcmPixelData& pixels)
{
    OFString model;
    DcmCodeString element(DCM_PhotometricInterpretation);
    if (pixels.getDecompressedColorModel(&dataset, model).bad() || element.putOFStringArray(model).bad())
        return Outcome::Unreadable;
    return writer.AppendImplicit(element);
}

/// The top-level Pixel Data of the data set, or null.
DcmPixelData* FindPixelData(DcmDataset& dataset)
{
    DcmElement* element = nullptr;
    const bool isFound = dataset.findAndGetElement(DCM_PixelData, element).good() && element->ident() == EVR_PixelData;
    return isFound ? static_cast<DcmPixelData*>(element) : nullptr;
}

/// The elements that a digest of values leaves out: those that compressing an instance adds or changes, and the
/// group lengths, which depend on the syntax.
bool IsLeftOutOfValues(const DcmTagKey& tag) { return tag.getElement() == 0 || tag == DCM_DerivationDescription; }

/// What a digest of values makes of the pixels and of the colour model, which decoding them may change.
enum class Pixels
{
    Decoded,
    LeftOut
};

Values DigestValues(DcmDataset& dataset, Pixels pixels, std::stop_token stop)
{
    DigestWriter writer(pixels == Pixels::Decoded ? "values" : "values beside the pixels", std::move(stop));
    const bool isCompressed = DcmXfer(dataset.getOriginalXfer()).isEncapsulated();
    DcmPixelData* const compressed = isCompressed ? FindPixelData(dataset) : nullptr;
    for (DcmObject* element = dataset.nextInContainer(nullptr); element; element = dataset.nextInContainer(element))
    {
        const DcmTagKey tag = element->getTag();
        const bool isOfPixels = tag == DCM_PhotometricInterpretation || tag == DCM_PixelData;
        if (IsLeftOutOfValues(tag) || (pixels == Pixels::LeftOut && isOfPixels))
            continue;
        Outcome appended = Outcome::Unreadable;
        if (compressed && tag == DCM_PhotometricInterpretation)
            appended = AppendDecodedColourModel(writer, dataset, *compressed);
        else if (isCompressed && tag == DCM_PixelData)
            appended = compressed ? AppendDecodedFrames(writer, dataset, *compressed) : Outcome::Unreadable;
        else
            appended = writer.AppendImplicit(*element);
        if (appended != Outcome::Told)
            return {appended};
    }
    return {Outcome::Told, writer.Finish()};
}

/// The digest of the data set of the file, read a value at a time as the digest needs it; unreadable if it cannot be
/// read.
Values DigestFile(const std::string& path, Pixels pixels, std::stop_token stop)
{
    DcmFileFormat file;
    if (file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength).bad())
        return {Outcome::Unreadable};
    return DigestValues(*file.getDataset(), pixels, std::move(stop));
}
} // namespace

namespace CopyDigest
{
std::string DigestAsItCame(DcmDataset& dataset)
{
    const E_TransferSyntax sent = dataset.getOriginalXfer();
    const E_TransferSyntax syntax = DcmXfer(sent).isEncapsulated() ? sent : EXS_LittleEndianImplicit;
    DigestWriter writer(std::string("as it came in ") + DcmXfer(syntax).getXferID(), {});
    const Outcome written = writer.AppendWritten(dataset, [&](DcmOutputStream& stream) {
        return dataset.write(stream, syntax, EET_ExplicitLength, nullptr, EGL_recalcGL);
    });
    return written == Outcome::Told ? writer.Finish() : std::string();
}

Values DigestValuesOf(DcmDataset& dataset, std::stop_token stop)
{
    return DigestValues(dataset, Pixels::Decoded, std::move(stop));
}

Values DigestValuesOfFile(const std::string& path, std::stop_token stop)
{
    return DigestFile(path, Pixels::Decoded, std::move(stop));
}

std::string DigestValuesBesidePixelsOf(DcmDataset& dataset)
{
    return DigestValues(dataset, Pixels::LeftOut, {}).digest;
}

std::string DigestValuesBesidePixelsOfFile(const std::string& path)
{
    return DigestFile(path, Pixels::LeftOut, {}).digest;
}

Decoders::Decoders()
{
    const auto& jpeg = *m_parameters.emplace_back(
        std::make_unique<DJCodecParameter>(ECC_lossyYCbCr, EDC_photometricInterpretation, EUC_default, EPC_default));
    const auto& jpegLs = *m_parameters.emplace_back(std::make_unique<DJLSCodecParameter>());
    const auto& rle = *m_parameters.emplace_back(std::make_unique<DcmRLECodecParameter>());
    std::pair<std::unique_ptr<DcmCodec>, const DcmCodecParameter*> codecs[] = {
        {std::make_unique<DJDecoderBaseline>(), &jpeg},         {std::make_unique<DJDecoderExtended>(), &jpeg},
        {std::make_unique<DJDecoderP14SV1>(), &jpeg},           {std::make_unique<DJLSLosslessDecoder>(), &jpegLs},
        {std::make_unique<DJLSNearLosslessDecoder>(), &jpegLs}, {std::make_unique<DcmRLECodecDecoder>(), &rle},
    };
    for (auto& [codec, parameter] : codecs)
    {
        if (DcmCodecList::registerCodec(codec.get(), nullptr, parameter).good())
            m_codecs.push_back(std::move(codec));
    }
}

Decoders::~Decoders()
{
    for (const std::unique_ptr<DcmCodec>& codec : m_codecs)
        DcmCodecList::deregisterCodec(codec.get());
}
} // namespace CopyDigest
