/*
 * Presents a box of a BossDB experiment as a volume and fetches each block from the service when
 * it is read. OpenExperiment stores the names and the offset, then loads the coordinate frame and
 * the channel list; reads use this state without changing it. ReadBlock fetches one cutout per
 * channel and combines them, while FetchCutout and FetchOctants call each other until the service
 * accepts the size. Channels are known by their index in m_channels, and until some are included,
 * the one named at opening is read.
 */
#include "foundation/voxels/readers/bossdb/bossdbreader.h"

#include "foundation/voxels/readers/bossdb/bossdbapi.h"
#include "foundation/voxels/readers/readersupport.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <glm/vector_relational.hpp>

#include <algorithm>

using namespace BossDB;
using namespace Readers;

namespace
{
constexpr std::pair<std::string_view, int> k_bitDepths[] = {
    {"uint8", 8}, {"uint16", 16}, {"uint32", 32}, {"uint64", 64}};
// The micro sign is the single Latin-1 byte B5; the escape ends there because m is not a
// hexadecimal digit.
constexpr std::pair<std::string_view, std::string_view> k_units[] = {
    {"nanometers", "nm"}, {"micrometers", "\xB5m"}, {"millimeters", "mm"}, {"centimeters", "cm"}};

// Zero stands alike for a missing document, a missing type and a type outside the table.
int GetBitDepth(const Json::Value& channel)
{
    const std::string type = ZR::ToLower(GetMember<std::string>(channel, "datatype"));
    for (const auto& [name, bits] : k_bitDepths)
        if (name == type)
            return bits;
    return 0;
}

// A unit outside the table, or an empty one, is passed on unchanged.
std::string Abbreviate(const std::string& unit)
{
    for (const auto& [name, abbreviation] : k_units)
        if (name == unit)
            return std::string(abbreviation);
    return unit;
}

std::string ExperimentPath(const std::string& collection, const std::string& experiment)
{
    return MakePath({"collection", collection, "experiment", experiment});
}

// The end is exclusive: start 100 and count 50 give "100:150". The 64-bit start keeps the sum from
// overflowing.
std::string Range(int64_t start, int count) { return std::to_string(start) + ":" + std::to_string(start + count); }
} // namespace

BossDBReader::BossDBReader() = default;

std::vector<std::string> BossDBReader::GetCollections() { return GetNames(GetDocument("collection/"), "collections"); }

std::vector<std::string> BossDBReader::GetCollectionExperiments(std::string collection)
{
    return GetNames(GetDocument(MakePath({"collection", collection, "experiment"})), "experiments");
}

std::vector<std::string> BossDBReader::GetCollectionExperimentsChannels(std::string collection, std::string experiment)
{
    return GetNames(GetDocument(ExperimentPath(collection, experiment)), "channels");
}

int BossDBReader::GetChannelBitDepth(const std::string& collection, const std::string& experiment,
                                     const std::string& channel)
{
    return GetBitDepth(GetDocument(ExperimentPath(collection, experiment) + MakePath({"channel", channel})));
}

void BossDBReader::OpenExperiment(const std::string& collection, const std::string& experiment,
                                  const std::string& channel, glm::ivec3 offset, glm::ivec3 size)
{
    m_collection = collection;
    m_experiment = experiment;
    m_channel = channel;
    m_offset = offset;
    m_isOpen = true;
    // The names must be stored by now, since ReadChannels builds its path from the members and not
    // from arguments.
    ReadCoordinateFrame(GetMember<std::string>(GetDocument(ExperimentPath(collection, experiment)), "coord_frame"));
    ReadChannels();

    // Without a readable channel the volume has size zero, although m_isOpen stays set.
    m_size = m_channels.empty() ? glm::ivec3(0) : size;
    if (m_channels.empty())
        Print(LogError, "Cannot read %s/%s: there is no channel to read", collection.c_str(), experiment.c_str());
}

void BossDBReader::ReadCoordinateFrame(const std::string& name)
{
    const Json::Value frame = GetDocument(MakePath({"coord", name}));
    m_voxelUnit = Abbreviate(GetMember<std::string>(frame, "voxel_unit"));
    for (int axis = 0; axis < 3; ++axis)
    {
        // Builds names such as "x_voxel_size". If the frame could not be fetched, the fallbacks
        // give voxels of size 1 and a total size of 0.
        const auto get = [&](const char* suffix, double fallback) {
            return GetMember(frame, ("xyz"[axis] + std::string(suffix)).c_str(), fallback);
        };
        m_voxelSize[axis] = static_cast<float>(get("_voxel_size", 1));
        // Clamped as a double, because converting a double beyond the range of int is undefined. A
        // start of 100 and a stop of 1124 give 1024.
        m_totalSize[axis] = static_cast<int>(std::clamp<double>(get("_stop", 0) - get("_start", 0), 0, INT32_MAX));
    }
}

void BossDBReader::ReadChannels()
{
    const std::string list = ExperimentPath(m_collection, m_experiment) + "channel/";
    const std::vector<std::string> names = GetNames(GetDocument(list), "channels");
    if (names.empty())
        QZWARNING("Experiment has no channels");

    m_channels.clear();
    for (const std::string& name : names)
    {
        std::string path = list + MakePath({name});
        path.pop_back();
        const Json::Value channel = GetDocument(path);
        const int bits = GetBitDepth(channel);
        const auto dataType = bits == 32 ? ProjectIO::UINT32 : bits == 16 ? ProjectIO::UINT16 : ProjectIO::UINT8;
        // Leaving out 64-bit channels shifts the indices of those behind them: if the first of two
        // has 64 bits, the second gets index 0. GetChannelNames lists the same vector, so its
        // positions are the indices to include.
        if (bits != 64)
            m_channels.push_back({name, dataType, GetMember<int>(channel, "base_resolution")});
    }
}

const BossDBReader::Channel* BossDBReader::FindChannel(int index) const
{
    // Also takes the one-past-the-end index that ListChannelsToRead gives for an unknown name, and
    // answers it with null.
    return index >= 0 && index < std::ssize(m_channels) ? &m_channels[index] : nullptr;
}

// The result is never empty, which GetDataType relies on when it takes the front. If m_channel is
// not among the channels, the single index equals their number, and FindChannel finds nothing
// there.
std::vector<int> BossDBReader::ListChannelsToRead() const
{
    if (!m_includedChannels.empty())
        return m_includedChannels;
    return {static_cast<int>(std::ranges::find(m_channels, m_channel, &Channel::name) - m_channels.begin())};
}

ProjectIO::DataType BossDBReader::GetDataType() const
{
    const Channel* first = FindChannel(ListChannelsToRead().front());
    return first ? first->dataType : ProjectIO::UINT8;
}

ProjectIO::Channels BossDBReader::GetChannelsCount() const
{
    // The flag serves as the lower bound: with no channels included the count is 0 before opening
    // and 1 after it. More than four are reported as four.
    return static_cast<ProjectIO::Channels>(
        std::clamp<size_t>(m_includedChannels.size(), m_isOpen, ProjectIO::FourChannels));
}

std::vector<std::string> BossDBReader::GetChannelNames()
{
    std::vector<std::string> names;
    for (const Channel& channel : m_channels)
        names.push_back(channel.name);
    return names;
}

void BossDBReader::SetIncludedChannels(const std::vector<int>& channels) { m_includedChannels = channels; }

Raster BossDBReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int frame)
{
    if (!QZCHECK(glm::all(glm::lessThanEqual(m_offset + m_size, m_totalSize)), "Invalid dimensions."))
        return {};
    return LoggingFailure(m_collection + "/" + m_experiment, [&] {
        const std::vector<int> indices = ListChannelsToRead();
        const Raster::DataType type = RasterType(GetDataType(), static_cast<int>(indices.size()));
        // Checked before the first request, and it also keeps zero extents away from the splitting
        // in FetchOctants.
        Require(Raster::GetDataSize(type, size) != 0, "The block is empty");

        std::vector<Raster> parts;
        for (const int index : indices)
        {
            const Channel* channel = FindChannel(index);
            Require(channel, "It has no such channel, or one of 64 bits");
            // The combined raster has one sample type for all its channels, that of the first one
            // read.
            Require(channel->dataType == GetDataType(), "The included channels differ in type");
            parts.push_back(FetchCutout(*channel, m_offset + offset, size, frame));
        }
        return parts.size() == 1 ? parts.front() : Raster::Combine(parts);
    });
}

Raster BossDBReader::FetchCutout(const Channel& channel, glm::ivec3 position, glm::ivec3 size, int frame) const
{
    // Position and size are in voxels at the channel's own resolution, in the order x, y, z,
    // followed by a time range of a single frame.
    const std::string path = MakePath({"cutout", m_collection, m_experiment, channel.name}) +
                             JoinUrlPath(std::to_string(channel.resolution), Range(position.x, size.x),
                                         Range(position.y, size.y), Range(position.z, size.z), Range(frame, 1));
    const Raster::DataType type = RasterType(channel.dataType);
    const auto voxels = GetCutout(path, Raster::GetBytesPerVoxel(type) * size.x * size.y * size.z);
    // An empty optional means that the cutout is too large, so the same box is fetched in parts.
    // Other failures have already thrown.
    return voxels ? RasterFromPackedRows(type, size, *voxels) : FetchOctants(channel, position, size, frame);
}

Raster BossDBReader::FetchOctants(const Channel& channel, glm::ivec3 position, glm::ivec3 size, int frame) const
{
    // Any larger box has an axis of at least 2, so it is split into smaller pieces and the
    // recursion ends here at the latest.
    Require(size != glm::ivec3(1), "The service refuses even a single voxel");
    // Needs no clearing, since the octants together cover each voxel once.
    Raster whole = Raster::ConstructUninitialized(RasterType(channel.dataType), size);
    const glm::ivec3 lower = size / 2;
    for (int octant = 0; octant < 8; ++octant)
    {
        // The three bits of the number choose the half on x, y and z: octant 6 is (1, 1, 0), the
        // upper half on x and y.
        const glm::ivec3 isUpper(octant >> 2, octant >> 1 & 1, octant & 1);
        const glm::ivec3 corner = isUpper * lower;
        // The upper half takes the odd voxel: a length of 5 splits into 2 at corner 0 and 3 at
        // corner 2. A length of 1 gives a lower half of 0, which is skipped, and an upper half of
        // 1.
        const glm::ivec3 extent = lower + isUpper * (size % 2);
        if (glm::all(glm::greaterThan(extent, glm::ivec3(0))))
            whole.Place(FetchCutout(channel, position + corner, extent, frame), corner);
    }
    return whole;
}
