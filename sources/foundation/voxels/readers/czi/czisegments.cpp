/*
 * Turns the segments of a CZI file into the raw metadata XML and a list of sub-blocks, and finds
 * where a block's pixels lie without reading them. ReadContents starts from the file header, which
 * holds the positions of the directory and the metadata, and follows both. LocatePixels then takes
 * one listed block and relies on the position and dimension count that its directory entry gave.
 * Nothing is kept between calls but what the SubBlock carries.
 */
#include "foundation/voxels/readers/czi/czisegments.h"

#include "foundation/voxels/readers/readersupport.h"
#include "zrframework/zrbounds.h"

#include <algorithm>

using namespace Readers;

namespace Czi
{
namespace
{
using File = Platform::RandomAccessFile;

constexpr uint64_t k_segmentHeaderBytes = 32;
constexpr uint64_t k_fileHeaderBytes = 80;
constexpr uint64_t k_fileIdentityBytes = 52;
constexpr uint64_t k_metadataHeaderBytes = 256;
constexpr uint64_t k_directoryHeaderBytes = 128;
constexpr uint64_t k_entryBytes = 32;
constexpr uint64_t k_dimensionBytes = 20;
constexpr uint64_t k_subBlockSizesBytes = 16;
constexpr uint64_t k_minSubBlockHeaderBytes = 256;

/// The first bytes of a segment's data.
std::vector<uint8_t> ReadSegment(const File& file, uint64_t position, const char* id, uint64_t length,
                                 const char* warning)
{
    std::vector<uint8_t> bytes = ReadBytes(file, position, k_segmentHeaderBytes + length);
    // The terminating zero is compared too, so a longer id that merely begins with this one is
    // refused.
    if (std::memcmp(bytes.data(), id, std::strlen(id) + 1) != 0)
    {
        QZWARNING("%s", warning);
        throw std::runtime_error(std::string("A ") + id + " segment is missing");
    }
    bytes.erase(bytes.begin(), bytes.begin() + k_segmentHeaderBytes);
    return bytes;
}

uint64_t ReadPosition(ZR::ByteReader& reader, const char* warning)
{
    const auto position = reader.Read<uint64_t>();
    if (position == 0)
        QZWARNING("%s", warning);
    Require(position != 0, "Its header is incomplete");
    return position;
}

std::vector<uint8_t> ReadMetadata(const File& file, uint64_t position)
{
    const auto header = ReadSegment(file, position, "ZISRAWMETADATA", 4, "WARNING: wrong metadata position.");
    // The text's length is the first number of the segment's data, but the text itself starts only
    // after the whole fixed header, 32 + 256 = 288 bytes from the segment's start.
    return ReadBytes(file, position + k_segmentHeaderBytes + k_metadataHeaderBytes,
                     ZR::ByteReader(header).Read<uint32_t>());
}

// Consumes exactly 20 bytes whatever the letter, so that the next dimension starts in the right
// place; letters not handled here are passed over.
void ReadDimension(ZR::ByteReader& reader, SubBlock& block)
{
    const auto letter = static_cast<char>(reader.ReadBytes(4).front());
    const auto start = reader.Read<int32_t>();
    const auto size = reader.Read<int32_t>();
    reader.Skip(sizeof(float));
    const auto storedSize = reader.Read<int32_t>();

    if (const size_t axis = std::string_view("XYZ").find(letter); axis != std::string_view::npos)
    {
        // Added in 64 bits, so that the sum can't overflow and the block's end still fits an int:
        // a start of 2147483000 with a size of 1000 is refused. A negative start is allowed.
        Require(size > 0 && int64_t{start} + size <= INT32_MAX, "A sub-block has an impossible size");
        block.start[static_cast<int>(axis)] = start;
        block.size[static_cast<int>(axis)] = size;
        // One shrunken axis is enough, as 2048 pixels stored as 1024, and later axes don't clear
        // it. A stored size of 0 doesn't count as reduced.
        block.isReduced |= storedSize != 0 && storedSize != size;
    }
    else if (letter == 'C')
        block.channel = start;
    else if (letter == 'T')
        block.frame = start;
    else if (std::string_view("VHIR").find(letter) != std::string_view::npos)
        block.variant.push_back(start);
}

SubBlock ReadEntry(const File& file, uint64_t position)
{
    const std::vector<uint8_t> fixed = ReadBytes(file, position, k_entryBytes);
    ZR::ByteReader reader(fixed);
    SubBlock block;
    reader.Skip(2); // Schema.
    block.pixelType = reader.Read<int32_t>();
    block.position = reader.Read<uint64_t>();
    Require(reader.Read<int32_t>() == 0, "Files in several parts are not supported");
    block.isCompressed = reader.Read<int32_t>() != 0;
    reader.Skip(6); // Pyramid type and spare bytes.
    block.dimensionCount = reader.Read<uint32_t>();

    const std::vector<uint8_t> dimensions =
        ReadBytes(file, position + k_entryBytes, k_dimensionBytes * block.dimensionCount);
    for (ZR::ByteReader list(dimensions); list.GetRemaining() > 0;)
        ReadDimension(list, block);
    return block;
}

std::vector<SubBlock> ReadDirectory(const File& file, uint64_t position)
{
    const auto header = ReadSegment(file, position, "ZISRAWDIRECTORY", 4, "WARNING: Incorrect directory segment ID.");
    position += k_segmentHeaderBytes + k_directoryHeaderBytes;

    std::vector<SubBlock> blocks;
    for (auto remaining = ZR::ByteReader(header).Read<uint32_t>(); remaining > 0; --remaining)
    {
        SubBlock block = ReadEntry(file, position);
        // Entries vary in length, so each one's count leads to the next: with 5 dimensions it
        // takes 32 + 5 * 20 = 132 bytes. An entry without dimensions is left out of the list but
        // still stepped over.
        position += k_entryBytes + k_dimensionBytes * block.dimensionCount;
        if (block.dimensionCount != 0)
            blocks.push_back(std::move(block));
    }
    return blocks;
}
} // namespace

Contents ReadContents(const File& file)
{
    const auto header = ReadSegment(file, 0, "ZISRAWFILE", k_fileHeaderBytes,
                                    "WARNING: Input file does not start with a ZISRAWFILE segment.");
    ZR::ByteReader reader(header);
    reader.Skip(k_fileIdentityBytes);
    // The directory's position is stored before the metadata's, so these two reads must keep their
    // order.
    const uint64_t directory = ReadPosition(reader, "WARNING: Missing subblock position.");
    const uint64_t metadata = ReadPosition(reader, "WARNING: Missing metadata position.");
    return {ReadMetadata(file, metadata), ReadDirectory(file, directory)};
}

PixelRange LocatePixels(const File& file, const SubBlock& block)
{
    const auto sizes = ReadSegment(file, block.position, "ZISRAWSUBBLOCK", k_subBlockSizesBytes,
                                   "WARNING: Incorrect sub-block segment ID.");
    ZR::ByteReader reader(sizes);
    const auto metadataBytes = reader.Read<uint32_t>();
    reader.Skip(4); // Attachment size.
    // The header grows with the dimensions but is never less than 256 bytes: 10 dimensions need 16
    // + 32 + 200 = 248 and so take 256, while 11 take 268.
    const uint64_t headerBytes = std::max(k_minSubBlockHeaderBytes, k_subBlockSizesBytes + k_entryBytes +
                                                                        k_dimensionBytes * block.dimensionCount);

    // The block's own metadata lies between its header and its pixels. The reader now stands at
    // the third size, that of the pixels.
    const PixelRange range{block.position + k_segmentHeaderBytes + headerBytes + metadataBytes,
                           reader.Read<uint64_t>()};
    Require(ZR::RangeFits(range.position, range.size, file.GetSize()), "A sub-block is cut short");
    return range;
}
} // namespace Czi
