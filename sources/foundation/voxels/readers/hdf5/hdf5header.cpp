/*
 * Walks an object header chunk by chunk through the raw stream and refuses it as soon as a stated
 * size does not fit. AreAttributesSound reads the prefix, queues the first chunk and works the
 * queue until it is empty. IsChunkSound steps over the messages of a chunk, hands attributes to
 * IsAttributeSound and appends continuation chunks to that same queue. IsAttributeSound locates
 * the parts of a message, and ValueSize works out how much room its value needs. Fields are read
 * through Bytes, whose empty results end in a refusal.
 */
#include "foundation/voxels/readers/hdf5/hdf5header.h"

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace HDF5Header
{
namespace
{
// Other types in a file become values without a name here, which the fixed underlying type
// permits; such messages are stepped over by size alone.
enum class MessageType : uint16_t
{
    Attribute = 0x000C,
    Continuation = 0x0010,
};

enum class DatatypeClass : uint8_t
{
    VariableLength = 9,
};

// The order matters: a version 2 dataspace stores this number in its fourth byte, and ValueSize
// casts that byte straight to the enum.
enum class DataspaceKind : uint8_t
{
    Scalar,
    Simple,
    Null,
};

constexpr uint8_t k_headerVersion1 = 1;
constexpr std::string_view k_headerSignature2 = "OHDR";
/// The prefix of a version 1 header, padded to eight bytes, and the header of each of its messages.
constexpr uint64_t k_prefixSize1 = 16;
constexpr uint64_t k_messageHeaderSize1 = 8;
/// Beyond these, a header is taken for damage: the library writes none so large.
constexpr uint64_t k_maxChunkSize = 16 << 20;
constexpr size_t k_maxChunks = 4096;
constexpr unsigned k_maxRank = 32;
constexpr uint8_t k_sharedDatatype = 1 << 0;
constexpr uint8_t k_sharedDataspace = 1 << 1;
// When set, a second list of extents follows the first, so the dimensions take twice the room.
constexpr uint8_t k_hasMaximumExtent = 1 << 0;

/// Little-endian fields of a byte range, read with bounds checked: a field past the end reads as nothing.
class Bytes
{
public:
    explicit Bytes(std::string_view bytes) : m_bytes(bytes) {}

    size_t GetSize() const { return m_bytes.size(); }
    std::optional<uint64_t> Read(size_t offset, size_t width) const
    {
        // The offset is compared before it is subtracted, so the subtraction cannot wrap below
        // zero.
        if (width > sizeof(uint64_t) || offset > m_bytes.size() || width > m_bytes.size() - offset)
            return std::nullopt;
        uint64_t value = 0;
        // Runs from the last byte to the first, since the last is the most significant: bytes 34
        // 12 give 0x12, then 0x1234.
        for (size_t i = width; i-- > 0;)
            value = value << 8 | uint8_t(m_bytes[offset + i]);
        return value;
    }
    // The slice views the same bytes without copying them, so it must not outlive the string that
    // holds the chunk.
    std::optional<Bytes> Slice(uint64_t offset, uint64_t size) const
    {
        if (offset > m_bytes.size() || size > m_bytes.size() - offset)
            return std::nullopt;
        return Bytes(m_bytes.substr(offset, size));
    }
    char operator[](size_t index) const { return m_bytes[index]; }

private:
    std::string_view m_bytes;
};

std::optional<std::string> ReadAt(std::istream& file, uint64_t offset, uint64_t size)
{
    // Checked before the buffer is allocated, so a damaged size cannot ask for a huge one.
    if (size > k_maxChunkSize)
        return std::nullopt;
    std::string bytes(size, '\0');
    // A stream that has failed or hit its end ignores seeks and reads until its state is cleared.
    file.clear();
    file.seekg(std::streamoff(offset));
    // A short read counts as a failure, so a returned string holds exactly the bytes asked for.
    if (!file.read(bytes.data(), std::streamsize(size)))
        return std::nullopt;
    return bytes;
}

// Rounds up to a multiple of eight: 13 gives 20 / 8 * 8 = 16, while 16 and 0 stay as they are.
uint64_t PaddedTo8(uint64_t size) { return (size + 7) / 8 * 8; }

/// The number of bytes a value takes, from its datatype and dataspace; nothing when these are damaged. A value of
/// variable length is stored elsewhere, and reads as size 0 here.
std::optional<uint64_t> ValueSize(const Bytes& datatype, const Bytes& dataspace, unsigned lengthSize)
{
    const std::optional<uint64_t> typeWord = datatype.Read(0, 1);
    const std::optional<uint64_t> elementSize = datatype.Read(4, 4);
    if (!typeWord || !elementSize || *elementSize == 0)
        return std::nullopt;
    if (DatatypeClass(*typeWord & 0x0F) == DatatypeClass::VariableLength)
        return 0;

    const std::optional<uint64_t> version = dataspace.Read(0, 1);
    const std::optional<uint64_t> rank = dataspace.Read(1, 1);
    const std::optional<uint64_t> flags = dataspace.Read(2, 1);
    if (!version || !rank || !flags || *rank > k_maxRank || (*version != 1 && *version != 2))
        return std::nullopt;
    // Version 1 has no byte for the kind, so it follows from the rank. A missing byte in version 2
    // becomes 0xFF, which matches no kind and is refused below.
    const DataspaceKind kind = *version == 1 ? (*rank == 0 ? DataspaceKind::Scalar : DataspaceKind::Simple)
                                             : DataspaceKind(dataspace.Read(3, 1).value_or(0xFF));
    if (kind == DataspaceKind::Null)
        return 0;
    if (kind != DataspaceKind::Scalar && kind != DataspaceKind::Simple)
        return std::nullopt;

    const uint64_t dimensionsAt = *version == 1 ? 8 : 4;
    const uint64_t extents = *flags & k_hasMaximumExtent ? 2 : 1;
    // Version 2 of rank 2 with maximum extents and eight-byte lengths needs 4 + 2 * 2 * 8 = 36
    // bytes. Passing this test lets the loop below dereference its reads of up to eight bytes
    // without checking them.
    if (dataspace.GetSize() < dimensionsAt + extents * *rank * lengthSize)
        return std::nullopt;
    uint64_t size = *elementSize;
    for (uint64_t axis = 0; axis < *rank; ++axis)
    {
        const uint64_t extent = *dataspace.Read(dimensionsAt + axis * lengthSize, lengthSize);
        // Tests for overflow by division, leaving out zero extents, which make the whole value
        // empty. Four-byte elements with extents 3 and 5 go from 4 to 12 to 60 bytes.
        if (extent != 0 && size > UINT64_MAX / extent)
            return std::nullopt;
        size *= extent;
    }
    return size;
}

/// The parts of an attribute message follow one another, padded to eight bytes in version 1.
bool IsAttributeSound(const Bytes& message, unsigned lengthSize)
{
    const std::optional<uint64_t> version = message.Read(0, 1);
    const std::optional<uint64_t> flags = message.Read(1, 1);
    const std::optional<uint64_t> nameSize = message.Read(2, 2);
    const std::optional<uint64_t> datatypeSize = message.Read(4, 2);
    const std::optional<uint64_t> dataspaceSize = message.Read(6, 2);
    // The flags need no test of their own: they lie before the name size, so they are present if
    // that could be read.
    if (!version || !nameSize || !datatypeSize || !dataspaceSize || *version < 1 || *version > 3 || *nameSize == 0)
        return false;

    const auto padded = [&](uint64_t size) { return *version == 1 ? PaddedTo8(size) : size; };
    const uint64_t nameAt = *version == 3 ? 9 : 8;
    // With a name of 5 bytes and a datatype and dataspace of 8 each, version 1 puts the parts at
    // 8, 16 and 24 and the value at 32; version 3 puts them at 9, 14 and 22 and the value at 30.
    const uint64_t datatypeAt = nameAt + padded(*nameSize);
    const uint64_t dataspaceAt = datatypeAt + padded(*datatypeSize);
    const uint64_t valueAt = dataspaceAt + padded(*dataspaceSize);
    const std::optional<Bytes> name = message.Slice(nameAt, *nameSize);
    const std::optional<Bytes> datatype = message.Slice(datatypeAt, *datatypeSize);
    const std::optional<Bytes> dataspace = message.Slice(dataspaceAt, *dataspaceSize);
    // The value must start within the message, or the subtraction in the last line would wrap. The
    // name is known not to be empty here, so its last byte exists.
    if (!name || !datatype || !dataspace || valueAt > message.GetSize() || (*name)[*nameSize - 1] != '\0')
        return false;

    // A shared part is a reference to a message elsewhere, which the library reads and checks on its own.
    const uint8_t sharing = *version == 1 ? 0 : uint8_t(*flags);
    if (sharing & (k_sharedDatatype | k_sharedDataspace))
        return true;
    const std::optional<uint64_t> valueSize = ValueSize(*datatype, *dataspace, lengthSize);
    // Bytes left over after the value are accepted; only a value larger than the rest of the
    // message is refused.
    return valueSize && *valueSize <= message.GetSize() - valueAt;
}

/// Checks the messages of one chunk, and adds the chunks that it continues into.
bool IsChunkSound(const Bytes& chunk, const Location& location, std::deque<std::pair<uint64_t, uint64_t>>& chunks)
{
    // A rest shorter than a message header is taken as a gap and ignored. The condition also
    // guarantees that the type and size fields can be read.
    for (uint64_t at = 0; at + k_messageHeaderSize1 <= chunk.GetSize();)
    {
        const MessageType type = MessageType(*chunk.Read(at, 2));
        const std::optional<Bytes> message = chunk.Slice(at + k_messageHeaderSize1, *chunk.Read(at + 2, 2));
        if (!message)
            return false;
        if (type == MessageType::Attribute && !IsAttributeSound(*message, location.lengthSize))
            return false;
        if (type == MessageType::Continuation)
        {
            const std::optional<uint64_t> address = message->Read(0, location.offsetSize);
            const std::optional<uint64_t> size = message->Read(location.offsetSize, location.lengthSize);
            if (!address || !size)
                return false;
            // Only queued here; the loop in AreAttributesSound reads it later and applies its
            // limits to it.
            chunks.emplace_back(*address, *size);
        }
        // Moves on by at least the eight header bytes, so that even empty messages cannot stall
        // the loop.
        at += k_messageHeaderSize1 + message->GetSize();
    }
    return true;
}
} // namespace

bool AreAttributesSound(std::istream& file, const Location& location)
{
    const std::optional<std::string> prefix = ReadAt(file, location.base + location.address, k_prefixSize1);
    if (!prefix)
        return false;
    if (prefix->starts_with(k_headerSignature2))
        return true;
    if (uint8_t((*prefix)[0]) != k_headerVersion1)
        return false;

    // Addresses in the queue are relative to the base, which is added only when reading. The first
    // chunk starts right behind the prefix, and its size is the four-byte field at offset 8.
    std::deque<std::pair<uint64_t, uint64_t>> chunks{{location.address + k_prefixSize1, *Bytes(*prefix).Read(8, 4)}};
    std::set<uint64_t> visited;
    while (!chunks.empty())
    {
        const auto [address, size] = chunks.front();
        chunks.pop_front();
        // A chunk reached twice means that continuations form a loop, which would otherwise never
        // end. The address is inserted before the count is tested, so 4096 chunks pass and one
        // more is refused.
        if (!visited.insert(address).second || visited.size() > k_maxChunks)
            return false;
        const std::optional<std::string> chunk = ReadAt(file, location.base + address, size);
        if (!chunk || !IsChunkSound(Bytes(*chunk), location, chunks))
            return false;
    }
    return true;
}
} // namespace HDF5Header
