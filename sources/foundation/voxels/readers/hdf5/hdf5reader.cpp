/*
 * Presents a multi-resolution, multi-channel microscopy file as rasters, metadata, point series
 * and a filament graph. OpenFile builds a File, which gathers the description, channel names and
 * level sizes at once, while voxels, histograms and scene objects are read on request through its
 * root object. Block reads and channel queries go through ListChannels, so one selection governs
 * them. Datasets are addressed by paths built from level, frame and channel, counted from zero.
 * Points and filaments are shifted by the image's lower corner, so they start from the same origin
 * as the image.
 */
#include "foundation/voxels/readers/hdf5/hdf5reader.h"

#include "foundation/voxels/readers/hdf5/hdf5object.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <limits>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace
{
// Bounds the search for levels in the File constructor; levels beyond the eighth are not offered.
constexpr int k_maxLevels = 8;
constexpr size_t k_maxChannels = 4;
constexpr size_t k_histogramBins = 256;

std::string ChannelPath(int level, int frame, int channel)
{
    return ZR::Format("DataSet/ResolutionLevel %d/TimePoint %d/Channel %d", level, frame, channel);
}

/// The first word of an attribute, as a T.
template <class T>
std::optional<T> ReadValue(const HDF5Object& object, const std::string& attribute)
{
    // A missing attribute becomes an empty stream, so it fails to parse just as malformed text
    // does, and both yield nothing.
    std::istringstream stream(object.ReadText(attribute.c_str()).value_or(""));
    // Keeps the decimal point a full stop, whatever the program's global locale is.
    stream.imbue(std::locale::classic());
    T value{};
    return stream >> value ? std::optional(value) : std::nullopt;
}

/// Three attributes, named by the prefix and one of the letters each; zero where one is missing.
template <class T>
glm::vec<3, T> ReadVector(const HDF5Object& object, const std::string& prefix, std::string_view letters)
{
    glm::vec<3, T> vector;
    for (int axis = 0; axis < 3; ++axis)
        vector[axis] = ReadValue<T>(object, prefix + letters[axis]).value_or(0);
    return vector;
}

bool IsPositive(glm::ivec3 size) { return glm::all(glm::greaterThan(size, glm::ivec3(0))); }

// A dataset that could not be opened has the class Other and so ends in the second exception.
ProjectIO::DataType ReadDataType(const HDF5Object& data)
{
    const auto [elementClass, size] = data.GetElementType();
    if (elementClass == HDF5Object::ElementClass::Float)
        return size == 4 ? ProjectIO::FLOAT : throw std::runtime_error("Only 32b floats supported");
    if (elementClass != HDF5Object::ElementClass::Integer || (size != 1 && size != 2 && size != 4))
        throw std::runtime_error("Data type is not supported");
    return size == 1 ? ProjectIO::UINT8 : size == 2 ? ProjectIO::UINT16 : ProjectIO::UINT32;
}

glm::ivec3 ReadDataExtent(const HDF5Object& channel)
{
    const std::vector<uint64_t> extent = channel.Open("Data").GetExtent();
    // Testing the rank first keeps the maximum from being taken over an empty list. The limit lets
    // the extents fit an int, and the zero size returned otherwise fails IsPositive.
    if (extent.size() != 3 || std::ranges::max(extent) > uint64_t{std::numeric_limits<int>::max()})
        return glm::ivec3(0);
    return {extent[2], extent[1], extent[0]};
}

/// Datasets are padded to whole chunks, so the attributes are preferred.
glm::ivec3 ReadLevelSize(const HDF5Object& channel)
{
    const glm::ivec3 stated = ReadVector<int>(channel, "ImageSize", "XYZ");
    // The smaller value wins on each axis: a stated 500 in data padded to 512 gives 500, while a
    // stated 600 is cut to 512.
    return IsPositive(stated) ? glm::min(stated, ReadDataExtent(channel)) : ReadDataExtent(channel);
}

/// The rows of a 2-D dataset; none unless it has at least `columns` columns.
template <class T>
struct Table
{
    // A dataset of the wrong shape, or one that cannot be read, leaves the cells empty. The table
    // then has no rows, and callers need no separate error check.
    Table(const HDF5Object& dataset, size_t columns)
    {
        const std::vector<uint64_t> extent = dataset.GetExtent();
        if (extent.size() != 2 || extent[1] < columns)
            return;
        cells = dataset.ReadAll<T>();
        width = extent[1];
    }

    size_t GetRowCount() const { return cells.size() / width; }
    // The pointer leads into the table's own cells, so the row must be below GetRowCount and the
    // table must outlive the pointer.
    const T* operator[](size_t row) const { return &cells[row * width]; }

    std::vector<T> cells;
    // Starts at 1 so that GetRowCount does not divide by zero in a table that was never filled.
    size_t width = 1;
};
} // namespace

// Holds everything that belongs to one opened file, so that opening another replaces it in a
// single assignment. A default one stands for no file: it has no channels, frames or levels.
struct HDF5Reader::File
{
    File() = default;
    /// Throws std::runtime_error if the file cannot be used.
    explicit File(const std::string& path);

    void ReadDescription();
    void ReadChannelNames();

    /// The groups that are named by the prefix and 0, 1, 2 and so on.
    std::vector<HDF5Object> ListSceneObjects(const std::string& prefix) const;

    std::string path;
    HDF5Object root;
    glm::ivec3 size{0};
    std::vector<glm::ivec3> levelSizes;
    int frameCount = 0;
    int channelCount = 0;
    ProjectIO::DataType dataType = ProjectIO::UINT8;
    glm::vec3 corner{0.0f};
    glm::vec3 voxelSize{0.0f};
    std::string unit;
    /// Each channel's "Name", from channel 0.
    std::vector<std::string> channelNames;
};

// The order matters: the channel count decides how many names are read, and the size must be
// checked before it becomes level 0. Whatever throws here leaves no File behind.
HDF5Reader::File::File(const std::string& path) : path(path), root(HDF5Object::OpenFile(path))
{
    if (!root)
        throw std::runtime_error("Can not open file!");
    // Counts up to the first gap, so channels 0, 1 and 3 count as two.
    while (root.Open(ChannelPath(0, 0, channelCount)))
        ++channelCount;
    if (channelCount == 0)
        throw std::runtime_error("Can not open file! It holds no Imaris data set.");

    dataType = ReadDataType(root.Open(ChannelPath(0, 0, 0) + "/Data"));
    ReadDescription();
    ReadChannelNames();
    // The data may be larger than the stated size because of padding, but never smaller, or blocks
    // near the far edge would lie outside it.
    if (!IsPositive(size) || glm::any(glm::greaterThan(size, ReadDataExtent(root.Open(ChannelPath(0, 0, 0))))))
        throw std::runtime_error("Can not open file! Its image size is missing or does not match its data.");

    // The index in this list is the resolution level. The search stops at the first missing one,
    // and a level without usable data is listed with size zero.
    levelSizes = {size};
    for (int level = 1; level < k_maxLevels && root.Open(ZR::Format("DataSet/ResolutionLevel %d", level)); ++level)
        levelSizes.push_back(ReadLevelSize(root.Open(ChannelPath(level, 0, 0))));
}

void HDF5Reader::File::ReadDescription()
{
    // At least one frame is assumed, even when the attribute is missing, zero or negative.
    frameCount = std::max(1, ReadValue<int>(root.Open("DataSetInfo/TimeInfo"), "FileTimePoints").value_or(1));

    const HDF5Object image = root.Open("DataSetInfo/Image");
    size = ReadVector<int>(image, "", "XYZ");
    // The smallest files that writers produce state their size only with the data.
    if (!image.ReadText("X"))
        size = ReadVector<int>(root.Open(ChannelPath(0, 0, 0)), "ImageSize", "XYZ");
    corner = ReadVector<float>(image, "ExtMin", "012");
    // Extents of 10 to 110 across 200 voxels give 100 / 200 = 0.5 per voxel. The size may still be
    // zero here, but the constructor then throws and the result is discarded.
    voxelSize = (ReadVector<float>(image, "ExtMax", "012") - corner) / glm::vec3(size);
    unit = ReadValue<std::string>(image, "Unit").value_or("");
    if (unit == "um")
        unit = "\xB5m";
}

// Read with the rest of the description, so that damage to them refuses the file as it opens.
void HDF5Reader::File::ReadChannelNames()
{
    for (int channel = 0; channel < channelCount; ++channel)
    {
        const HDF5Object description = root.Open("DataSetInfo/Channel " + std::to_string(channel));
        // A missing name is stored as an empty string, which keeps the list aligned with the
        // channel numbers.
        channelNames.push_back(description.ReadText("Name").value_or(""));
    }
}

std::vector<HDF5Object> HDF5Reader::File::ListSceneObjects(const std::string& prefix) const
{
    std::vector<HDF5Object> objects;
    // The number of objects found so far is also the next number to try, so the listing ends at
    // the first gap.
    while (HDF5Object object = root.Open("Scene/Content/" + prefix + std::to_string(objects.size())))
        objects.push_back(std::move(object));
    return objects;
}

// Starts with an empty File, so m_file is never null and the getters can use it before anything is
// opened.
HDF5Reader::HDF5Reader() : m_file(std::make_shared<File>()) {}

HDF5Reader::~HDF5Reader() = default;

void HDF5Reader::OpenFile(std::string path)
{
    try
    {
        // Assigned only once the constructor has succeeded.
        m_file = std::make_shared<File>(path);
    }
    catch (const std::runtime_error& error)
    {
        // Drops the previous file as well, so a failed open does not leave its data on offer. The
        // channel selection is kept in either case.
        m_file = std::make_shared<File>();
        QZERROR("%s (%s)", error.what(), path.c_str());
    }
}

Raster HDF5Reader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    return ReadBlock(offset, size, frame, 0);
}

Raster HDF5Reader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame, int resolutionLevel)
{
    // With no file open there are no levels, so this also stops reads before anything was opened.
    if (!QZCHECK(resolutionLevel >= 0 && resolutionLevel < GetResolutionLayersCount(), "Wrong resolution layer"))
        return {};

    std::vector<Raster> channels;
    for (const int channel : ListChannels())
    {
        // Only the first four listed channels are read, in the order of the list; the others are
        // passed over.
        if (channels.size() < k_maxChannels)
            channels.push_back(ReadBlockOfChannel(offset, size, frame, channel, resolutionLevel));
    }
    // A single channel is returned as it is, without going through Combine.
    return channels.size() == 1 ? channels.front() : Raster::Combine(channels);
}

// Parts of the block outside the dataset keep what ConstructEmpty gave them. A frame past the end
// returns that block unread, whereas a failed read is logged and returns a default raster.
Raster HDF5Reader::ReadBlockOfChannel(glm::ivec3 offset, glm::ivec3 size, int frame, int channel, int resolutionLevel)
{
    Raster block = Raster::ConstructEmpty(
        ProjectIO::DataTypeAndChannelToRasterType(GetDataType(), ProjectIO::SingleChannel), size);
    if (!block.Valid() || frame >= GetFrameCount())
        return block;

    const std::string path = ChannelPath(resolutionLevel, frame, channel) + "/Data";
    if (m_file->root.Open(path).ReadBox(offset, block))
        return block;
    Print(LogError, "Can not read \"%s\" from the HDF5 file.", path.c_str());
    return {};
}

glm::ivec3 HDF5Reader::GetSize() const { return m_file->size; }

glm::ivec3 HDF5Reader::GetLevelSize(int resolutionLevel) const
{
    const bool exists = resolutionLevel >= 0 && resolutionLevel < GetResolutionLayersCount();
    return exists ? m_file->levelSizes[resolutionLevel] : glm::ivec3(0);
}

int HDF5Reader::GetFrameCount() const { return m_file->frameCount; }

ProjectIO::DataType HDF5Reader::GetDataType() const { return m_file->dataType; }

ProjectIO::Channels HDF5Reader::GetChannelsCount() const
{
    // Applies the same limit as ReadBlock, so the count matches the channels that a block
    // combines.
    return static_cast<ProjectIO::Channels>(std::min(ListChannels().size(), k_maxChannels));
}

std::vector<std::string> HDF5Reader::GetNotices() const
{
    const int kept = GetChannelsCount();
    // An explicit selection is taken as it is and raises no notice. Without one, a file of 6
    // channels keeps 4 and reports the rest as dropped.
    if (!m_includedChannels.empty() || m_file->channelCount <= kept)
        return {};
    return {DescribeDroppedChannels(m_file->path, m_file->channelCount, kept)};
}

int HDF5Reader::GetResolutionLayersCount() const { return static_cast<int>(m_file->levelSizes.size()); }

glm::vec3 HDF5Reader::GetVoxelDimensions() { return m_file->voxelSize; }

std::string HDF5Reader::GetVoxelUnit() const { return m_file->unit; }

void HDF5Reader::SetIncludedChannels(const std::vector<int>& channels) { m_includedChannels = channels; }

// An empty selection stands for every channel of the file. Selected numbers are returned
// unchecked, so users of this list must cope with ones that the file lacks.
std::vector<int> HDF5Reader::ListChannels() const
{
    if (!m_includedChannels.empty())
        return m_includedChannels;
    std::vector<int> channels(m_file->channelCount);
    std::iota(channels.begin(), channels.end(), 0);
    return channels;
}

std::vector<std::string> HDF5Reader::GetChannelNames()
{
    std::vector<std::string> names;
    for (const int channel : ListChannels())
    {
        const bool isNamed = channel >= 0 && size_t(channel) < m_file->channelNames.size();
        // Labels count from one, so channel 0 named "A" becomes "Channel 1: A". Widening before
        // the addition keeps the largest int from overflowing, and an unknown channel gets its
        // number with no name.
        names.push_back("Channel " + std::to_string(int64_t{channel} + 1) + ": " +
                        (isNamed ? m_file->channelNames[size_t(channel)] : ""));
    }
    return names;
}

// Finds the highest histogram bin in use over the frames and listed channels at full resolution,
// as a fraction of the last bin: bin 127 gives 127 / 255, about 0.5. Without usable histograms the
// result is 0.
float HDF5Reader::GetDataRangeUsage() const
{
    size_t highest = 0;
    // Stops at the first frame that lacks channel 0, even if more frames are stated.
    for (int frame = 0; frame < GetFrameCount() && m_file->root.Open(ChannelPath(0, frame, 0)); ++frame)
    {
        for (const int channel : ListChannels())
        {
            const auto bins = m_file->root.Open(ChannelPath(0, frame, channel) + "/Histogram").ReadAll<int64_t>();
            // The search resumes at the highest bin so far, as lower ones cannot raise the result.
            // A histogram without exactly 256 bins is ignored.
            for (size_t bin = highest; bins.size() == k_histogramBins && bin < bins.size(); ++bin)
                highest = bins[bin] > 0 ? bin : highest;
        }
    }
    return static_cast<float>(highest) / (k_histogramBins - 1);
}

std::vector<std::vector<glm::vec3>> HDF5Reader::GetCounts()
{
    std::vector<std::vector<glm::vec3>> series;
    for (const HDF5Object& group : m_file->ListSceneObjects("Points"))
    {
        const HDF5Object dataset = group.Open("CoordsXYZR");
        // A group without this dataset adds no series, while one whose table is empty or
        // unreadable still adds an empty series.
        if (!dataset)
            continue;
        const Table<float> spots(dataset, 3);
        // This reference holds only for the current group, because adding the next series may move
        // the earlier ones.
        std::vector<glm::vec3>& points = series.emplace_back();
        for (size_t row = 0; row < spots.GetRowCount(); ++row)
            points.push_back(glm::vec3(spots[row][0], spots[row][1], spots[row][2]) - m_file->corner);
    }
    return series;
}

SWCP::Graph HDF5Reader::GetSWCGraph()
{
    SWCP::Graph graph;
    for (const HDF5Object& group : m_file->ListSceneObjects("Filaments"))
    {
        // Segments number their vertices from zero within each group, so they are shifted by the
        // vertices already in the graph. After a first group of 100, the segment (0, 1) of the
        // second becomes the edge (100, 101).
        const int64_t firstId = std::ssize(graph.vertices);
        const Table<float> vertices(group.Open("Graphs/Vertices"), 4);
        for (size_t row = 0; row < vertices.GetRowCount(); ++row)
        {
            const float* vertex = vertices[row];
            const glm::vec3 position = glm::vec3(vertex[0], vertex[1], vertex[2]) - m_file->corner;
            // The id equals the vertex's position in the graph, which is what the shifted edges
            // refer to.
            graph.vertices.emplace_back(std::ssize(graph.vertices), 0, position.x, position.y, position.z, vertex[3]);
        }

        // A negative row becomes a huge unsigned number, so one comparison rejects both ends of
        // the range.
        const auto isVertex = [&](int64_t row) { return static_cast<uint64_t>(row) < vertices.GetRowCount(); };
        const Table<int64_t> segments(group.Open("Graphs/Segments"), 2);
        for (size_t row = 0; row < segments.GetRowCount(); ++row)
        {
            // A segment with either end outside its group's vertices is left out, and the rest of
            // the graph is kept.
            if (isVertex(segments[row][0]) && isVertex(segments[row][1]))
                graph.edges.emplace_back(firstId + segments[row][0], firstId + segments[row][1]);
        }
    }
    return graph;
}
