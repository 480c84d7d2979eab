#include "foundation/voxels/readers/dicom/dicomparser.h"

#include "foundation/voxels/readers/dicom/dicomseries.h"

#include "foundation/voxels/readers/readersupport.h"
#include "zrframework/zrbounds.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <ranges>
#include <utility>

using Readers::Require;

namespace Dicom
{
namespace
{
constexpr size_t k_preambleBytes = 128;
constexpr std::string_view k_magic = "DICM";
constexpr uint32_t k_undefinedLength = 0xFFFFFFFF;
constexpr int k_maxNesting = 64;

enum Group : uint16_t
{
    MetaGroup = 0x0002,
    IdentifyingGroup = 0x0008,
    ItemGroup = 0xFFFE
};

/// The group in the high half, the element in the low.
enum Tag : uint32_t
{
    MetaGroupLength = 0x0002'0000,
    TransferSyntaxUid = 0x0002'0010,
    AcquisitionDate = 0x0008'0022,
    AcquisitionTime = 0x0008'0032,
    Modality = 0x0008'0060,
    StudyDescription = 0x0008'1030,
    SeriesDescription = 0x0008'103E,
    SliceThickness = 0x0018'0050,
    SpacingBetweenSlices = 0x0018'0088,
    StudyInstanceUid = 0x0020'000D,
    SeriesInstanceUid = 0x0020'000E,
    StudyId = 0x0020'0010,
    SeriesNumber = 0x0020'0011,
    InstanceNumber = 0x0020'0013,
    ImagePosition = 0x0020'0032,
    ImageOrientation = 0x0020'0037,
    SliceLocation = 0x0020'1041,
    SamplesPerPixel = 0x0028'0002,
    PlanarConfiguration = 0x0028'0006,
    NumberOfFrames = 0x0028'0008,
    Rows = 0x0028'0010,
    Columns = 0x0028'0011,
    PixelSpacing = 0x0028'0030,
    PixelMeasures = 0x0028'9110,
    BitsAllocated = 0x0028'0100,
    BitsStored = 0x0028'0101,
    PixelRepresentation = 0x0028'0103,
    WindowCenter = 0x0028'1050,
    WindowWidth = 0x0028'1051,
    RescaleIntercept = 0x0028'1052,
    RescaleSlope = 0x0028'1053,
    PixelValueTransformation = 0x0028'9145,
    SharedFunctionalGroups = 0x5200'9229,
    PerFrameFunctionalGroups = 0x5200'9230,
    GridFrameOffsetVector = 0x3004'000C,
    PixelData = 0x7FE0'0010,
    Item = 0xFFFE'E000,
    ItemEnd = 0xFFFE'E00D,
    SequenceEnd = 0xFFFE'E0DD
};

enum class Encoding
{
    Implicit,
    LittleEndian,
    BigEndian
};

/// In the order of DICOM_eType.
constexpr std::string_view k_typeCodes[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD",
                                            "IS", "LO", "LT", "OB", "OW", "OF", "PN", "SH", "SL",
                                            "SQ", "SS", "ST", "TM", "UI", "UL", "US", "UT", "UN"};
constexpr std::string_view k_codesWithLongLength[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                                      "SV", "UC", "UN", "UR", "UT", "UV"};

/// How much of a file in a transfer syntax is read.
enum class Reading
{
    Whole,
    /// Its header, and not its pixels, which no decoder here reads; they are encapsulated.
    HeaderOnly,
    /// Nothing: its data set is deflated.
    Nothing
};

struct TransferSyntax
{
    std::string_view uid;
    /// As the user is told of one whose pixels are not read.
    std::string_view name;
    Encoding encoding = Encoding::LittleEndian;
    bool isJpeg = false;
    bool isJ2K = false;
    Reading reading = Reading::Whole;
};

/// Of a syntax whose pixels are not read. The data set of each is explicit little endian.
constexpr TransferSyntax Unread(std::string_view uid, std::string_view name, Reading reading = Reading::HeaderOnly)
{
    return {uid, name, Encoding::LittleEndian, false, false, reading};
}

/// The transfer syntaxes known here. The JPEG-LS ones are JPEG to the parser, but no decoder of theirs is registered.
constexpr TransferSyntax k_transferSyntaxes[] = {
    {"1.2.840.10008.1.2", {}, Encoding::Implicit},
    {"1.2.840.10008.1.2.1", {}, Encoding::LittleEndian},
    {"1.2.840.10008.1.2.2", {}, Encoding::BigEndian},
    {"1.2.840.10008.1.2.4.50", {}, Encoding::LittleEndian, true},
    {"1.2.840.10008.1.2.4.51", {}, Encoding::LittleEndian, true},
    {"1.2.840.10008.1.2.4.55", {}, Encoding::LittleEndian, true},
    {"1.2.840.10008.1.2.4.57", {}, Encoding::LittleEndian, true},
    {"1.2.840.10008.1.2.4.58", {}, Encoding::LittleEndian, true},
    {"1.2.840.10008.1.2.4.70", {}, Encoding::LittleEndian, true},
    {"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless", Encoding::LittleEndian, true, false, Reading::HeaderOnly},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS Near-Lossless", Encoding::LittleEndian, true, false, Reading::HeaderOnly},
    {"1.2.840.10008.1.2.4.90", {}, Encoding::LittleEndian, true, true},
    {"1.2.840.10008.1.2.4.91", {}, Encoding::LittleEndian, true, true},
    Unread("1.2.840.10008.1.2.1.98", "Encapsulated Uncompressed Explicit VR Little Endian"),
    Unread("1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian", Reading::Nothing),
    Unread("1.2.840.10008.1.2.4.52", "JPEG Extended (Process 3 and 5)"),
    Unread("1.2.840.10008.1.2.4.53", "JPEG Spectral Selection, Non-Hierarchical (Process 6 and 8)"),
    Unread("1.2.840.10008.1.2.4.54", "JPEG Spectral Selection, Non-Hierarchical (Process 7 and 9)"),
    Unread("1.2.840.10008.1.2.4.56", "JPEG Full Progression, Non-Hierarchical (Process 11 and 13)"),
    Unread("1.2.840.10008.1.2.4.92", "JPEG 2000 Part 2 Multi-component Lossless"),
    Unread("1.2.840.10008.1.2.4.93", "JPEG 2000 Part 2 Multi-component"),
    Unread("1.2.840.10008.1.2.4.94", "JPIP Referenced"),
    Unread("1.2.840.10008.1.2.4.95", "JPIP Referenced Deflate", Reading::Nothing),
    Unread("1.2.840.10008.1.2.4.100", "MPEG2 Main Profile / Main Level"),
    Unread("1.2.840.10008.1.2.4.101", "MPEG2 Main Profile / High Level"),
    Unread("1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264 High Profile / Level 4.1"),
    Unread("1.2.840.10008.1.2.4.103", "MPEG-4 AVC/H.264 BD-compatible High Profile / Level 4.1"),
    Unread("1.2.840.10008.1.2.4.104", "MPEG-4 AVC/H.264 High Profile / Level 4.2 For 2D Video"),
    Unread("1.2.840.10008.1.2.4.105", "MPEG-4 AVC/H.264 High Profile / Level 4.2 For 3D Video"),
    Unread("1.2.840.10008.1.2.4.106", "MPEG-4 AVC/H.264 Stereo High Profile / Level 4.2"),
    Unread("1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile / Level 5.1"),
    Unread("1.2.840.10008.1.2.4.108", "HEVC/H.265 Main 10 Profile / Level 5.1"),
    Unread("1.2.840.10008.1.2.4.110", "JPEG XL Lossless"),
    Unread("1.2.840.10008.1.2.4.111", "JPEG XL JPEG Recompression"),
    Unread("1.2.840.10008.1.2.4.112", "JPEG XL"),
    Unread("1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Lossless"),
    Unread("1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 with RPCL Options Lossless"),
    Unread("1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000"),
    Unread("1.2.840.10008.1.2.5", "RLE Lossless"),
};

std::string_view AsText(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

uint32_t AsUnsigned(Bytes bytes, Encoding encoding)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        value = value << 8 | bytes[encoding == Encoding::BigEndian ? i : bytes.size() - 1 - i];
    return value;
}

/// Where the number that a text starts with begins, as from_chars reads it: after spaces and a plus sign.
std::string_view FromSign(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '+'))
        text.remove_prefix(1);
    return text;
}

/// Of the exponent of a number as from_chars reads it, its value in doubles, which no exponent of a text overflows but
/// to the infinities.
double ReadExponent(std::string_view digits)
{
    digits.remove_prefix(digits.starts_with('+') ? 1 : 0);
    double exponent = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec == std::errc::result_out_of_range)
        exponent = digits.starts_with('-') ? -INFINITY : INFINITY;
    return exponent;
}

/// A number as from_chars reads it, in its digits and the power of ten that they are scaled by.
struct Notation
{
    std::string_view mantissa;
    double exponent = 0;

    explicit Notation(std::string_view number)
        : mantissa(number.substr(0, number.find_first_of("eE"))),
          exponent(mantissa.size() == number.size() ? 0 : ReadExponent(number.substr(mantissa.size() + 1)))
    {
    }

    /// Where the point stands among the digits, or after them.
    size_t FindPoint() const { return std::min(mantissa.find('.'), mantissa.size()); }

    /// A unit of its last digit, as "-120.25" gives 0.01 and "1.5e2" 10.
    double FindLastDigit() const
    {
        const size_t point = FindPoint();
        const auto decimals = static_cast<double>(point == mantissa.size() ? 0 : mantissa.size() - point - 1);
        return std::pow(10.0, exponent - decimals);
    }

    /// Of a number other than 0, whether it lies below 1 in size.
    bool IsBelowOne() const
    {
        const size_t point = FindPoint();
        const size_t first = mantissa.find_first_of("123456789");
        const double power =
            first < point ? static_cast<double>(point - first - 1) : -static_cast<double>(first - point);
        return power + exponent < 0;
    }
};

/// The number that a decimal text starts with, after its spaces and a plus sign, as far as it is one.
template <class Number>
struct Decimal
{
    /// As it is written; empty where the text starts with none.
    std::string_view written;
    /// To every digit that a Number holds: NaN where there is none, and beyond the Numbers, infinite or 0 as its
    /// exponent tells.
    Number value = std::numeric_limits<Number>::quiet_NaN();
    /// Whether it lies beyond the Numbers, so that its value is not read but for its sign and size.
    bool isBeyond = false;

    /// A unit of its last digit, as "-120.25" gives 0.01 and "1.5e2" 10; 0 where that is not known: where the value is
    /// not read, as it is no finite Number or lies beyond them, or where its digit lies beyond what a Number holds.
    /// Worked out only where it is asked for, as few values are weighed by their digits.
    Number FindLastDigit() const
    {
        if (isBeyond || !std::isfinite(value))
            return 0;
        const auto digit = static_cast<Number>(Notation(written).FindLastDigit());
        return std::isfinite(digit) ? digit : 0;
    }
};

/// The value and its last digit both come from what is read of the text, so that they cannot disagree.
template <class Number>
Decimal<Number> ReadDecimal(std::string_view text)
{
    text = FromSign(text);
    Decimal<Number> decimal;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), decimal.value);
    if (error == std::errc::invalid_argument)
        return decimal;
    decimal.written = {text.data(), static_cast<size_t>(end - text.data())};
    decimal.isBeyond = error == std::errc::result_out_of_range;
    if (decimal.isBeyond)
    {
        const Number size = Notation(decimal.written).IsBelowOne() ? 0 : std::numeric_limits<Number>::infinity();
        decimal.value = decimal.written.starts_with('-') ? -size : size;
    }
    return decimal;
}

/// The number that a decimal text starts with, to every digit that a double holds: NaN where it starts with none, and
/// infinite where it is too large for a double.
double AsDecimal(std::string_view text) { return ReadDecimal<double>(text).value; }

/// The values after the first `index` of those that backslashes separate.
std::string_view SkipValues(std::string_view text, int index)
{
    for (; index > 0; --index)
        text.remove_prefix(text.find('\\') == text.npos ? text.size() : text.find('\\') + 1);
    return text;
}

/// The number that one of the values, which backslashes separate, starts with; 0 if there is none, or it is not finite.
template <class Number>
Number AsNumber(std::string_view text, int index = 0)
{
    text = SkipValues(text, index);
    Number value = 0;
    if constexpr (std::is_floating_point_v<Number>)
        value = ReadDecimal<Number>(text).value;
    else
    {
        text = FromSign(text);
        std::from_chars(text.data(), text.data() + text.size(), value);
    }
    return std::isfinite(value) ? value : 0;
}

/// Whether a value goes on past the number that it starts with, as ReadDecimal finds it, but for its padding.
bool GoesOnPast(std::string_view value, std::string_view number)
{
    const auto isPadding = [](char character) { return character == ' ' || character == '\0'; };
    return !number.empty() &&
           !std::ranges::all_of(value.substr(static_cast<size_t>(number.end() - value.begin())), isPadding);
}

/// Of a decimal text, the values that backslashes separate, as many as are meant, each read once as a float: the
/// number that it starts with, and whether it goes on past it but for its padding, as "1,5" of a writer of decimal
/// commas, "1.5.2" or "1.5abc" do. Any further values are not read, and not looked at.
class ValuesRead
{
public:
    /// Of so many values at most, what is read is kept; of any further values that are meant, only whether they go on.
    static constexpr int k_kept = 6;

    ValuesRead(std::string_view text, int meant)
    {
        for (int index = 0; index < meant; ++index)
        {
            const size_t end = std::min(text.find('\\'), text.size());
            const std::string_view value = text.substr(0, end);
            const Decimal<float> decimal = ReadDecimal<float>(value);
            m_goesOn = m_goesOn || GoesOnPast(value, decimal.written);
            if (index < k_kept)
                m_kept[static_cast<size_t>(index)] = decimal;
            m_given = index + 1;
            if (end == text.size())
                break;
            text.remove_prefix(end + 1);
        }
    }

    bool GoesOn() const { return m_goesOn; }

    /// As AsNumber takes it: 0 where it holds no number, that number is no finite float, or it is not given.
    float Take(int index) const
    {
        const float value = m_kept[static_cast<size_t>(index)].value;
        return std::isfinite(value) ? value : 0;
    }

    glm::vec3 TakeVector(int first) const { return {Take(first), Take(first + 1), Take(first + 2)}; }

    /// Of the first three values, the units of their last digits, as Decimal gives them; 0 of a value not given.
    glm::vec3 FindLastDigits() const
    {
        return {m_kept[0].FindLastDigit(), m_kept[1].FindLastDigit(), m_kept[2].FindLastDigit()};
    }

    /// Whether each of the first `count` values is given, and read as a float.
    bool IsEachRead(int count) const
    {
        if (count > m_given)
            return false;
        return std::all_of(m_kept.begin(), m_kept.begin() + std::min(count, k_kept),
                           [](const Decimal<float>& decimal) { return std::isfinite(decimal.value); });
    }

private:
    std::array<Decimal<float>, k_kept> m_kept;
    int m_given = 0;
    bool m_goesOn = false;
};

struct ElementHeader
{
    uint32_t tag = 0;
    DICOM_eType type = TYPE_Implicit;
    uint32_t length = 0;
};

ElementHeader ReadElementHeader(ZR::ByteReader& reader, Encoding encoding)
{
    const auto read = [&](size_t bytes) { return AsUnsigned(reader.ReadBytes(bytes), encoding); };
    const uint32_t group = read(2);
    const uint32_t tag = group << 16 | read(2);
    if (encoding == Encoding::Implicit || group == ItemGroup)
        return {tag, TYPE_Implicit, read(4)};

    const std::string_view code = AsText(reader.ReadBytes(2));
    const auto type =
        static_cast<DICOM_eType>(std::min<ptrdiff_t>(std::ranges::find(k_typeCodes, code) - k_typeCodes, TYPE_UN));
    const uint32_t shortLength = read(2);
    return {tag, type, std::ranges::count(k_codesWithLongLength, code) ? read(4) : shortLength};
}

/// The items of an element of unknown type are written as in an implicit file.
Encoding GetItemEncoding(const ElementHeader& sequence, Encoding encoding)
{
    return sequence.type == TYPE_UN ? Encoding::Implicit : encoding;
}

/// A sequence or an item of undefined length ends at its delimiter.
void SkipValue(ZR::ByteReader& reader, const ElementHeader& element, Encoding encoding, int depth = 0)
{
    if (element.length != k_undefinedLength)
        return reader.Skip(element.length);

    Require(depth < k_maxNesting, "Its sequences are nested too deeply");
    encoding = GetItemEncoding(element, encoding);
    for (;;)
    {
        const size_t start = reader.Tell();
        const ElementHeader inner = ReadElementHeader(reader, encoding);
        if (inner.tag == SequenceEnd && element.tag == Item)
            return reader.Seek(start);
        if (inner.tag == (element.tag == Item ? ItemEnd : SequenceEnd))
            return;
        SkipValue(reader, inner, encoding, depth + 1);
    }
}

/// Found by its length or, where that is undefined, by walking to its delimiter.
Bytes ReadValue(ZR::ByteReader& reader, const ElementHeader& element, Encoding encoding)
{
    const size_t start = reader.Tell();
    SkipValue(reader, element, encoding);
    const size_t end = reader.Tell();
    reader.Seek(start);
    return reader.ReadBytes(end - start);
}

/// Calls `visit` with the header and the value of each element of an item's value, up to its delimiter.
template <class Visit>
void VisitElements(ZR::ByteReader elements, Encoding encoding, const Visit& visit)
{
    while (elements.GetRemaining() > 0)
    {
        const ElementHeader element = ReadElementHeader(elements, encoding);
        if (element.tag == ItemEnd)
            return;
        visit(element, ReadValue(elements, element, encoding));
    }
}

/// Calls `visit` with the header and the value of each element of the first item of a sequence's value.
template <class Visit>
void VisitFirstItem(Bytes sequence, Encoding encoding, const Visit& visit)
{
    ZR::ByteReader reader(sequence);
    if (reader.GetRemaining() == 0)
        return;
    const ElementHeader item = ReadElementHeader(reader, encoding);
    if (item.tag != Item)
        return;
    VisitElements(ZR::ByteReader(item.length == k_undefinedLength ? reader.ReadBytes(reader.GetRemaining())
                                                                  : reader.ReadBytes(item.length)),
                  encoding, visit);
}

/// Calls `visit` with the index of each item of a sequence's value, and the header and the value of each of its
/// elements. Returns the number of items.
template <class Visit>
size_t VisitEveryItem(Bytes sequence, Encoding encoding, const Visit& visit)
{
    ZR::ByteReader reader(sequence);
    size_t index = 0;
    for (; reader.GetRemaining() > 0; ++index)
    {
        const ElementHeader item = ReadElementHeader(reader, encoding);
        if (item.tag != Item)
            break;
        VisitElements(ZR::ByteReader(ReadValue(reader, item, encoding)), encoding,
                      [&](const ElementHeader& element, Bytes value) { visit(index, element, value); });
    }
    return index;
}

uint16_t PeekGroup(ZR::ByteReader reader) { return reader.Read<uint16_t>(); }

void RequireImage(bool condition, const char* reason)
{
    if (!condition)
        throw NotAnImage(reason);
}

/// A UID that is damaged is not repeated.
std::string NameTransferSyntax(std::string_view uid)
{
    constexpr size_t k_longestUid = 64;
    if (uid.empty() || uid.size() > k_longestUid || uid.find_first_not_of("0123456789.") != uid.npos)
        return "which is no UID";
    const auto found = std::ranges::find(k_transferSyntaxes, uid, &TransferSyntax::uid);
    const std::string known(uid);
    return found == std::end(k_transferSyntaxes) || found->name.empty() ? known
                                                                        : std::string(found->name) + " (" + known + ")";
}

/// Throws NotDecoded for a syntax whose data set cannot be read, as that of a deflated one or of one unknown here,
/// which might be written in any way.
TransferSyntax FindTransferSyntax(std::string_view uid)
{
    uid = uid.substr(0, uid.find('\0'));
    const auto found = std::ranges::find(k_transferSyntaxes, uid, &TransferSyntax::uid);
    if (found == std::end(k_transferSyntaxes) || found->reading == Reading::Nothing)
        throw NotDecoded(NameTransferSyntax(uid));
    return *found;
}

bool HasMagic(Bytes file)
{
    return file.size() >= k_preambleBytes + k_magic.size() &&
           AsText(file.subspan(k_preambleBytes, k_magic.size())) == k_magic;
}

/// The form without preamble and meta information, which opens with the identifying group.
bool OpensWithoutPreamble(Bytes file)
{
    return file.size() >= sizeof(uint16_t) &&
           AsUnsigned(file.first(sizeof(uint16_t)), Encoding::LittleEndian) == IdentifyingGroup;
}

/// Shorter than the preamble and magic, and all zeros, as the preamble of nearly every file is: what is left of a
/// file cut short there.
bool IsCutInsidePreamble(Bytes file)
{
    return file.size() < k_preambleBytes + k_magic.size() &&
           std::ranges::all_of(file, [](uint8_t byte) { return byte == 0; });
}

/// Leaves the reader at the first element of the data set.
TransferSyntax ReadMetaInformation(ZR::ByteReader& reader, Bytes file)
{
    if (!HasMagic(file))
    {
        Require(!IsCutInsidePreamble(file), "It ends inside its preamble");
        RequireImage(OpensWithoutPreamble(file), "It is not a DICOM file");
        return {.encoding = Encoding::Implicit};
    }

    reader.Skip(k_preambleBytes + k_magic.size());

    TransferSyntax syntax;
    while (PeekGroup(reader) == MetaGroup)
    {
        const ElementHeader element = ReadElementHeader(reader, Encoding::LittleEndian);
        Require(element.tag != MetaGroupLength || element.length == 4, "Its meta information is damaged");
        const Bytes value = reader.ReadBytes(element.length);
        if (element.tag == TransferSyntaxUid)
            syntax = FindTransferSyntax(AsText(value));
    }
    return syntax;
}

void StoreUid(const ElementHeader& element, std::string_view text, Uids& uids)
{
    if (element.tag == StudyInstanceUid)
        uids.study = WithoutPadding(text);
    else if (element.tag == SeriesInstanceUid)
        uids.series = WithoutPadding(text);
}

/// Of a decimal text, where any of its first `count` values, which backslashes separate, goes on past the number that
/// it starts with, but for its padding, as "1,5" of a writer of decimal commas, "1.5.2" or "1.5abc" do, those numbers
/// as they are written, one for each of those values that it gives, as "-7\\-7\\2" of "-7,75\\-7,75\\2,5"; none where
/// each is the number that it starts with, or starts with none. Any further values are not read, and not looked at.
std::optional<std::string> FindNumbersGoneOn(std::string_view text, int count = 1)
{
    // Nearly every text is its numbers: those are told apart without building a string.
    if (!ValuesRead(text, count).GoesOn())
        return std::nullopt;
    std::string numbers;
    bool isFirst = true;
    for (const std::string_view value : SplitValues(text) | std::views::take(count))
        numbers.append(std::exchange(isFirst, false) ? "" : "\\").append(ReadDecimal<double>(value).written);
    return numbers;
}

/// A number as a notice says what is taken: to as few digits as tell it from the Numbers beside it, and with an
/// exponent only where it is very large or small.
template <class Number>
std::string FormatTaken(Number value)
{
    constexpr Number leastPlain = 1e-4;
    constexpr Number beyondPlain = 1e15;
    const bool isPlain = value == 0 || (std::abs(value) >= leastPlain && std::abs(value) < beyondPlain);
    char digits[64];
    const auto written = std::to_chars(digits, std::end(digits), value + Number{0},
                                       isPlain ? std::chars_format::fixed : std::chars_format::general);
    return {digits, written.ptr};
}

/// A geometry element whose values are each taken as far as they are numbers: how many are read, what is taken of
/// them, as a notice says it, none where they are not taken, as a Pixel Spacing that is no size of a pixel is not; and
/// whether a value that is not read, which is taken as 0, is told, as it places the slice.
struct GeometryElement
{
    Tag tag;
    const char* name;
    int values;
    std::optional<std::string> (*sayTaken)(const DICOMFileInfo& info, const Layout& layout);
    /// As GeometryGoneOn::spacesFrames.
    std::optional<FrameSource> spacesFrames;
    bool tellsValuesNotRead = false;
};

std::string SayCoordinates(const glm::vec3& coordinates)
{
    return ZR::Format("(%s, %s, %s)", FormatTaken(coordinates.x).c_str(), FormatTaken(coordinates.y).c_str(),
                      FormatTaken(coordinates.z).c_str());
}

constexpr GeometryElement k_geometryElements[] = {
    {ImagePosition, "Image Position (Patient)", 3,
     [](const DICOMFileInfo& info, const Layout&) -> std::optional<std::string> {
         return "the position as " + SayCoordinates(info.m_fvPatientPosition) + " mm";
     },
     std::nullopt, true},
    {ImageOrientation, "Image Orientation (Patient)", 6,
     [](const DICOMFileInfo&, const Layout& layout) -> std::optional<std::string> {
         const Orientation& orientation = layout.placement.orientation;
         return "the cosines as " + SayCoordinates(orientation.rows) + " and " + SayCoordinates(orientation.columns);
     },
     std::nullopt, true},
    {SliceLocation, "Slice Location", 1,
     [](const DICOMFileInfo& info, const Layout&) -> std::optional<std::string> {
         return "the location as " + FormatTaken(info.m_fSliceLocation) + " mm";
     }},
    {SliceThickness, "Slice Thickness", 1,
     [](const DICOMFileInfo& info, const Layout&) -> std::optional<std::string> {
         return "the thickness as " + FormatTaken(info.m_fvfAspect.z) + " mm";
     }},
    {SpacingBetweenSlices, "Spacing Between Slices", 1,
     [](const DICOMFileInfo&, const Layout& layout) -> std::optional<std::string> {
         return "the spacing between slices as " + FormatTaken(layout.frameSpacing.betweenSlices->value) + " mm";
     },
     FrameSource::BetweenSlices},
    {GridFrameOffsetVector, "Grid Frame Offset Vector", std::numeric_limits<int>::max(),
     [](const DICOMFileInfo&, const Layout& layout) -> std::optional<std::string> {
         // A dose grid gives an offset for each of its frames, which may be hundreds: as of every list told, the
         // first are named and the others counted.
         std::vector<std::string> offsets;
         for (const double offset : layout.frameSpacing.offsets->value)
             offsets.push_back(std::isfinite(offset) ? FormatTaken(offset) + " mm" : "no number");
         return "the offsets as " + ZR::JoinFirstAsList(offsets, k_namedToldValues);
     },
     FrameSource::Offsets},
    {PixelSpacing, "Pixel Spacing", 2,
     [](const DICOMFileInfo& info, const Layout& layout) -> std::optional<std::string> {
         if (!layout.hasPixelSpacing)
             return std::nullopt;
         return "the height and width of its pixels as " + FormatTaken(info.m_fvfAspect.y) + " and " +
                FormatTaken(info.m_fvfAspect.x) + " mm";
     }},
};

/// Of the values that a geometry element tells where they are not read, so many are named.
constexpr const char* k_ordinals[] = {"first", "second", "third", "fourth", "fifth", "sixth"};
static_assert(std::ranges::all_of(k_geometryElements, [](const GeometryElement& element) {
    return !element.tellsValuesNotRead ||
           element.values <= std::min(static_cast<int>(std::size(k_ordinals)), ValuesRead::k_kept);
}));

/// Of a geometry element, its entry; null of any other element.
const GeometryElement* FindGeometryElement(uint32_t tag)
{
    const auto element = std::ranges::find(k_geometryElements, tag, &GeometryElement::tag);
    return element == std::end(k_geometryElements) ? nullptr : &*element;
}

/// Why a value that an element means is not read, which AsNumber reads as 0.
enum class NotRead
{
    NoNumber,
    BeyondFloat,
    NotGiven
};

/// In the order of NotRead, as a notice says it of one value and of several.
constexpr std::pair<const char*, const char*> k_notReadWords[] = {
    {"is no finite number", "are no finite numbers"},
    {"lies beyond what a float holds", "lie beyond what a float holds"},
    {"is not given", "are not given"},
};
constexpr NotRead k_whysNotRead[] = {NotRead::NoNumber, NotRead::BeyondFloat, NotRead::NotGiven};
static_assert(std::size(k_notReadWords) == std::size(k_whysNotRead));

/// None where the value is read as a float.
std::optional<NotRead> FindWhyNotRead(std::string_view text, int index)
{
    if (index > std::ranges::count(text, '\\'))
        return NotRead::NotGiven;
    const Decimal<float> decimal = ReadDecimal<float>(SkipValues(text, index));
    if (std::isfinite(decimal.value))
        return std::nullopt;
    // What is written in digits is a number, which lies beyond the floats where it is read as infinite; "inf" and
    // "nan" are none.
    return decimal.written.find_first_of("0123456789") == decimal.written.npos ? NotRead::NoNumber
                                                                               : NotRead::BeyondFloat;
}

/// Of the first `count` values of a text, those that are not read, as a notice says it after the text, one clause for
/// each reason, as "whose first and third values are no finite numbers", or "whose values are no finite numbers" of
/// all; empty where each is read.
std::vector<std::string> SayValuesNotRead(std::string_view text, int count)
{
    std::vector<std::vector<std::string>> ordinals(std::size(k_whysNotRead));
    for (int index = 0; index < count; ++index)
        if (const std::optional<NotRead> why = FindWhyNotRead(text, index))
            ordinals[static_cast<size_t>(*why)].push_back(k_ordinals[index]);
    std::vector<std::string> said;
    for (const NotRead why : k_whysNotRead)
        if (const std::vector<std::string>& values = ordinals[static_cast<size_t>(why)]; !values.empty())
        {
            const auto& [ofOne, ofSeveral] = k_notReadWords[static_cast<size_t>(why)];
            const bool isOfAll = std::ssize(values) == count && count > 1;
            said.push_back("whose " + (isOfAll ? std::string() : ZR::JoinAsList(values) + " ") +
                           (values.size() == 1 ? "value " + std::string(ofOne) : "values " + std::string(ofSeveral)));
        }
    return said;
}

/// The text of a geometry element as a notice quotes it, with how far its values are numbers where it goes on past
/// them, and which are not read where the element tells them.
std::string QuoteGeometryText(const GeometryElement& element, std::string_view text)
{
    return QuoteText(element.name, text, FindNumbersGoneOn(text, element.values),
                     element.tellsValuesNotRead ? SayValuesNotRead(text, element.values) : std::vector<std::string>());
}

/// Whether what is taken of a geometry element's text, as stored, is what it gives: it goes on past none of the numbers
/// that its values start with, and, where the element tells them, gives every value that it means as a number that a
/// float holds.
bool IsTakenAsWritten(const GeometryElement& element, const ValuesRead& read)
{
    return !read.GoesOn() && (!element.tellsValuesNotRead || read.IsEachRead(element.values));
}

/// Where the text of a geometry element, as stored, is not taken as it is written, `layout` holds what it gives and
/// what is taken.
void TellGeometryNotAsWritten(const GeometryElement& element, std::string_view text, const ValuesRead& read,
                              const DICOMFileInfo& info, Layout& layout)
{
    if (IsTakenAsWritten(element, read))
        return;
    if (const std::optional<std::string> taken = element.sayTaken(info, layout))
        // Its quote says why, as that of a rescale that goes on does: both are told as of one reason.
        layout.geometryGoneOn.push_back(
            {element.tag, {{}, QuoteGeometryText(element, text), *taken}, element.spacesFrames});
}

/// The text as given, and its number, NaN where it holds none.
void StoreRescale(uint32_t tag, std::string_view text, Layout& layout)
{
    const bool isSlope = tag == RescaleSlope;
    (isSlope ? layout.rescale.slope : layout.rescale.intercept) = AsDecimal(text);
    (isSlope ? layout.rescaleTexts.slope : layout.rescaleTexts.intercept) = std::string(text);
}

/// Of a text whose values backslashes separate, the one value that it gives, where any others are empty, as of "0.5"
/// or "0.5\\"; none where it gives several, or none.
std::optional<std::string_view> FindOnlyValue(std::string_view text)
{
    std::optional<std::string_view> only;
    for (const std::string_view value : SplitValues(text))
        if (!WithoutPadding(value).empty())
        {
            if (only)
                return std::nullopt;
            only = value;
        }
    return only;
}

/// Between the rows, first, and between the columns; a size given once, where the two are meant, is taken for both, as
/// of square pixels. One that is zero, negative or no finite number gives no size of a pixel, and counts as not given,
/// so that the pixels are taken as of 1 by 1 and said to be, as those of a file that gives none, and neither the voxels
/// nor the centres of the slices are of no size.
void StorePixelSpacing(std::string_view text, const ValuesRead& read, DICOMFileInfo& info, Layout& layout)
{
    const std::optional<std::string_view> only = FindOnlyValue(text);
    const glm::vec2 spacing = only ? glm::vec2(AsNumber<float>(*only)) : glm::vec2(read.Take(1), read.Take(0));
    if (spacing.x > 0 && spacing.y > 0)
    {
        info.m_fvfAspect = {spacing, info.m_fvfAspect.z};
        layout.hasPixelSpacing = true;
        layout.pixelSpacingOfOneValue = only ? WithoutPadding(text) : std::string();
    }
    else if (layout.pixelSpacingOfNoSize.empty())
        layout.pixelSpacingOfNoSize = QuoteGeometryText(*FindGeometryElement(PixelSpacing), text);
}

/// Each of the values that backslashes separate, as AsDecimal reads it.
std::vector<double> AsDecimals(std::string_view text)
{
    std::vector<double> values;
    for (const std::string_view value : SplitValues(text))
        values.push_back(AsDecimal(value));
    return values;
}

/// The text as given, its number or numbers, and how far they are numbers.
template <class Value>
Given<Value> Give(const GeometryElement& element, std::string_view text, const ValuesRead& read, Value value)
{
    return {std::string(WithoutPadding(text)), std::move(value),
            read.GoesOn() ? FindNumbersGoneOn(text, element.values) : std::nullopt};
}

/// Stores a geometry element from the one reading of its values, and tells it where it is not taken as it is written.
void StoreGeometry(const GeometryElement& element, std::string_view text, DICOMFileInfo& info, Layout& layout)
{
    const ValuesRead read(text, element.values);
    Placement& placement = layout.placement;
    FrameSpacing& spacing = layout.frameSpacing;
    switch (element.tag)
    {
    case ImagePosition:
        info.m_fvPatientPosition = read.TakeVector(0);
        placement.hasImagePosition = true;
        placement.positionDigits = read.FindLastDigits();
        break;
    case ImageOrientation:
        placement.orientation = {read.TakeVector(0), read.TakeVector(3)};
        break;
    case SliceLocation:
        info.m_fSliceLocation = read.Take(0);
        placement.hasSliceLocation = true;
        break;
    case SliceThickness:
        info.m_fvfAspect.z = read.Take(0);
        spacing.thickness = Give(element, text, read, read.Take(0));
        break;
    case SpacingBetweenSlices:
        spacing.betweenSlices = Give(element, text, read, read.Take(0));
        break;
    case GridFrameOffsetVector:
        spacing.offsets = Give(element, text, read, AsDecimals(text));
        break;
    case PixelSpacing:
        StorePixelSpacing(text, read, info, layout);
        break;
    default:
        break;
    }
    TellGeometryNotAsWritten(element, text, read, info, layout);
}

void StoreElement(const ElementHeader& element, Bytes value, Encoding encoding, DICOMFileInfo& info, Layout& layout)
{
    const std::string_view text = AsText(value);
    if (const GeometryElement* geometry = FindGeometryElement(element.tag))
        return StoreGeometry(*geometry, text, info, layout);
    const auto real = [&] { return AsNumber<float>(text); };
    const auto exact = [&] { return AsNumber<double>(text); };
    // Where the file names no type, the one that the standard gives the element holds.
    const auto integer = [&](DICOM_eType standardType) -> uint32_t {
        const DICOM_eType type = element.type == TYPE_Implicit || element.type == TYPE_UN ? standardType : element.type;
        const size_t bytes = type == TYPE_US ? 2 : type == TYPE_UL ? 4 : 0;
        return type == TYPE_IS ? static_cast<uint32_t>(AsNumber<int64_t>(text))
                               : AsUnsigned(value.first(std::min(bytes, value.size())), encoding);
    };

    // clang-format off
    switch (element.tag)
    {
    case AcquisitionDate:     info.m_strAcquDate = text; break;
    case AcquisitionTime:     info.m_strAcquTime = text; break;
    case Modality:            info.m_strModality = text; break;
    case StudyDescription:    info.m_strDesc = text; break;
    case SeriesDescription:   info.m_strSeriesDesc = text; break;
    case StudyId:             info.m_strStudyID = text; break;
    case SeriesNumber:        info.m_iSeries = integer(TYPE_IS); break;
    case InstanceNumber:      info.m_iImageIndex = integer(TYPE_IS); info.m_hasImageIndex = true; break;
    case SamplesPerPixel:     info.m_iComponentCount = integer(TYPE_US); break;
    case PlanarConfiguration: info.m_iPlanarConfig = integer(TYPE_US); break;
    case NumberOfFrames:      info.m_ivSize.z = static_cast<int>(integer(TYPE_IS)); break;
    case Rows:                info.m_ivSize.y = static_cast<int>(integer(TYPE_US)); break;
    case Columns:             info.m_ivSize.x = static_cast<int>(integer(TYPE_US)); break;
    case BitsAllocated:       info.m_iAllocated = integer(TYPE_US); break;
    case BitsStored:          info.m_iStored = integer(TYPE_US); break;
    case PixelRepresentation: info.m_bSigned = integer(TYPE_US) == 1; break;
    case WindowCenter:        info.m_fWindowCenter = real(); layout.window.center = exact(); break;
    case WindowWidth:         info.m_fWindowWidth = real(); layout.window.width = exact(); break;
    case RescaleIntercept:    info.m_fBias = real(); StoreRescale(element.tag, text, layout); layout.hasRescale = true; break;
    case RescaleSlope:        info.m_fScale = real(); StoreRescale(element.tag, text, layout); layout.hasRescale = true; break;
    }
    // clang-format on
}

/// Stores the elements of the first item of a functional group, as it stands in an item of the shared or the
/// per-frame groups, in `info` and `layout`.
void StoreFunctionalGroup(const ElementHeader& group, Bytes value, Encoding encoding, DICOMFileInfo& info,
                          Layout& layout)
{
    const Encoding groupEncoding = GetItemEncoding(group, encoding);
    VisitFirstItem(value, groupEncoding, [&](const ElementHeader& element, Bytes elementValue) {
        StoreElement(element, elementValue, groupEncoding, info, layout);
    });
}

/// An enhanced file keeps Pixel Spacing, Slice Thickness and Spacing Between Slices in the Pixel Measures of its
/// functional groups: those that all frames share, or each frame's, of which the first frame's are taken. They are the
/// same elements one level down, and count where those that came before gave none. Damage within the groups' items
/// gives no measures, and is no damage of the file.
void AdoptPixelMeasures(const ElementHeader& groups, Bytes value, Encoding encoding, DICOMFileInfo& info,
                        Layout& layout)
{
    DICOMFileInfo measures;
    Layout found;
    try
    {
        VisitFirstItem(value, GetItemEncoding(groups, encoding), [&](const ElementHeader& group, Bytes groupValue) {
            if (group.tag == PixelMeasures)
                StoreFunctionalGroup(group, groupValue, GetItemEncoding(groups, encoding), measures, found);
        });
    }
    catch (const std::runtime_error&)
    {
        return;
    }
    // What is told of each is told where it is taken.
    const auto adoptTold = [&](Tag tag) {
        for (const GeometryGoneOn& told : found.geometryGoneOn)
            if (told.tag == tag)
                layout.geometryGoneOn.push_back(told);
    };
    if (found.hasPixelSpacing && !layout.hasPixelSpacing)
    {
        info.m_fvfAspect = {measures.m_fvfAspect.x, measures.m_fvfAspect.y, info.m_fvfAspect.z};
        layout.hasPixelSpacing = true;
        layout.pixelSpacingOfOneValue = found.pixelSpacingOfOneValue;
        adoptTold(PixelSpacing);
    }
    if (layout.pixelSpacingOfNoSize.empty())
        layout.pixelSpacingOfNoSize = found.pixelSpacingOfNoSize;
    FrameSpacing& spacing = layout.frameSpacing;
    if (found.frameSpacing.thickness && !spacing.thickness)
    {
        info.m_fvfAspect.z = measures.m_fvfAspect.z;
        spacing.thickness = found.frameSpacing.thickness;
        adoptTold(SliceThickness);
    }
    if (found.frameSpacing.betweenSlices && !spacing.betweenSlices)
    {
        spacing.betweenSlices = found.frameSpacing.betweenSlices;
        adoptTold(SpacingBetweenSlices);
    }
}

StoredRange FindStoredRangeOf(const DICOMFileInfo& info)
{
    return FindStoredRange(CountStoredBits(info), info.m_bSigned);
}

/// Where what the file gives is not taken as given, is a slope of 0, which is read as 1, or goes on past the number
/// that it starts with, `noMaps` holds it, unless it holds those texts already.
void TakeRescale(Rescale& rescale, const RescaleTexts& texts, StoredRange range, std::vector<GivenRescale>& noMaps)
{
    const Rescale taken = TakeAsMap(rescale, range);
    const RescaleTexts read{texts.slope ? FindNumbersGoneOn(*texts.slope) : std::nullopt,
                            texts.intercept ? FindNumbersGoneOn(*texts.intercept) : std::nullopt};
    const bool isTold = !(taken == rescale) || rescale.slope == 0 || read.slope || read.intercept;
    if (isTold && std::ranges::find(noMaps, texts, &GivenRescale::texts) == noMaps.end())
        noMaps.push_back({rescale, texts, read});
    rescale = taken;
}

/// The Rescale Slope and Intercept that the Pixel Value Transformation of each item of the groups gives, none of an
/// item without one; empty where no item gives one; `noMaps` gains each that is not taken as given. Damage within the
/// groups' items gives none at all, and is no damage of the file.
std::vector<std::optional<Rescale>> ListPixelValueTransformations(const ElementHeader& groups, Bytes value,
                                                                  Encoding encoding, StoredRange range,
                                                                  std::vector<GivenRescale>& noMaps)
{
    std::vector<std::optional<Rescale>> rescales;
    std::vector<GivenRescale> itemsNoMaps = noMaps;
    const Encoding itemEncoding = GetItemEncoding(groups, encoding);
    try
    {
        const size_t items =
            VisitEveryItem(value, itemEncoding, [&](size_t item, const ElementHeader& group, Bytes groupValue) {
                if (group.tag != PixelValueTransformation)
                    return;
                DICOMFileInfo transformation;
                Layout found;
                StoreFunctionalGroup(group, groupValue, itemEncoding, transformation, found);
                TakeRescale(found.rescale, found.rescaleTexts, range, itemsNoMaps);
                rescales.resize(std::max(rescales.size(), item + 1));
                rescales[item] = found.rescale;
            });
        if (!rescales.empty())
            rescales.resize(items);
    }
    catch (const std::runtime_error&)
    {
        return {};
    }
    noMaps = std::move(itemsNoMaps);
    return rescales;
}

/// The transformation of the shared groups, or of the first frame, is the file's where the top level gave none, so
/// that its window is moved by it; each frame's own holds for that frame, and a frame without one has the top
/// level's or the shared groups'.
void AdoptPixelValueTransformations(const ElementHeader& groups, Bytes value, Encoding encoding, DICOMFileInfo& info,
                                    Layout& layout)
{
    const std::vector<std::optional<Rescale>> rescales =
        ListPixelValueTransformations(groups, value, encoding, FindStoredRangeOf(info), layout.noMaps);
    if (rescales.empty())
        return;
    if (groups.tag == PerFrameFunctionalGroups)
        for (const std::optional<Rescale>& rescale : rescales)
            layout.frameRescales.push_back(rescale.value_or(layout.rescale));
    if (!layout.hasRescale && rescales.front())
    {
        layout.rescale = *rescales.front();
        info.m_fScale = static_cast<float>(layout.rescale.slope);
        info.m_fBias = static_cast<float>(layout.rescale.intercept);
        layout.hasRescale = true;
    }
}

void AdoptFunctionalGroups(const ElementHeader& groups, Bytes value, Encoding encoding, DICOMFileInfo& info,
                           Layout& layout)
{
    AdoptPixelMeasures(groups, value, encoding, info, layout);
    AdoptPixelValueTransformations(groups, value, encoding, info, layout);
}

/// Stores each element as it comes, so that those before any damage are kept.
Layout ReadDataSet(ZR::ByteReader& reader, const TransferSyntax& syntax, DICOMFileInfo& info, Uids& uids)
{
    const Encoding encoding = syntax.encoding;
    // Every syntax but the three of plain pixels puts them in fragments.
    const bool isEncapsulated = syntax.isJpeg || syntax.reading != Reading::Whole;
    Layout layout;
    while (reader.GetRemaining() > 0)
    {
        const ElementHeader element = ReadElementHeader(reader, encoding);
        if (element.tag == PixelData)
        {
            Require((element.length == k_undefinedLength) == isEncapsulated,
                    "Its pixel data does not match its transfer syntax");
            layout.pixelData = reader.ReadBytes(std::min<size_t>(element.length, reader.GetRemaining()));
            break;
        }
        if (element.tag == SharedFunctionalGroups || element.tag == PerFrameFunctionalGroups)
        {
            layout.isEnhanced = true;
            AdoptFunctionalGroups(element, ReadValue(reader, element, encoding), encoding, info, layout);
        }
        else if (element.length == k_undefinedLength)
            SkipValue(reader, element, encoding);
        else if (element.length > 0)
        {
            const Bytes value = reader.ReadBytes(element.length);
            StoreElement(element, value, encoding, info, layout);
            StoreUid(element, AsText(value), uids);
        }
        else if (element.tag == RescaleSlope || element.tag == RescaleIntercept)
            // Given, but empty: no number.
            StoreRescale(element.tag, {}, layout);
    }
    // Frames without a transformation of their own took the top level's as it came. Where the top level gives none,
    // the file's is that of the functional groups, taken and told with them.
    const StoredRange range = FindStoredRangeOf(info);
    if (layout.rescaleTexts.slope || layout.rescaleTexts.intercept)
        TakeRescale(layout.rescale, layout.rescaleTexts, range, layout.noMaps);
    for (Rescale& rescale : layout.frameRescales)
        rescale = TakeAsMap(rescale, range);
    layout.toldRescales = ListNoMaps(layout.noMaps, range);
    return layout;
}

/// Compressed pixel data opens with a table of frame offsets, which may hold any bytes.
size_t FindStartOfImage(Bytes pixelData, bool isJ2K)
{
    constexpr size_t itemHeaderBytes = 8;
    if (pixelData.size() < itemHeaderBytes)
        return pixelData.size();
    const size_t afterTable = itemHeaderBytes + AsUnsigned(pixelData.subspan(4, 4), Encoding::LittleEndian);
    const size_t start = AsText(pixelData).find(isJ2K ? "\xFF\x4F" : "\xFF\xD8", afterTable + itemHeaderBytes);
    return std::min(start, pixelData.size());
}
} // namespace

NotDecoded::NotDecoded(const std::string& syntax)
    : NotAnImage("Its transfer syntax, " + syntax + ", is not read"), syntax(syntax)
{
}

glm::vec3 FindPositionDigits(std::string_view text) { return ValuesRead(text, 3).FindLastDigits(); }

Layout ParseHeader(Bytes file, DICOMFileInfo& info, Uids& uids)
{
    info.m_ivSize.z = 1;
    info.m_bIsJPEGEncoded = false;

    ZR::ByteReader reader(file);
    const TransferSyntax syntax = ReadMetaInformation(reader, file);
    info.m_bIsBigEndian = syntax.encoding == Encoding::BigEndian;
    info.m_bIsJPEGEncoded = syntax.isJpeg;
    info.m_isJ2K = syntax.isJ2K;

    const Layout layout = ReadDataSet(reader, syntax, info, uids);
    info.SetOffsetToData(0);
    if (layout.pixelData.empty())
        info.m_iOffsetToData = static_cast<uint32_t>(file.size() - std::min<size_t>(file.size(), info.m_iDataSize));
    else
        info.m_iOffsetToData =
            static_cast<uint32_t>(layout.pixelData.data() - file.data() +
                                  (syntax.isJpeg ? FindStartOfImage(layout.pixelData, syntax.isJ2K) : 0));

    RequireImage(info.m_ivSize.x > 0 && info.m_ivSize.y > 0 && info.m_ivSize.z > 0, "It holds no image");
    if (syntax.reading != Reading::Whole)
        throw NotDecoded(NameTransferSyntax(syntax.uid));
    return layout;
}

uint32_t CountStoredBits(const DICOMFileInfo& info)
{
    return info.m_iStored == 0 || info.m_iStored > info.m_iAllocated ? info.m_iAllocated : info.m_iStored;
}

std::vector<Bytes> ListFragments(Bytes pixelData)
{
    ZR::ByteReader reader(pixelData);
    reader.Skip(ReadElementHeader(reader, Encoding::Implicit).length);

    std::vector<Bytes> fragments;
    for (ElementHeader item; (item = ReadElementHeader(reader, Encoding::Implicit)).tag != SequenceEnd;)
    {
        Require(item.tag == Item, "Its compressed pixel data is damaged");
        fragments.push_back(reader.ReadBytes(item.length));
    }
    return fragments;
}
} // namespace Dicom
