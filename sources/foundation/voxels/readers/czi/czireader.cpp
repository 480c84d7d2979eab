/*
 * Reads uncompressed CZI files by painting their sub-blocks into rasters. Opening takes the
 * sub-block directory and the XML metadata, settles size, pixel format and channels, and then
 * shifts, flips and sorts the sub-blocks into the volume's coordinates. ReadBlock starts from a
 * zeroed raster and lets ReadChannel find the overlapping sub-blocks by binary search, whose
 * pixels Paint copies. All that is known of a file sits in one File object, which is built
 * completely before it is put in place and is constant from then on.
 */
#include "foundation/voxels/readers/czi/czireader.h"

#include "foundation/voxels/readers/czi/czisegments.h"
#include "foundation/voxels/readers/readersupport.h"
#include "foundation/voxels/readers/xmlsearch.h"

#include <glm/common.hpp>

#include <algorithm>
#include <charconv>
#include <numeric>

using namespace Readers;
using Czi::SubBlock;

namespace
{
// A pixel type under both its identities: the code is compared with the sub-block directory, the
// name with the text in the metadata.
struct PixelFormat
{
    int32_t code;
    std::string_view name;
    ProjectIO::DataType dataType;
    /// 1, or 3 stored as blue, green, red.
    int components;

    size_t GetSampleBytes() const { return Raster::GetBytesPerVoxel(RasterType(dataType)); }
    bool Fills(uint64_t bytes, glm::ivec3 size) const
    {
        // Calculated in double, so that large sizes from a file cannot overflow an integer. A
        // Bgr24 sub-block of 512 x 512 x 1 must have 786432 bytes.
        return static_cast<double>(bytes) ==
               1.0 * size.x * size.y * size.z * components * static_cast<double>(GetSampleBytes());
    }
};

constexpr PixelFormat k_formats[] = {{0, "Gray8", ProjectIO::UINT8, 1},       {1, "Gray16", ProjectIO::UINT16, 1},
                                     {2, "Gray32Float", ProjectIO::FLOAT, 1}, {3, "Bgr24", ProjectIO::UINT8, 3},
                                     {4, "Bgr48", ProjectIO::UINT16, 3},      {12, "Gray32", ProjectIO::UINT32, 1}};

// A missing element gives 0, which the callers raise to 1 or reject.
int ReadInt(pugi::xml_node metadata, const char* name) { return FindElement(metadata, name).text().as_int(); }

float ReadMicrometres(pugi::xml_node metadata, std::string_view axis)
{
    const pugi::xml_node distance = metadata.find_node([axis](pugi::xml_node node) {
        return node.name() == std::string_view("Distance") && node.attribute("Id").value() == axis;
    });
    const std::string_view text = distance.first_child().text().get();
    double metres = 0;
    // Independent of the locale, unlike strtod. Where there is no number, metres stays 0; a text
    // of 6.5e-7 gives 0.65 micrometres.
    std::from_chars(text.data(), text.data() + text.size(), metres);
    return static_cast<float>(metres * 1e6);
}

std::vector<std::string> ReadChannelNames(pugi::xml_node metadata, const PixelFormat& format)
{
    // The experiment's set-up, which comes earlier, also lists channels that were not acquired.
    const pugi::xml_node acquired = FindElement(FindElement(metadata, "Information").child("Image"), "Channels");
    std::vector<std::string> names;
    for (const pugi::xml_node channel : acquired ? acquired : FindElement(metadata, "Channels"))
    {
        const std::string name = channel.attribute("Name").value();
        if (format.components == 1)
            names.push_back(name);
        else
            names.insert(names.end(), {name + " (red)", name + " (green)", name + " (blue)"});
    }
    return names;
}

/// How the starts of sub-blocks on one axis relate to the extent of the volume.
enum class Placement
{
    /// Tiles are placed in stage coordinates, and a subset keeps its indices: where the starts do not fit the stated
    /// extent, they are made to count from the least.
    WithinExtent,
    /// The tiles of a mosaic make the extent, which the metadata may give as that of one tile.
    SpanningTiles
};

// Makes the starts on one axis count from the least one, if the placement calls for it. `start`
// must return a reference, as it is also used to write. Tiles of 512 at 1000 and 1512 move to 0
// and 512, and a mosaic's extent becomes 1024.
template <class Start, class Size>
void MoveToOrigin(std::vector<SubBlock>& blocks, Placement placement, int& extent, Start start, Size size)
{
    int64_t low = INT32_MAX, high = INT32_MIN;
    // Reduced copies do not help to determine the range, but they are shifted along with the
    // others below.
    for (SubBlock& block : blocks)
        if (!block.isReduced)
        {
            low = std::min<int64_t>(low, start(block));
            high = std::max(high, int64_t{start(block)} + size(block));
        }
    // Still the initial values, so there is no sub-block at full resolution to measure by.
    if (low > high)
        return;
    if (placement == Placement::SpanningTiles)
    {
        Require(high - low <= INT32_MAX, "Its tiles span more voxels than a volume can hold");
        extent = static_cast<int>(high - low);
    }
    else if (low >= 0 && high <= extent)
        return;
    // The limits keep start plus size within an int for every block, reduced ones included, so
    // that later code can add the two without overflow.
    for (SubBlock& block : blocks)
        start(block) = static_cast<int>(std::clamp<int64_t>(start(block) - low, -size(block), INT32_MAX - size(block)));
}

// ReadChannel searches with the same key by which IndexSubBlocks sorts; the two must stay in step.
std::tuple<int, int, int64_t> SortKey(const SubBlock& block) { return {block.frame, block.channel, block.start.z}; }
} // namespace

struct CZIReader::File
{
    // The state without an open file: `file` is null and the size and counts are zero, so the
    // getters need no check of their own.
    File() = default;
    explicit File(const std::string& filePath);

    void ReadMetadata(pugi::xml_node metadata);
    void ChooseFormat(std::string_view statedName);
    void IndexSubBlocks();
    void ReadChannel(int channel, int frame, glm::ivec3 offset, Raster& target, size_t targetChannel) const;
    void Paint(const SubBlock& block, int component, glm::ivec3 low, glm::ivec3 high, glm::ivec3 offset, Raster& target,
               size_t targetChannel) const;

    std::string path;
    std::unique_ptr<Platform::RandomAccessFile> file;
    glm::ivec3 size{0};
    glm::vec3 voxelSize{0};
    /// A colour channel is one of these.
    int storedChannelCount = 0;
    int frameCount = 0;
    bool isTimeSeries = false;
    bool isTiled = false;
    PixelFormat format = k_formats[0];
    // The type of the first sub-block at full resolution. Paint requires it of each sub-block that
    // it copies.
    int32_t pixelTypeOfDirectory = 0;
    std::vector<std::string> channelNames;

    /// By SortKey, in the volume's coordinates.
    std::vector<SubBlock> blocks;
    // The most planes in any one sub-block, which tells ReadChannel how far back to start its
    // search.
    int greatestDepth = 1;
};

CZIReader::File::File(const std::string& filePath)
    : path(filePath), file(std::make_unique<Platform::RandomAccessFile>(path, Platform::RandomAccessFile::Mode::Read))
{
    Czi::Contents contents = Czi::ReadContents(*file);
    // Stored before the metadata is read, because ChooseFormat looks at the sub-blocks.
    // IndexSubBlocks comes last, as it needs the size and the counts from the metadata.
    blocks = std::move(contents.subBlocks);
    pugi::xml_document metadata;
    Require(metadata.load_buffer(contents.metadataXml.data(), contents.metadataXml.size()), "Its metadata is not XML");
    ReadMetadata(metadata);
    IndexSubBlocks();
}

void CZIReader::File::ReadMetadata(pugi::xml_node metadata)
{
    size = {ReadInt(metadata, "SizeX"), ReadInt(metadata, "SizeY"), std::max(ReadInt(metadata, "SizeZ"), 1)};
    Require(size.x > 0 && size.y > 0, "Its metadata gives no size");
    storedChannelCount = std::max(ReadInt(metadata, "SizeC"), 1);
    frameCount = std::max(ReadInt(metadata, "SizeT"), 1);
    isTimeSeries = FindElement(metadata, "TimeSeries").text().as_bool();
    // The mere presence of the element counts, not its text.
    isTiled = FindElement(metadata, "TileAcquisitionMode");
    voxelSize = {ReadMicrometres(metadata, "X"), ReadMicrometres(metadata, "Y"), ReadMicrometres(metadata, "Z")};
    // An absent or zero distance between planes becomes 1.
    if (voxelSize.z == 0)
        voxelSize.z = 1;
    ChooseFormat(FindElement(metadata, "PixelType").text().get());
    channelNames = ReadChannelNames(metadata, format);
}

// The first pixel type in the metadata may be a mere setting of the camera, so it yields to the directory's.
void CZIReader::File::ChooseFormat(std::string_view statedName)
{
    const auto stated = std::ranges::find(k_formats, statedName, &PixelFormat::name);
    if (stated != std::end(k_formats))
        format = *stated;
    // Without any sub-block at full resolution, the stated format stays, or Gray8 if that one is
    // unknown.
    const auto first = std::ranges::find(blocks, false, &SubBlock::isReduced);
    if (first == blocks.end())
        return;

    pixelTypeOfDirectory = first->pixelType;
    const auto listed = std::ranges::find(k_formats, first->pixelType, &PixelFormat::code);
    Require(listed != std::end(k_formats), "Its pixel type is not supported");
    const uint64_t bytes = Czi::LocatePixels(*file, *first).size;
    // The directory wins unless the byte count speaks only for the metadata. If the directory says
    // Gray8 and the metadata Gray16, a sub-block of 512 x 512 with 524288 bytes fits only Gray16,
    // so that is kept.
    if (listed->Fills(bytes, first->size) || !format.Fills(bytes, first->size))
        format = *listed;
}

void CZIReader::File::IndexSubBlocks()
{
    if (!blocks.empty())
    {
        // A copy, since erasing moves the elements about while they are compared with it.
        const std::vector<int> first = std::ranges::min(blocks, {}, &SubBlock::variant).variant;
        if (std::erase_if(blocks, [&](const SubBlock& block) { return block.variant != first; }))
            Print(LogWarning, "%s has several views, phases or illuminations; only the first is read", path.c_str());
    }

    for (int axis = 0; axis < 3; ++axis)
    {
        // Only x and y are laid out in tiles; the extent in z remains that of the metadata.
        const bool isMosaicAxis = isTiled && axis < 2;
        MoveToOrigin(
            blocks, isMosaicAxis ? Placement::SpanningTiles : Placement::WithinExtent, size[axis],
            [axis](SubBlock& block) -> int& { return block.start[axis]; },
            [axis](SubBlock& block) { return block.size[axis]; });
    }
    // A sub-block belongs to a single frame and channel, so it takes up one place on these axes.
    // Channels 2 and 3 in a file that states two become 0 and 1.
    const auto one = [](SubBlock&) { return 1; };
    MoveToOrigin(
        blocks, Placement::WithinExtent, frameCount, [](SubBlock& block) -> int& { return block.frame; }, one);
    MoveToOrigin(
        blocks, Placement::WithinExtent, storedChannelCount, [](SubBlock& block) -> int& { return block.channel; },
        one);

    int lastFrame = 0;
    for (SubBlock& block : blocks)
    {
        // The file's first row is the volume's last; for a mosaic, that of the whole plane, not of each tile.
        const int64_t flipped = int64_t{size.y} - block.start.y - block.size.y;
        block.start.y = static_cast<int>(std::clamp<int64_t>(flipped, -block.size.y, INT32_MAX - block.size.y));
        greatestDepth = std::max(greatestDepth, block.size.z);
        lastFrame = std::max(lastFrame, block.frame);
    }
    // A stated count beyond the frames that the sub-blocks reach is cut: 10 stated with only frame
    // 0 present gives 1. A time series keeps its count, and its absent frames read as zero.
    if (!isTimeSeries)
        frameCount = std::min(frameCount - 1, lastFrame) + 1;
    // Stable, so that where tiles overlap the one listed later in the directory is painted over the earlier.
    std::ranges::stable_sort(blocks, {}, SortKey);
}

void CZIReader::File::ReadChannel(int channel, int frame, glm::ivec3 offset, Raster& target, size_t targetChannel) const
{
    // Colour channels are numbered by component: with three components, channel 4 belongs to
    // stored channel 1.
    const int stored = channel / format.components;
    Require(channel >= 0 && stored < storedChannelCount, "There is no such channel");
    const auto from = [&](int64_t z) {
        return std::ranges::lower_bound(blocks, std::tuple(frame, stored, z), {}, SortKey);
    };
    const glm::ivec3 end = offset + target.GetSize();

    bool hasFullResolution = false, hasReduced = false;
    // A sub-block with several planes may begin before the block and still reach into it. With
    // offset.z 10 and a greatest depth of 4, the search starts at plane 7. Frame and channel lead
    // the key, so no others come into the range.
    for (const SubBlock& block : std::span(from(int64_t{offset.z} - greatestDepth + 1), from(end.z)))
    {
        const glm::ivec3 low = glm::max(block.start, offset);
        const glm::ivec3 high = glm::min(block.start + block.size, end);
        if (low.x >= high.x || low.y >= high.y || low.z >= high.z)
            continue;

        (block.isReduced ? hasReduced : hasFullResolution) = true;
        // Turns red, green, blue into the stored order of blue, green, red: channel 3 is red and
        // gives component 2. With one component the result is 0.
        if (!block.isReduced)
            Paint(block, format.components - 1 - channel % format.components, low, high, offset, target, targetChannel);
    }
    // Reduced sub-blocks are never painted. Where they alone cover the block, zeros would pass for
    // data, so it fails; where nothing lies at all, zeros are the answer.
    Require(hasFullResolution || !hasReduced, "Pyramid sub-blocks are not supported");
}

void CZIReader::File::Paint(const SubBlock& block, int component, glm::ivec3 low, glm::ivec3 high, glm::ivec3 offset,
                            Raster& target, size_t targetChannel) const
{
    // Checked for each sub-block as it is read, so a file with some unsupported ones still opens,
    // and blocks that do not touch them can be read.
    Require(!block.isCompressed, "Compressed sub-blocks are not supported");
    Require(block.pixelType == pixelTypeOfDirectory, "Its channels differ in pixel type");
    const Czi::PixelRange range = Czi::LocatePixels(*file, block);
    // A sub-block without data leaves the target as it is.
    if (range.size == 0)
        return;
    // The indices into `pixels` below rely on this match.
    Require(format.Fills(range.size, block.size), "The data of a sub-block does not match its size");

    // Reads the sub-block whole, even if only a corner of it is wanted.
    const std::vector<uint8_t> pixels = ReadBytes(*file, range.position, range.size);
    const size_t sampleBytes = format.GetSampleBytes();
    const size_t pixelBytes = sampleBytes * format.components;
    const size_t voxelBytes = target.GetBytesPerVoxel();
    for (int z = low.z; z < high.z; ++z)
        for (int y = low.y; y < high.y; ++y)
        {
            // From the last row to the first, each through all planes of the sub-block.
            const glm::ivec3 inBlock = glm::ivec3(low.x, y, z) - block.start;
            // With 4 rows and 2 planes, y 3 and z 1 give row 1 of the data, while y 0 and z 0 give
            // row 6.
            const size_t row = static_cast<size_t>(block.size.y - 1 - inBlock.y) * block.size.z + inBlock.z;
            const uint8_t* from = &pixels[(row * block.size.x + inBlock.x) * pixelBytes];
            uint8_t* to = target.GetScanLinePtr(y - offset.y, z - offset.z) + (low.x - offset.x) * voxelBytes;
            // Picks one component out of each stored pixel and writes it to one channel of each
            // voxel. The two strides differ when the file and the target have different numbers of
            // components.
            CopySamples(from + component * sampleBytes, pixelBytes, to + targetChannel * sampleBytes, voxelBytes,
                        sampleBytes, high.x - low.x);
        }
}

CZIReader::CZIReader() : m_file(std::make_shared<File>()) {}

CZIReader::~CZIReader() = default;

bool CZIReader::OpenFile(const std::string& path)
{
    // The previous file is let go first. If the new one fails to load, this empty File remains and
    // the result is false.
    m_file = std::make_shared<File>();
    LoggingFailure(path, [&] { m_file = std::make_shared<File>(path); });

    const int components = m_file->format.components;
    // Six grey channels include 0 to 3, a colour file 0 to 2. After a failure the stored count is
    // 0 and nothing is included.
    m_includedChannels.resize(components > 1 ? components
                                             : std::min<int>(m_file->storedChannelCount, ProjectIO::FourChannels));
    std::iota(m_includedChannels.begin(), m_includedChannels.end(), 0);
    m_openedChannels = m_includedChannels;
    return m_file->file != nullptr;
}

std::vector<std::string> CZIReader::GetNotices() const
{
    const int channels = m_file->storedChannelCount;
    // Counted in stored channels, like storedChannelCount: three included components make one
    // colour channel.
    const int kept = static_cast<int>(m_includedChannels.size()) / m_file->format.components;
    if (!m_file->file || m_includedChannels != m_openedChannels || channels <= kept)
        return {};
    if (m_file->format.components > 1)
        return {DescribeDroppedColourChannels(m_file->path, channels)};
    return {DescribeDroppedChannels(m_file->path, channels, kept)};
}

Raster CZIReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    if (!m_file->file)
        return {};

    return LoggingFailure(m_file->path, [&] {
        Raster block =
            Raster::ConstructEmpty(RasterType(GetDataType(), static_cast<int>(m_includedChannels.size())), size);
        Require(block.Valid(), "The block is empty");
        // The position in the list is the channel in the raster, the value is the channel in the
        // file, so the channels may be included in any order.
        for (size_t i = 0; i < m_includedChannels.size(); ++i)
            m_file->ReadChannel(m_includedChannels[i], frame, offset, block, i);
        return block;
    });
}

bool CZIReader::IsTiled() { return m_file->isTiled; }

glm::ivec3 CZIReader::GetSize() const { return m_file->size; }

int CZIReader::GetFrameCount() const { return m_file->frameCount; }

glm::vec3 CZIReader::GetVoxelDimensions() { return m_file->voxelSize; }

ProjectIO::DataType CZIReader::GetDataType() const { return m_file->format.dataType; }

ProjectIO::Channels CZIReader::GetChannelsCount() const
{
    return static_cast<ProjectIO::Channels>(std::min<size_t>(m_includedChannels.size(), ProjectIO::FourChannels));
}

std::vector<std::string> CZIReader::GetChannelNames() { return m_file->channelNames; }
