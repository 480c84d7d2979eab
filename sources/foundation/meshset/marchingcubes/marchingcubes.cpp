/*
 * Turns blocks of a voxel raster into triangles over grid-wide edge identifiers and collects them
 * by label. An extraction packs the inside tests of a cell's eight voxels into a cube index and
 * hands cells of mixed voxels to PolygoniseCell, which emits the vertices the cell owns and all
 * its triangles. NumberBlockEdges then sorts the vertices and turns identifiers into list
 * positions. StoreBlockResult appends the block under the mutex, so MarchingCubesResults::Reset
 * must have sized the slots beforehand.
 */
#include "foundation/meshset/marchingcubes/marchingcubes.h"

#include "foundation/meshset/marchingcubes/cubetables.h"
#include "foundation/voxels/raster.h"

#include <algorithm>

namespace MarchingCubes
{
namespace
{
// The values serve as numbers: GlobalEdgeId adds them to an identifier and EdgeMidpoint indexes a
// position with them, so they must stay 0, 1 and 2.
enum Axis : int
{
    X,
    Y,
    Z
};

/// An edge as the lower of its two voxels and the axis towards the other.
struct EdgePlace
{
    glm::ivec3 lowerVoxel;
    Axis axis;
};

// The index is the edge number used by the triangle table, so the order has to agree with
// k_edgeCorners and k_triangleTable. Edge 10, for instance, runs from (1, 1, 0) to (1, 1, 1).
constexpr std::array<EdgePlace, 12> k_edgePlaces{{{{0, 0, 0}, Y},
                                                  {{0, 1, 0}, X},
                                                  {{1, 0, 0}, Y},
                                                  {{0, 0, 0}, X},
                                                  {{0, 0, 1}, Y},
                                                  {{0, 1, 1}, X},
                                                  {{1, 0, 1}, Y},
                                                  {{0, 0, 1}, X},
                                                  {{0, 0, 0}, Z},
                                                  {{0, 1, 0}, Z},
                                                  {{1, 1, 0}, Z},
                                                  {{1, 0, 0}, Z}}};

/// A cell owns the edges that leave its lowest corner, and those on the far faces of the range that no other cell of
/// it reaches. Indexed by the bits "last in x", "last in y" and "last in z".
constexpr std::array<uint32_t, 8> k_ownedEdges = [] {
    constexpr auto bit = [](int edge) { return 1u << edge; };
    std::array<uint32_t, 8> owned{};
    for (int last = 0; last < 8; ++last)
    {
        // Edges 3, 0 and 8 leave the lowest corner along x, y and z. Those added below lie on far
        // faces, where a next cell would own them if the range had one. A range of a single cell
        // has last = 7 and owns all twelve.
        uint32_t edges = bit(3) | bit(0) | bit(8);
        const bool x = last & 1, y = last & 2, z = last & 4;
        edges |= x ? bit(2) | bit(11) : 0;
        edges |= y ? bit(1) | bit(9) : 0;
        edges |= z ? bit(4) | bit(7) : 0;
        edges |= x && y ? bit(10) : 0;
        edges |= x && z ? bit(6) : 0;
        edges |= y && z ? bit(5) : 0;
        owned[last] = edges;
    }
    return owned;
}();

// An edge is crossed when exactly one of its two corners is inside. Cube index 1 has only corner 0
// inside and crosses edges 0, 3 and 8, which gives the mask 265.
constexpr std::array<uint32_t, 256> k_edgeTable = [] {
    std::array<uint32_t, 256> table{};
    for (int cube = 0; cube < 256; ++cube)
        for (int edge = 0; edge < 12; ++edge)
            if ((cube >> k_edgeCorners[edge][0] & 1) != (cube >> k_edgeCorners[edge][1] & 1))
                table[cube] |= 1u << edge;
    return table;
}();

// Each voxel has three identifiers, one per axis. In a grid of 10 by 10, voxel (2, 1, 0) with Z
// gives 3 * 12 + 2 = 38. The 64-bit grid sizes carry the whole product into 64 bits.
int64_t GlobalEdgeId(glm::ivec3 voxel, Axis axis, int64_t gridX, int64_t gridY)
{
    return 3 * ((voxel.z * gridY + voxel.y) * gridX + voxel.x) + axis;
}

/// Reads the inside test of a raster's voxels. `Inside` takes the bytes of one voxel.
struct VoxelAccess
{
    const uint8_t* data;
    size_t bytesPerVoxel;
    size_t row;
    size_t slice;

    explicit VoxelAccess(const Raster& raster)
        : data(raster.GetData()),
          bytesPerVoxel(raster.GetBytesPerVoxel()),
          row(raster.GetScanLineSizeAligned()),
          slice(row * raster.GetSize().y)
    {
    }

    const uint8_t* At(glm::ivec3 voxel) const
    {
        return data + voxel.x * bytesPerVoxel + voxel.y * row + voxel.z * slice;
    }
};

/// The corners of a cell at its lower x are 0, 1, 4 and 5, and at its upper x 3, 2, 7 and 6. A column packs the
/// voxels (y, z), (y + 1, z), (y, z + 1) and (y + 1, z + 1) of one x into four bits, so that neighbouring cells share
/// the reads of their common face.
constexpr std::array<std::array<uint8_t, 16>, 2> k_columnCorners = [] {
    constexpr std::array<std::array<int, 4>, 2> corners{{{0, 1, 4, 5}, {3, 2, 7, 6}}};
    std::array<std::array<uint8_t, 16>, 2> table{};
    for (int side = 0; side < 2; ++side)
        for (int column = 0; column < 16; ++column)
            for (int bit = 0; bit < 4; ++bit)
                table[side][column] |= uint8_t((column >> bit & 1) << corners[side][bit]);
    return table;
}();

/// Sorts the block's vertices and replaces the triangles' identifiers by positions in that list, through a table of
/// the block's edges.
void NumberBlockEdges(BlockResult& block, const CellRange& range, glm::ivec3 origin, glm::ivec3 gridSize)
{
    std::sort(block.vertices.begin(), block.vertices.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    const glm::ivec3 first = range.first + origin;
    // One more than the cells along each axis, because edges on the far faces can start at voxels
    // of range.end.
    const glm::ivec3 span = range.end - range.first + 1;
    const auto local = [&](int64_t id) {
        // Undoes GlobalEdgeId and numbers the edge within the block. With a span of 3 by 3 by 3,
        // offset (1, 0, 2) and axis 1 give ((2 * 3 + 0) * 3 + 1) * 3 + 1 = 58.
        const int64_t voxel = id / 3;
        const glm::ivec3 position(int(voxel % gridSize.x), int(voxel / gridSize.x % gridSize.y),
                                  int(voxel / (int64_t(gridSize.x) * gridSize.y)));
        const glm::ivec3 offset = position - first;
        return ((size_t(offset.z) * span.y + offset.y) * span.x + offset.x) * 3 + size_t(id % 3);
    };
    // Only the entries of the block's own edges are written and read, so the table is kept from block to block.
    thread_local std::vector<uint32_t> positions;
    positions.resize(std::max(positions.size(), size_t(span.x) * span.y * span.z * 3));
    for (size_t v = 0; v < block.vertices.size(); ++v)
        positions[local(block.vertices[v].first)] = uint32_t(v);
    // Every edge a triangle names must have its vertex in the list, or an entry left by an earlier
    // block would be read. The ownership masks see to that.
    for (EdgeTriangle& triangle : block.triangles)
        for (int64_t& edge : triangle.edges)
            edge = positions[local(edge)];
}

template <class Inside>
BlockResult ExtractBlock(const Raster& raster, const CellRange& range, glm::ivec3 origin, glm::ivec3 gridSize,
                         Inside&& isInside)
{
    const VoxelAccess voxels(raster);
    const std::array<size_t, 4> columnOffsets{0, voxels.row, voxels.slice, voxels.row + voxels.slice};
    const auto readColumn = [&](const uint8_t* voxel) {
        int column = 0;
        for (int bit = 0; bit < 4; ++bit)
            column |= int(isInside(voxel + columnOffsets[bit])) << bit;
        return column;
    };

    BlockResult block;
    // In level voxels, like the cells passed to PolygoniseCell, which compares the two to find the
    // last cells of the range.
    const glm::ivec3 rangeEnd = range.end + origin;
    for (int z = range.first.z; z < range.end.z; ++z)
    {
        for (int y = range.first.y; y < range.end.y; ++y)
        {
            const uint8_t* voxel = voxels.At({range.first.x, y, z});
            int lower = readColumn(voxel);
            for (int x = range.first.x; x < range.end.x; ++x)
            {
                voxel += voxels.bytesPerVoxel;
                const int upper = readColumn(voxel);
                const int cubeIndex = k_columnCorners[0][lower] | k_columnCorners[1][upper];
                if (cubeIndex != 0 && cubeIndex != 255)
                    PolygoniseCell(block, cubeIndex, glm::uvec3(glm::ivec3(x, y, z) + origin), gridSize, rangeEnd);
                lower = upper;
            }
        }
    }
    // A cell can name edges owned by a neighbour visited later, such as edge 2, which is edge 0 of
    // the next cell in x. Numbering therefore waits for the last cell.
    NumberBlockEdges(block, range, origin, gridSize);
    return block;
}
} // namespace

uint32_t CrossedEdges(int cubeIndex) { return k_edgeTable[cubeIndex & 255]; }

std::span<const int8_t, 16> TriangleRow(int cubeIndex)
{
    return std::span<const int8_t, 16>(k_triangleTable[cubeIndex & 255]);
}

int64_t EdgeId(glm::uvec3 cell, int edge, int gridX, int gridY)
{
    if (edge < 0 || edge >= 12)
        return -1;
    const EdgePlace& place = k_edgePlaces[edge];
    return GlobalEdgeId(glm::ivec3(cell) + place.lowerVoxel, place.axis, gridX, gridY);
}

EdgeVertex EdgeMidpoint(glm::uvec3 cell, int edge)
{
    // A voxel's centre lies half a unit above its integer position, and the midpoint another half
    // along the axis: edge 3 of cell (4, 0, 0) gives (5, 0.5, 0.5). The edge number is not checked
    // here and must be 0 to 11.
    const EdgePlace& place = k_edgePlaces[edge];
    glm::vec3 position = glm::vec3(glm::ivec3(cell) + place.lowerVoxel) + 0.5f;
    position[place.axis] += 0.5f;
    return {.x = position.x, .y = position.y, .z = position.z};
}

void PolygoniseCell(BlockResult& block, int cubeIndex, glm::uvec3 cell, glm::ivec3 gridSize, glm::ivec3 rangeEnd)
{
    const uint32_t crossed = CrossedEdges(cubeIndex);
    if (crossed == 0)
        return;

    const glm::ivec3 next = glm::ivec3(cell) + 1;
    const int last = int(next.x == rangeEnd.x) | int(next.y == rangeEnd.y) << 1 | int(next.z == rangeEnd.z) << 2;
    for (uint32_t edges = crossed & k_ownedEdges[last]; edges != 0; edges &= edges - 1)
    {
        const int edge = std::countr_zero(edges);
        block.vertices.emplace_back(EdgeId(cell, edge, gridSize.x, gridSize.y), EdgeMidpoint(cell, edge));
    }

    const std::span<const int8_t, 16> row = TriangleRow(cubeIndex);
    // Five triangles fill fifteen entries, so the sixteenth is left for the -1 that ends the loop.
    for (size_t i = 0; row[i] >= 0; i += 3)
    {
        const auto id = [&](size_t corner) { return EdgeId(cell, row[i + corner], gridSize.x, gridSize.y); };
        block.triangles.push_back({{id(0), id(1), id(2)}});
    }
}

void ExtractMaskBlock(const Raster& raster, const CellRange& range, glm::ivec3 origin, glm::ivec3 gridSize,
                      MarchingCubesResults& results, size_t byteOffset)
{
    BlockResult block = ExtractBlock(raster, range, origin, gridSize,
                                     [byteOffset](const uint8_t* voxel) { return voxel[byteOffset] != 0; });
    if (!block.triangles.empty())
        StoreBlockResult(results, std::move(block), 1);
}

void ExtractLabelBlock(const Raster& raster, const CellRange& range, std::span<const uint16_t> labels,
                       glm::ivec3 origin, glm::ivec3 gridSize, MarchingCubesResults& results, bool bitMode)
{
    // The range is walked once per label. In bit mode a voxel can belong to several surfaces: the
    // value 6 is inside for labels 2 and 3.
    for (const uint16_t label : labels)
    {
        // Labels past the 16 bits have no bit: every voxel matches, and no surface results.
        const uint16_t target = bitMode ? uint16_t(label >= 1 && label <= 16 ? 1u << (label - 1) : 0) : label;
        const uint16_t mask = bitMode ? target : 0xFFFF;
        BlockResult block = ExtractBlock(raster, range, origin, gridSize, [=](const uint8_t* voxel) {
            uint16_t value;
            std::memcpy(&value, voxel, sizeof value);
            return (value & mask) == target;
        });
        if (!block.triangles.empty())
            StoreBlockResult(results, std::move(block), label);
    }
}

void StoreBlockResult(MarchingCubesResults& results, BlockResult block, uint16_t label)
{
    const std::lock_guard lock(results.mutex);
    // Label 0 wraps round to a huge slot number, so the test below drops it like any label without
    // a slot.
    const size_t slot = label - 1u;
    if (slot >= results.blockCounts.size())
        return;
    // Both lists grow under one lock, so index k in each is the same block. MergeSlot relies on
    // this pairing.
    results.triangleLists[slot].push_back(std::move(block.triangles));
    results.vertexMaps[slot].push_back(std::move(block.vertices));
    ++results.blockCounts[slot];
}
} // namespace MarchingCubes

void MarchingCubesResults::Reset(bool splitByLabel)
{
    const std::lock_guard lock(mutex);
    const size_t slots = splitByLabel ? k_labelSlots : 1;
    // All three vectors get the same size, since StoreBlockResult tests only blockCounts before it
    // indexes the others.
    triangleLists.assign(slots, {});
    vertexMaps.assign(slots, {});
    blockCounts.assign(slots, 0);
    splitByID = splitByLabel;
}

bool MarchingCubesResults::IsEmpty()
{
    const std::lock_guard lock(mutex);
    // Before the first Reset there are no slots, and the test over none is true, so the results
    // count as empty.
    return std::ranges::all_of(blockCounts, [](int32_t count) { return count == 0; });
}
