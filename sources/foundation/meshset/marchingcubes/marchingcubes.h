#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

class Raster;

/// Surfaces from binary masks and 16-bit label volumes, one block at a time, by marching cubes over a binary field.
///
/// Vertices lie on cell edges, halfway between the centres of the two voxels, and are keyed by an identifier of the
/// edge in the voxel grid of the whole level. Blocks that meet at a seam produce equal keys there, which the assembly
/// (meshassembly.h) merges into one vertex, so that the surface has no cracks between blocks.
namespace MarchingCubes
{
/// Of the two ends of an edge, in the voxel units of the level.
struct EdgeVertex
{
    int64_t index = -1; ///< In the assembled mesh; set by the assembly.
    float x = 0;
    float y = 0;
    float z = 0;
};

/// Three edge identifiers, in the winding of the triangle table, while a block is polygonised; once the block is
/// extracted, the positions of those edges in its vertex list.
struct EdgeTriangle
{
    std::array<int64_t, 3> edges;
};

/// The vertices of one block, in ascending identifiers, each once.
using BlockVertices = std::vector<std::pair<int64_t, EdgeVertex>>;

/// What one block contributes to a label. A triangle uses only edges of the block's own cells.
struct BlockResult
{
    BlockVertices vertices;
    std::vector<EdgeTriangle> triangles;
};

/// The cells first <= cell < end, in raster voxels. A cell reads the voxels at its corner and one further along
/// each axis, so `end` is at most the raster's size less one.
struct CellRange
{
    glm::ivec3 first;
    glm::ivec3 end;
};

/// The triangle table's edges that a cube index crosses, as a 12-bit mask. A corner's bit is set when it is inside.
uint32_t CrossedEdges(int cubeIndex);
/// Up to five triangles as triples of edge numbers, ended by -1.
std::span<const int8_t, 16> TriangleRow(int cubeIndex);

/// The edge `edge` (0 to 11) of the cell whose lowest corner is `cell`, in a level `gridX` by `gridY` voxels wide;
/// -1 for any other edge number.
int64_t EdgeId(glm::uvec3 cell, int edge, int gridX, int gridY);
EdgeVertex EdgeMidpoint(glm::uvec3 cell, int edge);

/// Adds the triangles of one cell, and the vertices of the edges that the cell owns: each edge of the cells below
/// `rangeEnd` has exactly one owner. Leaves `block.vertices` unsorted and the triangles in identifiers;
/// `ExtractMaskBlock` and `ExtractLabelBlock` sort the one and number the other.
void PolygoniseCell(BlockResult& block, int cubeIndex, glm::uvec3 cell, glm::ivec3 gridSize, glm::ivec3 rangeEnd);
} // namespace MarchingCubes

/// The results of all blocks of one run, by label. The mesh manager owns one and resets it before each run; block
/// extractions add to it from any thread, and the assembly reads it after the last.
struct MarchingCubesResults
{
    /// Labels 1 to 65535 when splitting by identifier, else the single label 1.
    static constexpr size_t k_labelSlots = 65535;

    std::vector<std::vector<std::vector<MarchingCubes::EdgeTriangle>>> triangleLists;
    std::vector<std::vector<MarchingCubes::BlockVertices>> vertexMaps;
    std::vector<int32_t> blockCounts;
    std::mutex mutex;
    bool splitByID = false;

    /// Empties every slot and sizes the store for the mode.
    void Reset(bool splitByLabel);
    bool IsEmpty();
};

namespace MarchingCubes
{
/// A raster that the mask pass has left: the mask byte of each voxel is at `byteOffset` within the voxel, and non-zero
/// inside. `origin` is the level voxel of the raster's voxel (0, 0, 0), and `gridSize` the level's size in voxels.
/// Stores the block as label 1 unless it has no triangles.
void ExtractMaskBlock(const Raster& raster, const CellRange& range, glm::ivec3 origin, glm::ivec3 gridSize,
                      MarchingCubesResults& results, size_t byteOffset);
/// A raster of 16-bit labels. In `bitMode` label L is bit L - 1 of the value, else the value itself.
void ExtractLabelBlock(const Raster& raster, const CellRange& range, std::span<const uint16_t> labels,
                       glm::ivec3 origin, glm::ivec3 gridSize, MarchingCubesResults& results, bool bitMode);
/// `label` must have a slot: 1 with a single one.
void StoreBlockResult(MarchingCubesResults& results, BlockResult block, uint16_t label);
} // namespace MarchingCubes
