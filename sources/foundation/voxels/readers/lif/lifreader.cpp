/*
 * Turns the XML header into byte strides, channel offsets and frame positions when a file is
 * opened, so that reading a block is plain arithmetic on file positions. The File constructor
 * calls ReadHeader, which must run ReadGeometry before LocateFrames, because each frame is checked
 * against the strides and offsets found there. A File does not change once it is built, and
 * opening another path replaces it as a whole. Its methods report failure by throwing, and
 * LIFReader runs them through LoggingFailure.
 */
#include "foundation/voxels/readers/lif/lifreader.h"

#include "foundation/voxels/readers/readersupport.h"
#include "foundation/voxels/readers/xmlsearch.h"
#include "platform/randomaccessfile.h"
#include "zrframework/zrbounds.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Readers;

// A file is an XML header followed by memory blocks. The header gives each axis and each channel of an image its
// distance in bytes within the image's block.

namespace
{
constexpr uint32_t k_testValue = 0x70;
/// A test value, the length of the rest of a header, and a marker byte.
constexpr uint64_t k_blockPrefixBytes = 9;
/// A marker byte and a count of UTF-16 characters.
constexpr uint64_t k_textPrefixBytes = 5;
// The test value (4 bytes), the length of the rest (4) and the text prefix (5) come first.
constexpr uint64_t k_xmlPosition = 13;
constexpr char k_unmarkedMessage[] = "Incorrect test byte read before header of LIF file. Metadata is not guaranteed.";

// Ids up to 3 count as spatial, and so does a missing id, which reads as 0.
enum AxisId
{
    LastSpatialAxis = 3,
    TimeAxis = 4
};

// The defaults describe an axis that the header leaves out, such as the depth of a single plane.
struct Axis
{
    int id = 0;
    int count = 1;
    double length = 0;
    /// Zero if the header gives none.
    uint64_t stride = 0;
};

struct MemoryBlock
{
    std::string name;
    // Counts from the start of the file and points past the block's own header and name.
    uint64_t position;
    uint64_t size;
};

/// In the header's order, but with the spatial axes first.
std::vector<Axis> ReadAxes(pugi::xml_node dimensions)
{
    std::vector<Axis> axes;
    for (const pugi::xml_node node : dimensions.children())
    {
        Axis axis{node.attribute("DimID").as_int(), node.attribute("NumberOfElements").as_int(), 0,
                  node.attribute("BytesInc").as_ullong()};
        const std::string_view length = node.attribute("Length").value();
        // Does not depend on the locale, and leaves the length at zero if the text is missing or
        // no number.
        std::from_chars(length.data(), length.data() + length.size(), axis.length);
        Require(axis.count > 0, "One of its dimensions is empty");
        axes.push_back(axis);
    }
    // ReadGeometry takes the first three axes as x, y and z, so time or tiles listed early must
    // move back. Ids 1, 4, 2, 3 become 1, 2, 3, 4.
    std::ranges::stable_partition(axes, [](const Axis& axis) { return axis.id <= LastSpatialAxis; });
    return axes;
}

ProjectIO::DataType ReadDataType(pugi::xml_node channel)
{
    const int bits = channel.attribute("Resolution").as_int();
    const bool isFloat = channel.attribute("DataType").as_int() == 1;
    // The depth decides first: 12 bits give UINT16, and the float flag matters only above 16 bits.
    return bits <= 8    ? ProjectIO::UINT8
           : bits <= 16 ? ProjectIO::UINT16
           : isFloat    ? ProjectIO::FLOAT
                        : ProjectIO::UINT32;
}

/// Those that are not empty.
std::vector<MemoryBlock> MapImageBlocks(const Platform::RandomAccessFile& file, uint64_t position, int version)
{
    Require(version == 1 || version == 2, "Its version is not supported");
    // 18 bytes in version 1, where the size of the data takes four bytes, and 22 in version 2,
    // where it takes eight.
    const uint64_t headerBytes = k_blockPrefixBytes + (version == 1 ? 4 : 8) + k_textPrefixBytes;

    std::vector<MemoryBlock> blocks;
    // The blocks form a chain without an index: where one starts is known only from the sizes of
    // those before it.
    while (position < file.GetSize())
    {
        const std::vector<uint8_t> header = ReadBytes(file, position, headerBytes);
        ZR::ByteReader reader(header);
        reader.Skip(k_blockPrefixBytes);
        const uint64_t size = version == 1 ? reader.Read<uint32_t>() : reader.Read<uint64_t>();
        reader.Skip(1);
        // Two bytes for each character, widened to 64 bits first so that a large count cannot
        // overflow.
        const std::vector<uint8_t> wideName =
            ReadBytes(file, position + headerBytes, 2 * uint64_t{reader.Read<uint32_t>()});

        MemoryBlock block{{}, position + headerBytes + wideName.size(), size};
        Require(ZR::RangeFits(block.position, size, file.GetSize()), "The file is cut short");
        // Keeps the low byte of each character, which is exact for ASCII names.
        for (size_t i = 0; i < wideName.size(); i += 2)
            block.name += static_cast<char>(wideName[i]);
        position = block.position + size;
        // An empty block is stepped over but not listed, as LocateFrames would otherwise count it
        // as a frame.
        if (size != 0)
            blocks.push_back(std::move(block));
    }
    return blocks;
}

/// Drops the blocks before the one that the element holding `dimensions` names, if it names one.
void SkipToBlockOfImage(std::vector<MemoryBlock>& blocks, pugi::xml_node dimensions)
{
    // Climbs to the nearest ancestor with a Memory child. If there is none, the element ends up
    // null and the name empty, and all blocks stay.
    pugi::xml_node element = dimensions;
    while (element && !element.child("Memory"))
        element = element.parent();
    const std::string name = element.child("Memory").attribute("MemoryBlockID").value();
    // With blocks A, B and C and the name B, B and C remain. The later ones stay because they may
    // hold further frames.
    if (const auto own = std::ranges::find(blocks, name, &MemoryBlock::name); !name.empty() && own != blocks.end())
        blocks.erase(blocks.begin(), own);
}
} // namespace

// All that is known of one file. A default-constructed one has no file, no frames and a size of
// zero, which is how an empty reader looks.
struct LIFReader::File
{
    File() = default;
    explicit File(const std::string& filePath);

    /// The XML header of that length in bytes, its text prefix included, and the memory blocks after it.
    void ReadHeader(uint64_t length);
    // Expects the spatial axes first and the time axis already taken out.
    void ReadGeometry(std::vector<Axis> axes, pugi::xml_node channels);
    void LocateFrames(const std::vector<MemoryBlock>& blocks, const Axis& time, int64_t timeStamps);
    Raster Read(glm::ivec3 offset, glm::ivec3 box, int frame) const;

    /// From the first byte of a box's first sample to the end of its last.
    uint64_t GetSpan(glm::ivec3 box) const
    {
        // Each side of the box must be at least 1. For 10 x 5 x 1 samples of 2 bytes in rows of 40
        // bytes, this is 2 * 9 + 40 * 4 + 0 + 2 = 180.
        return strides.x * (box.x - 1) + strides.y * (box.y - 1) + strides.z * (box.z - 1) + sampleBytes;
    }

    std::string path;
    std::unique_ptr<Platform::RandomAccessFile> file;
    ProjectIO::DataType dataType = ProjectIO::UINT8;
    uint64_t sampleBytes = 1;
    glm::ivec3 size{0};
    glm::vec3 voxelSize{0};
    // Bytes from one sample to the next along x, y and z, within one channel.
    glm::vec<3, uint64_t> strides{0};
    // Bytes from the start of a frame to each channel's first sample, for the channels that are
    // read.
    std::vector<uint64_t> channelOffsets;
    /// Those read and those left out.
    int channelCount = 0;
    // Where each frame starts, counted from the start of the file.
    std::vector<uint64_t> framePositions;
    /// Of all channels and tiles.
    double planeCount = 0;
    std::vector<std::string> notices;
};

LIFReader::File::File(const std::string& filePath) : path(filePath)
{
    try
    {
        file = std::make_unique<Platform::RandomAccessFile>(path, Platform::RandomAccessFile::Mode::Read);
    }
    catch (const std::system_error&)
    {
        QZERROR("ERROR: Could not open specified LIF file");
        throw;
    }

    const std::vector<uint8_t> prefix = ReadBytes(*file, 0, k_xmlPosition);
    ZR::ByteReader reader(prefix);
    const bool isMarked = reader.Read<uint32_t>() == k_testValue;
    // A missing mark alone does not refuse the file: the header is tried first, and the mark
    // decides only which error is reported.
    try
    {
        ReadHeader(reader.Read<uint32_t>());
    }
    catch (const std::exception& error)
    {
        // Without its mark, and without a header that can be read, it is most likely no LIF file at all.
        if (isMarked)
            throw;
        throw std::runtime_error(ZR::Format("%s Its header cannot be read either (%s), so the file is refused",
                                            k_unmarkedMessage, error.what()));
    }
    if (!isMarked)
    {
        QZERROR("%s: %s", path.c_str(), k_unmarkedMessage);
        notices.push_back(path + ": " + k_unmarkedMessage);
    }
}

void LIFReader::File::ReadHeader(uint64_t length)
{
    // The stated length includes the text prefix, which lies before k_xmlPosition and has been
    // read already.
    const std::vector<uint8_t> xml = ReadBytes(*file, k_xmlPosition, length - k_textPrefixBytes);
    pugi::xml_document header;
    Require(header.load_buffer(xml.data(), xml.size()), "Its header is not XML");

    const pugi::xml_node dimensions = FindElement(header, "Dimensions");
    std::vector<Axis> axes = ReadAxes(dimensions);
    // Without a time axis this keeps a stride of zero, which makes LocateFrames go by blocks
    // instead.
    Axis time;
    if (const auto found = std::ranges::find(axes, TimeAxis, &Axis::id); found != axes.end())
    {
        time = *found;
        // Left in the list, time would be taken for a spatial axis or for a set of tiles.
        axes.erase(found);
    }
    ReadGeometry(std::move(axes), FindElement(header, "Channels"));

    const int version = FindElement(header, "LMSDataContainerHeader").attribute("Version").as_int();
    std::vector<MemoryBlock> blocks = MapImageBlocks(*file, k_xmlPosition + xml.size(), version);
    SkipToBlockOfImage(blocks, dimensions);
    const auto stamps = FindElement(header, "TimeStampList").children();
    // Counts elements only, so that comments or stray text between the stamps do not add frames.
    LocateFrames(blocks, time, std::count_if(stamps.begin(), stamps.end(), [](pugi::xml_node node) {
                     return node.type() == pugi::node_element;
                 }));
}

void LIFReader::File::ReadGeometry(std::vector<Axis> axes, pugi::xml_node channels)
{
    Require(axes.size() >= 2 && channels.first_child(), "It holds no image");
    // A single plane gets a third axis of one element. Axes beyond the third are kept for the tile
    // count below.
    axes.resize(std::max<size_t>(axes.size(), 3));
    // The last channel sets the depth, and the loop over the channels below requires the same of
    // each one that is read.
    dataType = ReadDataType(channels.last_child());
    sampleBytes = Raster::GetBytesPerVoxel(RasterType(dataType));
    for (int i = 0; i < 3; ++i)
    {
        size[i] = axes[i].count;
        // A length of 0.0001 over 100 elements gives 0.000001. Lengths may be negative, hence the
        // absolute value.
        voxelSize[i] = static_cast<float>(std::abs(axes[i].length)) / static_cast<float>(size[i]);
    }
    if (voxelSize.z == 0)
        voxelSize.z = voxelSize.x;

    // Where the header gives no distances, each plane holds its channels one after another.
    channelCount = static_cast<int>(std::distance(channels.begin(), channels.end()));
    // Each fallback builds on the stride before it. For 512 x 512 samples of 2 bytes in two
    // channels, they are 2, 1024 and 1024 * 512 * 2 = 1048576.
    strides.x = axes[0].stride ? axes[0].stride : sampleBytes;
    strides.y = axes[1].stride ? axes[1].stride : strides.x * size.x;
    strides.z = axes[2].stride ? axes[2].stride : strides.y * size.y * channelCount;
    // Bounds each term of GetSpan by the file's size, so that their sum cannot overflow.
    for (int i = 0; i < 3; ++i)
        Require(ZR::CountFits(size[i] - 1, strides[i], file->GetSize()), "Its image is larger than the file");
    // Strides from the header may be too small for the image, so the voxel count is bounded too,
    // before a raster of that size is made. Multiplying as double avoids integer overflow.
    Require(1.0 * size.x * size.y * size.z <= static_cast<double>(file->GetSize()),
            "Its image is larger than the file");

    for (const pugi::xml_node channel : channels.children())
        if (channelOffsets.size() < ProjectIO::FourChannels)
        {
            Require(ReadDataType(channel) == dataType, "Its channels differ in depth");
            // The fallback applies only if the attribute is missing; a stated 0 is kept. The third
            // channel then starts two planes in.
            channelOffsets.push_back(
                channel.attribute("BytesInc").as_ullong(strides.y * size.y * channelOffsets.size()));
        }

    // Needed only to tell the time stamps of planes from those of frames. A double holds the
    // product however many tiles there are.
    planeCount = static_cast<double>(channelCount) * size.z;
    for (const Axis& further : std::span(axes).subspan(3))
    {
        planeCount *= further.count;
        if (further.count > 1)
            Print(LogWarning, "%s has %d tiles or further stacks; only the first is read", path.c_str(), further.count);
    }
}

void LIFReader::File::LocateFrames(const std::vector<MemoryBlock>& blocks, const Axis& time, int64_t timeStamps)
{
    Require(!blocks.empty(), "It holds no image data");
    const auto addFrame = [&](const MemoryBlock& block, uint64_t start) {
        // The start is compared first, since the unsigned subtraction would wrap around if it lay
        // beyond the block. The channel that starts last must still fit in whole.
        Require(start <= block.size &&
                    ZR::RangeFits(std::ranges::max(channelOffsets), GetSpan(size), block.size - start),
                "Its image is larger than its data");
        framePositions.push_back(block.position + start);
    };

    // All frames share the first block: with a stride of 1000 bytes, frame 3 starts 3000 bytes in.
    if (time.stride != 0)
    {
        for (int frame = 0; frame < time.count; ++frame)
            addFrame(blocks.front(), time.stride * frame);
        return;
    }

    // Without a time axis each frame has a block and a time stamp, unless the stamps are those of a stack's planes.
    const bool stampsPlanes = static_cast<double>(timeStamps) == planeCount && timeStamps != std::ssize(blocks);
    const int64_t frameCount = stampsPlanes ? 1 : std::max<int64_t>(timeStamps, 1);
    Require(frameCount <= std::ssize(blocks), "It holds fewer frames than it states");
    // Blocks beyond the frame count are left alone, as they can belong to other images.
    for (const MemoryBlock& block : std::span(blocks).first(frameCount))
        addFrame(block, 0);
}

Raster LIFReader::File::Read(glm::ivec3 offset, glm::ivec3 box, int frame) const
{
    // Must come before the arithmetic below, which relies on an offset and a frame that are in
    // range.
    RequireInside(offset, box, size, frame, static_cast<int>(framePositions.size()));
    // Can stay uninitialized because the loops below write every channel of every voxel.
    Raster block = Raster::ConstructUninitialized(RasterType(dataType, static_cast<int>(channelOffsets.size())), box);
    const uint64_t corner = framePositions[frame] + strides.x * offset.x + strides.y * offset.y + strides.z * offset.z;
    for (size_t channel = 0; channel < channelOffsets.size(); ++channel)
        for (int z = 0; z < box.z; ++z)
        {
            // One read covers the box's rows in this plane, along with whatever lies between its
            // samples, such as other channels.
            const std::vector<uint8_t> plane =
                ReadBytes(*file, corner + channelOffsets[channel] + strides.z * z, GetSpan({box.x, box.y, 1}));
            for (int y = 0; y < box.y; ++y)
                CopySamples(&plane[strides.y * y], strides.x, block.GetScanLinePtr(y, z) + channel * sampleBytes,
                            block.GetBytesPerVoxel(), sampleBytes, box.x);
        }
    return block;
}

LIFReader::LIFReader() : m_file(std::make_shared<File>()) {}

LIFReader::~LIFReader() = default;

void LIFReader::OpenFile(const std::string& path)
{
    // Drops the earlier file first, so that a failed open leaves the reader empty instead of still
    // serving the old data.
    m_file = std::make_shared<File>();
    LoggingFailure(path, [&] { m_file = std::make_shared<File>(path); });
}

Raster LIFReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    // A reader without an open file returns an empty raster and logs nothing.
    return m_file->file ? LoggingFailure(m_file->path, [&] { return m_file->Read(offset, size, frame); }) : Raster();
}

glm::ivec3 LIFReader::GetSize() const { return m_file->size; }

int LIFReader::GetFrameCount() const { return static_cast<int>(m_file->framePositions.size()); }

glm::vec3 LIFReader::GetVoxelDimensions() { return m_file->voxelSize; }

ProjectIO::DataType LIFReader::GetDataType() const { return m_file->dataType; }

ProjectIO::Channels LIFReader::GetChannelsCount() const
{
    return static_cast<ProjectIO::Channels>(m_file->channelOffsets.size());
}

std::vector<std::string> LIFReader::GetNotices() const
{
    const int kept = GetChannelsCount();
    // No channels means that no file is open.
    if (kept == 0)
        return {};
    std::vector<std::string> notices = m_file->notices;
    if (m_file->channelCount > kept)
        notices.push_back(DescribeDroppedChannels(m_file->path, m_file->channelCount, kept));
    return notices;
}
