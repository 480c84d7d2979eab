#pragma once

#include "foundation/meshset/marchingcubes/marchingcubes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class MeshSimplifier;

/// A vertex as a surface mesh of stride 4 holds it: the position, then the unit normal times 127 in three signed bytes
/// and a fourth byte 0.
struct MarchingCubesVertex
{
    glm::vec3 position{0};
    uint32_t normal = 0;
};
static_assert(sizeof(MarchingCubesVertex) == 16);

/// A finished marching-cubes surface, in the voxel units of its level until `Transform` scales it.
struct MarchingCubesMesh
{
    uint64_t vertexCount = 0;
    std::vector<MarchingCubesVertex> vertices;
    uint64_t triangleCount = 0;
    std::vector<int64_t> indices; ///< Three to a triangle, in winding order.

    // With components: those kept, each named by its root vertex, and the component of every triangle.
    uint64_t componentCount = 0;
    std::vector<uint64_t> componentRoots;
    std::vector<int64_t> triangleComponents;

    glm::vec3 bbMin{1e12f};
    glm::vec3 bbMax{-1e24f};

    std::vector<uint64_t> componentVertexCounts;
    std::vector<uint64_t> componentTriangleCounts;

    /// Area-weighted vertex normals, packed.
    void ComputeNormals();
    /// Positions become the first three components of `matrix` (p, 1); with `updateBounds` the box grows to them.
    void Transform(const glm::mat4& matrix, bool updateBounds);
};

namespace MarchingCubes
{
/// Components smaller than this in vertices or in triangles are dropped.
constexpr uint64_t k_minComponentSize = 100;

/// Joins the blocks of `label`, one vertex per edge identifier, numbered in ascending identifiers. With
/// `withComponents` it also finds the connected components and keeps the large ones. Reads the store unlocked: call
/// it once every block is in.
std::shared_ptr<MarchingCubesMesh> AssembleMesh(const MarchingCubesResults& results, bool withComponents,
                                                uint16_t label);
/// As `AssembleMesh`, then reduced to a third of its triangles before the components are found.
std::shared_ptr<MarchingCubesMesh> AssembleSimplifiedMesh(const MarchingCubesResults& results, bool withComponents,
                                                          uint16_t label);
/// One mesh per kept component, in the order of `componentRoots`; vertices are numbered in order of first use.
std::vector<std::shared_ptr<MarchingCubesMesh>> SplitIntoComponents(const MarchingCubesMesh& mesh);
/// Each pass moves every vertex to the mean of itself and its neighbours.
void SmoothMesh(MarchingCubesMesh& mesh, uint32_t passes);
std::vector<std::set<int64_t>> BuildNeighbourSets(const MarchingCubesMesh& mesh);
void CopySimplifiedMesh(const MeshSimplifier& simplifier, std::vector<MarchingCubesVertex>& vertices,
                        std::vector<int64_t>& indices);
} // namespace MarchingCubes
