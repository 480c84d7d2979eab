#pragma once

#include "foundation/memorymanagement/memoryreserver.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ProjectIO
{
/// The type of one component of a voxel. The values are stored in project files.
enum DataType : int32_t
{
    UINT8,
    UINT16,
    UINT32,
    HALF_FLOAT,
    FLOAT
};

enum Channels : int32_t
{
    SingleChannel = 1,
    TwoChannels,
    ThreeChannels,
    FourChannels
};
} // namespace ProjectIO

/// A typed three-dimensional block of voxels, from one image up to a whole volume.
///
/// Channels are interleaved, x runs fastest, and every row is padded to a multiple of four bytes. Copies share the
/// voxels and may live on different threads; the voxels themselves are not guarded.
///
/// An operation that is asked the impossible reports an assertion and returns an empty raster, or changes nothing.
/// One that is given an invalid raster quietly returns an empty one, so that a reader's failure passes through filters.
class Raster
{
public:
    /// The values are stored in files and sent to peers.
    enum DataType : int32_t
    {
        R8,
        R16,
        R32,
        RG8,
        RG16,
        RG32,
        RGB8,
        RGB16,
        RGB32,
        RGBA8,
        RGBA16,
        RGBA32,
        RF,
        RGF,
        RGBF,
        RGBAF,
        RHF,
        RGHF,
        RGBHF,
        RGBAHF
    };

    /// An empty raster, which is not valid.
    Raster() = default;

    /// Filled with zeros. Throws std::bad_alloc if memory cannot hold it.
    static Raster ConstructEmpty(DataType type, glm::ivec3 size);
    /// Zeros of the other raster's type and size, sharing its reservation.
    static Raster ConstructEmpty(const Raster& other);
    /// Backed by the file at `path`, which is created if missing and removed with the last copy of the raster.
    static Raster ConstructEmptyFileMapped(DataType type, glm::ivec3 size, const std::string& path);
    /// Shares `data`, which must hold the padded rows.
    static Raster ConstructFromData(DataType type, glm::ivec3 size, std::shared_ptr<uint8_t> data);

    /// Joins the channels, in argument order, of rasters of one size and component type.
    static Raster Combine(Raster a, Raster b);
    static Raster Combine(Raster a, Raster b, Raster c);
    static Raster Combine(Raster a, Raster b, Raster c, Raster d);

    /// Whether the byte size is the one that type and extent call for, and not zero.
    bool Valid() const;

    glm::ivec3 GetSize() const { return m_size; }
    DataType GetDataType() const { return m_dataType; }
    /// Reinterprets the buffer; nothing is converted.
    void SetDataType(DataType type) { m_dataType = type; }
    size_t GetDataSize() const { return m_dataSize; }
    /// The serialised size: four integers and the buffer.
    size_t size() const { return m_dataSize + 4 * sizeof(int32_t); }

    size_t GetBytesPerVoxel() const { return GetBytesPerVoxel(m_dataType); }
    /// Zero for an unknown type.
    static size_t GetBytesPerVoxel(DataType type);
    size_t GetScanLineSize() const { return GetBytesPerVoxel() * static_cast<uint32_t>(m_size.x); }
    size_t GetScanLineSizeAligned() const { return (GetScanLineSize() + 3) & ~size_t{3}; }

    /// The start of a row; unchecked. With `aligned` false the rows are taken to be packed.
    uint8_t* GetScanLinePtr(int y, int z, bool aligned = true) { return m_data.get() + RowOffset(y, z, aligned); }

    /// The corner, 0 or 1 on each axis, of one of a block's eight octants; -1000 on each axis for no octant.
    static glm::ivec3 GetMask(int octant);

    /// Keeps a share of `reservation` as large as the buffer, for as long as a copy of this raster lives.
    void AssignMemoryReservation(MemoryReservation reservation);

    /// Integers keep their most significant bits and floats span 0 to 1. Nothing is clamped; half floats are refused.
    Raster ConvertTo8Bit() const;
    Raster ConvertTo16Bit() const;
    Raster ConvertToFloat() const;
    Raster ConvertToR16Bit(int channel) const;
    Raster ExtractChannel(int channel) const;
    Raster Inverse() const;
    /// v * scale + offset, clamped for 8-bit and 16-bit components.
    Raster LinearTransform(float scale, float offset) const;

    Raster Crop(glm::ivec3 position, glm::ivec3 size) const;
    void Place(const Raster source, glm::ivec3 position);
    void PlaceResized(const Raster source, glm::ivec3 position, glm::ivec3 size);
    void Clear(glm::ivec3 position, glm::ivec3 size);
    /// A copy with the rows of every slice in reverse order.
    Raster MirrorY() const;
    /// Nearest-neighbour sampling at voxel centres. With `aligned` false both rasters' rows are taken to be packed.
    Raster Resize(const glm::ivec3& size, bool aligned = true) const;

    /// Half the size on each axis. A voxel is the per-channel mean of its eight sources, integers rounded to nearest,
    /// or with `majority` their most frequent value, the larger on a tie. The last `edge` voxels of each axis of the
    /// result leave out their second source on that axis, so that padding does not dim the rim of the data.
    Raster DownSample2X(const glm::ivec3& edge = glm::ivec3(0), bool majority = false) const;

    /// Writes five 32-bit integers (type, x, y, z, byte count) and the buffer, replacing the file atomically.
    void Export(std::string path) const;
    /// Reads what Export wrote. A missing or damaged file leaves the raster as it was.
    void Import(std::string path);

#ifndef SWIG
    /// Like ConstructEmpty, for a caller that will write every voxel: only the rows' padding is cleared.
    static Raster ConstructUninitialized(DataType type, glm::ivec3 size);
    /// Joins any number of rasters.
    static Raster Combine(std::span<const Raster> parts);

    /// The bytes that such a raster takes; zero for an unknown type, a negative extent or a size beyond 63 bits.
    static size_t GetDataSize(DataType type, glm::ivec3 size);

    ProjectIO::DataType GetComponentType() const;
    int GetChannelCount() const;

    uint8_t* GetData() { return m_data.get(); }
    const uint8_t* GetData() const { return m_data.get(); }
    const std::shared_ptr<uint8_t>& GetSharedData() const { return m_data; }
    const uint8_t* GetScanLinePtr(int y, int z, bool aligned = true) const
    {
        return m_data.get() + RowOffset(y, z, aligned);
    }

    /// A row as components of type T; unchecked.
    template <class T>
    T* Row(int y, int z = 0)
    {
        return reinterpret_cast<T*>(GetScanLinePtr(y, z));
    }
    template <class T>
    const T* Row(int y, int z = 0) const
    {
        return reinterpret_cast<const T*>(GetScanLinePtr(y, z));
    }

    /// Whether the box lies wholly inside the raster.
    bool Contains(glm::ivec3 position, glm::ivec3 size) const;

    /// Copies the box of `size` at `from` in `source` to `to` in this raster, with the checks of Place.
    void CopyFrom(const Raster& source, glm::ivec3 from, glm::ivec3 size, glm::ivec3 to);

    /// DownSample2X straight into `target` at `position`, with the checks of Place.
    void DownSample2XInto(Raster& target, glm::ivec3 position, glm::ivec3 edge, bool majority = false) const;
#endif

private:
    ptrdiff_t RowOffset(int y, int z, bool aligned) const
    {
        const auto pitch = static_cast<ptrdiff_t>(aligned ? GetScanLineSizeAligned() : GetScanLineSize());
        return pitch * (ptrdiff_t{z} * m_size.y + y);
    }

    std::shared_ptr<uint8_t> m_data;
    uint64_t m_dataSize = 0;
    MemoryReservation m_reservation;
    glm::ivec3 m_size{0};
    DataType m_dataType = R8;
};

namespace ProjectIO
{
/// -1 for a pair that no raster can hold.
Raster::DataType DataTypeAndChannelToRasterType(DataType dataType, Channels channels);
/// Both become -1 for an unknown raster type.
void RasterTypeToDataTypeAndChannel(Raster::DataType rasterType, DataType& dataType, Channels& channels);
/// "8-Bit", "16-Bit", "32-Bit", "Half-Float" or "Float"; empty for an unknown type.
std::string GetDataTypeAsString(DataType dataType);
} // namespace ProjectIO
