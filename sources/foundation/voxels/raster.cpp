/*
 * Stores voxels in rows padded to four bytes, and crops, copies, mirrors and resizes them. Formats
 * are converted to and from component type and channel count by arithmetic on the order of the
 * enumeration. GetDataSize turns a format and a size into bytes, with zero for what cannot be
 * stored; the Construct functions allocate by that number and Valid checks against it. A failed
 * operation therefore hands on an invalid raster, which the methods test for before they touch
 * memory. Crop and Place end in CopyFrom.
 */
#include "foundation/voxels/raster.h"

#include "zrframework/zrverify.h"

#include <glm/vector_relational.hpp>

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr int k_maxChannels = 4;
constexpr int k_integerTypeCount = 3;

// Takes over memory from malloc or calloc, which std::free matches. Callers ask for at least one
// byte, so null can only mean that the allocation failed.
std::shared_ptr<uint8_t> Own(void* memory)
{
    if (!memory)
        throw std::bad_alloc();
    return {static_cast<uint8_t*>(memory), std::free};
}

/// For each of `to` positions along an axis, the nearest of `from` positions.
std::vector<int> NearestIndices(int from, int to)
{
    std::vector<int> indices(to);
    // Takes the middle of each target cell: from 2 to 4 gives 0, 0, 1, 1 and from 4 to 2 gives 1,
    // 3. The index stays below `from`, and 64 bits keep the product from overflowing.
    for (int64_t i = 0; i < to; ++i)
        indices[i] = static_cast<int>(from * (2 * i + 1) / (2 * int64_t{to}));
    return indices;
}
} // namespace

Raster::DataType ProjectIO::DataTypeAndChannelToRasterType(DataType dataType, Channels channels)
{
    if (channels < SingleChannel || channels > FourChannels || dataType < UINT8 || dataType > FLOAT)
        return static_cast<Raster::DataType>(-1);
    const int extraChannels = channels - SingleChannel;
    // Integer formats come in threes, one group for each channel count: UINT16, the second type,
    // with three channels is 2 * 3 + 1 = 7.
    if (dataType <= UINT32)
        return static_cast<Raster::DataType>(extraChannels * k_integerTypeCount + dataType);
    return static_cast<Raster::DataType>((dataType == FLOAT ? Raster::RF : Raster::RHF) + extraChannels);
}

void ProjectIO::RasterTypeToDataTypeAndChannel(Raster::DataType rasterType, DataType& dataType, Channels& channels)
{
    if (rasterType < Raster::R8 || rasterType > Raster::RGBAHF)
    {
        dataType = static_cast<DataType>(-1);
        channels = static_cast<Channels>(-1);
    }
    else if (rasterType < Raster::RF)
    {
        dataType = static_cast<DataType>(rasterType % k_integerTypeCount);
        channels = static_cast<Channels>(rasterType / k_integerTypeCount + 1);
    }
    else
    {
        dataType = rasterType < Raster::RHF ? FLOAT : HALF_FLOAT;
        // Both float formats run through four channel counts, so the remainder gives the channels
        // for either one.
        channels = static_cast<Channels>((rasterType - Raster::RF) % k_maxChannels + 1);
    }
}

std::string ProjectIO::GetDataTypeAsString(DataType dataType)
{
    constexpr std::array k_names{"8-Bit", "16-Bit", "32-Bit", "Half-Float", "Float"};
    // The cast turns -1, which the conversion above gives for an unknown format, into a huge
    // index, so the name is empty.
    return static_cast<size_t>(dataType) < k_names.size() ? k_names[dataType] : "";
}

size_t Raster::GetBytesPerVoxel(DataType type)
{
    static constexpr std::array<uint8_t, 20> k_bytes{1, 2, 4, 2, 4, 8, 3, 6, 12, 4, 8, 16, 4, 8, 12, 16, 2, 4, 6, 8};
    // Here too a negative type becomes a huge index and gives 0.
    return static_cast<size_t>(type) < k_bytes.size() ? k_bytes[type] : 0;
}

size_t Raster::GetDataSize(DataType type, glm::ivec3 size)
{
    if (glm::any(glm::lessThanEqual(size, glm::ivec3(0))))
        return 0;
    // A row of 5 voxels of 3 bytes takes 15 bytes and is padded to 16. An unknown format has 0
    // bytes per voxel and so a total of 0.
    const uint64_t pitch = (GetBytesPerVoxel(type) * size.x + 3) & ~uint64_t{3};
    const uint64_t rows = static_cast<uint64_t>(size.y) * size.z;
    // Dividing the limit tests for overflow without causing it; rows is at least 1 here.
    return pitch <= std::numeric_limits<int64_t>::max() / rows ? pitch * rows : 0;
}

ProjectIO::DataType Raster::GetComponentType() const
{
    ProjectIO::DataType componentType;
    ProjectIO::Channels channels;
    ProjectIO::RasterTypeToDataTypeAndChannel(m_dataType, componentType, channels);
    return componentType;
}

int Raster::GetChannelCount() const
{
    ProjectIO::DataType componentType;
    ProjectIO::Channels channels;
    ProjectIO::RasterTypeToDataTypeAndChannel(m_dataType, componentType, channels);
    return channels;
}

glm::ivec3 Raster::GetMask(int octant)
{
    if (octant < 0 || octant > 7)
        return glm::ivec3(-1000);
    // Bits 0, 1 and 2 are x, y and z: octant 5 is (1, 0, 1).
    return {octant & 1, octant >> 1 & 1, octant >> 2};
}

bool Raster::Valid() const { return m_dataSize != 0 && m_dataSize == GetDataSize(m_dataType, m_size); }

bool Raster::Contains(glm::ivec3 position, glm::ivec3 size) const
{
    // The size is compared with what remains after the position, since adding the two could
    // overflow. An empty region is accepted, even at the far edge.
    return glm::all(glm::greaterThanEqual(position, glm::ivec3(0))) &&
           glm::all(glm::greaterThanEqual(size, glm::ivec3(0))) && glm::all(glm::lessThanEqual(position, m_size)) &&
           glm::all(glm::lessThanEqual(size, m_size - position));
}

void Raster::AssignMemoryReservation(MemoryReservation reservation)
{
    m_reservation = reservation.SplitOff(m_dataSize);
}

Raster Raster::ConstructFromData(DataType type, glm::ivec3 size, std::shared_ptr<uint8_t> data)
{
    Raster raster;
    // The pointer must be tested before the next line moves from it. Without data the byte count
    // is 0, which makes the raster invalid.
    raster.m_dataSize = data ? GetDataSize(type, size) : 0;
    raster.m_data = std::move(data);
    raster.m_size = size;
    raster.m_dataType = type;
    return raster;
}

Raster Raster::ConstructEmpty(DataType type, glm::ivec3 size)
{
    const size_t bytes = GetDataSize(type, size);
    return ConstructFromData(type, size, bytes ? Own(std::calloc(bytes, 1)) : nullptr);
}

Raster Raster::ConstructEmpty(const Raster& other)
{
    Raster raster = ConstructEmpty(other.m_dataType, other.m_size);
    raster.m_reservation = other.m_reservation;
    return raster;
}

Raster Raster::ConstructUninitialized(DataType type, glm::ivec3 size)
{
    const size_t bytes = GetDataSize(type, size);
    Raster raster = ConstructFromData(type, size, bytes ? Own(std::malloc(bytes)) : nullptr);
    const size_t used = raster.GetScanLineSize();
    const size_t pitch = raster.GetScanLineSizeAligned();
    // Only the padding is zeroed; the voxels are undefined until the caller writes them.
    if (used != pitch)
        for (size_t row = 0; row < bytes; row += pitch)
            std::memset(raster.GetData() + row + used, 0, pitch - used);
    return raster;
}

Raster Raster::Crop(glm::ivec3 position, glm::ivec3 size) const
{
    if (!Valid() || !QZCHECK(Contains(position, size), "Can not crop, out of bounds!"))
        return {};
    Raster result = ConstructUninitialized(m_dataType, size);
    if (result.Valid())
        result.CopyFrom(*this, position, size, glm::ivec3(0));
    return result;
}

void Raster::CopyFrom(const Raster& source, glm::ivec3 from, glm::ivec3 size, glm::ivec3 to)
{
    // An invalid source leaves the target as it was, so PlaceResized can pass on a failed Resize
    // without a test.
    if (!source.Valid() || !QZCHECK(source.m_dataType == m_dataType, "Different datatypes!") ||
        !QZCHECK(Valid() && Contains(to, size) && source.Contains(from, size), "Can not place, out of bounds!"))
        return;

    const size_t voxelBytes = GetBytesPerVoxel();
    const size_t sourcePitch = source.GetScanLineSizeAligned();
    const size_t targetPitch = GetScanLineSizeAligned();
    for (int z = 0; z < size.z; ++z)
    {
        const uint8_t* in = source.GetScanLinePtr(from.y, from.z + z) + from.x * voxelBytes;
        uint8_t* out = GetScanLinePtr(to.y, to.z + z) + to.x * voxelBytes;
        for (int y = 0; y < size.y; ++y)
            std::memmove(out + y * targetPitch, in + y * sourcePitch, size.x * voxelBytes);
    }
}

void Raster::Place(const Raster source, glm::ivec3 position)
{
    CopyFrom(source, glm::ivec3(0), source.m_size, position);
}

void Raster::PlaceResized(const Raster source, glm::ivec3 position, glm::ivec3 size)
{
    if (QZCHECK(Contains(position, size), "Can not place, out of bounds!"))
        Place(source.Resize(size), position);
}

void Raster::Clear(glm::ivec3 position, glm::ivec3 size)
{
    if (!QZCHECK(Contains(position, size), "Can not clear region, out of bounds!") || !Valid())
        return;
    const size_t voxelBytes = GetBytesPerVoxel();
    for (int z = position.z; z < position.z + size.z; ++z)
        for (int y = position.y; y < position.y + size.y; ++y)
            std::memset(GetScanLinePtr(y, z) + position.x * voxelBytes, 0, size.x * voxelBytes);
}

Raster Raster::MirrorY() const
{
    if (!Valid())
        return {};
    // Row 0 of each slice comes from its last row, while the slices keep their order.
    Raster result = ConstructUninitialized(m_dataType, m_size);
    for (int z = 0; z < m_size.z; ++z)
        for (int y = 0; y < m_size.y; ++y)
            std::memcpy(result.GetScanLinePtr(y, z), GetScanLinePtr(m_size.y - 1 - y, z), GetScanLineSize());
    return result;
}

Raster Raster::Resize(const glm::ivec3& size, bool aligned) const
{
    // A size that is zero or negative must be refused here, before NearestIndices makes vectors of
    // that length.
    if (!Valid() || GetDataSize(m_dataType, size) == 0)
        return {};

    Raster result = ConstructEmpty(m_dataType, size);
    const size_t voxelBytes = GetBytesPerVoxel();
    const std::vector<int> xs = NearestIndices(m_size.x, size.x);
    const std::vector<int> ys = NearestIndices(m_size.y, size.y);
    const std::vector<int> zs = NearestIndices(m_size.z, size.z);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
        {
            const uint8_t* in = GetScanLinePtr(ys[y], zs[z], aligned);
            uint8_t* out = result.GetScanLinePtr(y, z, aligned);
            for (int x = 0; x < size.x; ++x)
                std::memcpy(out + x * voxelBytes, in + xs[x] * voxelBytes, voxelBytes);
        }
    return result;
}
