/*
 * Turns mesh geometry and material layers into LZ4-compressed records and back. Packing compresses
 * the raw bytes and notes their size beside the block, since an LZ4 block does not carry its own
 * unpacked length. Unpacking tests the stride, index size and byte counts before it sizes memory
 * from them, and a failed test leaves through Require as an exception. Geometry gets strong, slow
 * compression; materials get the fast kind and stay raw where it gains nothing.
 */
#include "foundation/meshset/records/meshrecords.h"

#include "zrframework/zrbounds.h"
#include "zrframework/zrlog.h"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstring>

namespace
{
/// Geometry is written once and read often.
constexpr int k_geometryCompressionLevel = 9;
/// No LZ4 block unpacks to more than this many times its size.
constexpr uint64_t k_maxCompressionRatio = 255;
// Takes the place of the block size in a material's header. It is negative, so no real size can
// equal it.
constexpr int32_t k_uncompressed = -1;

enum class Effort
{
    Fast,
    High
};

void Require(bool condition, const char* fault)
{
    if (!condition)
        throw std::runtime_error(fault);
}

// The view does not own the bytes, so the values must outlive it.
template <class T>
std::string_view BytesOf(const T* values, size_t count)
{
    return {reinterpret_cast<const char*>(values), count * sizeof(T)};
}

std::string Compress(std::string_view bytes, Effort effort)
{
    Require(bytes.size() <= LZ4_MAX_INPUT_SIZE, "it is too large to store");
    // An empty view may hold a null pointer, so LZ4 is given a valid one.
    const char* source = bytes.empty() ? "" : bytes.data();
    const int size = int(bytes.size());
    const int capacity = LZ4_compressBound(size);
    std::string block(capacity, '\0');
    // LZ4 fills the worst-case buffer first, and the string then shrinks to the size returned;
    // 1000 bytes get a buffer of 1000 + 3 + 16 = 1019. LZ4 reports failure as 0, which leaves the
    // block empty. Empty input still yields a token byte, so it passes the test below.
    block.resize(effort == Effort::High
                     ? LZ4_compress_HC(source, block.data(), size, capacity, k_geometryCompressionLevel)
                     : LZ4_compress_default(source, block.data(), size, capacity));
    Require(!block.empty(), "it cannot be compressed");
    return block;
}

// Runs before the output is allocated, so that a tiny damaged block cannot demand a huge buffer.
// For a block of 10 bytes the limit is 2550.
void RequirePlausible(std::string_view block, int32_t bytes)
{
    Require(ZR::CountFits(bytes, 1, block.size() * k_maxCompressionRatio), "a block is too short for its stated size");
}

void Decompress(std::string_view block, void* target, int32_t bytes)
{
    // An empty list may have no memory to point to, so LZ4 is not called for it. LZ4 reports
    // damage as a negative number, which fails the comparison just as a short result does.
    Require(bytes == 0 ||
                LZ4_decompress_safe(block.data(), static_cast<char*>(target), int(block.size()), bytes) == bytes,
            "a block does not unpack to its stated size");
}

/// The list must consist of whole groups.
template <class T>
std::vector<T> DecompressList(std::string_view block, int32_t bytes, int groupSize)
{
    RequirePlausible(block, bytes);
    // The group size must not be zero here. With floats in groups of 6, 48 bytes give 12 floats,
    // while 50 bytes are refused.
    Require(bytes % (groupSize * sizeof(T)) == 0, "a list ends within an element");
    std::vector<T> list(bytes / sizeof(T));
    Decompress(block, list.data(), bytes);
    return list;
}

template <class Index>
std::vector<Index> DecompressIndices(const MeshRecord& record, uint32_t vertexCount)
{
    std::vector<Index> indices = DecompressList<Index>(record.indexBlock, record.indexBytes, 1);
    // Drops a last, incomplete triangle: 8 indices become 6.
    indices.resize(indices.size() / 3 * 3);
    // The maximum of an empty range is undefined, hence the test for emptiness first.
    Require(indices.empty() || std::ranges::max(indices) < vertexCount, "a triangle names a vertex that is not there");
    return indices;
}
} // namespace

MeshRecord MeshRecord::Pack(const MeshGeometry& geometry)
{
    // The 32-bit list decides the width, so a mesh without any indices is recorded with an index
    // size of 2.
    const bool areShort = geometry.indices32.empty();
    const std::string_view vertices = BytesOf(geometry.vertices.data(), geometry.vertices.size());
    const std::string_view indices = areShort ? BytesOf(geometry.indices16.data(), geometry.indices16.size())
                                              : BytesOf(geometry.indices32.data(), geometry.indices32.size());
    return {.vertexBlock = Compress(vertices, Effort::High),
            .vertexBytes = int32_t(vertices.size()),
            .stride = geometry.stride,
            .indexBlock = Compress(indices, Effort::High),
            .indexBytes = int32_t(indices.size()),
            .indexSize = areShort ? 2 : 4,
            .box = geometry.box};
}

MeshGeometry MeshRecord::Unpack() const
{
    // The stride is a divisor later on, so it is tested before anything is unpacked.
    Require(stride >= VertexLayout::k_plainStride && stride <= VertexLayout::k_maxStride, "the stride is unknown");
    Require(indexSize == 2 || indexSize == 4, "the index size is unknown");

    MeshGeometry geometry;
    geometry.stride = stride;
    geometry.box = box;
    // Vertices come before indices, because the index test needs the vertex count.
    geometry.vertices = DecompressList<float>(vertexBlock, vertexBytes, stride);
    if (indexSize == 2)
        geometry.indices16 = DecompressIndices<uint16_t>(*this, geometry.GetVertexCount());
    else
        geometry.indices32 = DecompressIndices<uint32_t>(*this, geometry.GetVertexCount());
    return geometry;
}

MaterialRecord MaterialRecord::Pack(const Raster& layers)
{
    const std::string_view raw = BytesOf(layers.GetData(), layers.GetDataSize());
    const std::string block = Compress(raw, Effort::Fast);
    const bool isSmaller = block.size() < raw.size();
    Print(LogInfo, isSmaller ? "Material texture compressed" : "Compression not required");

    // The casts cannot overflow, as Compress has already refused input beyond LZ4's limit, which
    // fits an int32_t. If 1000 raw bytes shrink to 400, the header is {400, 1000} and the payload
    // takes 408 bytes; if they do not shrink, it is {-1, 1000} and 1008 bytes.
    const int32_t header[] = {isSmaller ? int32_t(block.size()) : k_uncompressed, int32_t(raw.size())};
    std::string payload(BytesOf(header, std::size(header)));
    payload += isSmaller ? block : raw;
    return {layers.GetDataType(), layers.GetSize(), std::move(payload), {}};
}

Raster MaterialRecord::Unpack() const
{
    if (payload.empty())
        return {};

    ZR::ByteReader reader(payload.data(), payload.size());
    const auto blockBytes = reader.Read<int32_t>();
    const auto rawBytes = reader.Read<int32_t>();
    // The raster below is allocated from type and size but filled by rawBytes, so the two must
    // agree or the copy would overrun it.
    Require(rawBytes > 0 && size_t(rawBytes) == Raster::GetDataSize(type, size), "the image is not of its stated size");
    const auto stored = reader.ReadBytes(blockBytes == k_uncompressed ? rawBytes : blockBytes);
    const std::string_view block = BytesOf(stored.data(), stored.size());
    RequirePlausible(block, rawBytes);

    Raster layers = Raster::ConstructUninitialized(type, size);
    if (blockBytes == k_uncompressed)
        std::memcpy(layers.GetData(), block.data(), block.size());
    else
        Decompress(block, layers.GetData(), rawBytes);
    Print(LogInfo, blockBytes == k_uncompressed ? "texture image loaded" : "texture image decompressed");
    return layers;
}
