/*
 * Joins the stored blocks of one label into a single indexed mesh and provides the steps that
 * follow: simplification, components, smoothing, normals and transformation. MergeSlot sorts the
 * vertices of all blocks by edge identifier, so that equal identifiers become one vertex, and
 * rewrites block positions as mesh indices. FindComponents marks each triangle with the root of
 * its component, which SplitIntoComponents needs to cut the mesh apart. The results are read
 * without taking their mutex, so every block must be stored before assembly begins.
 */
#include "foundation/meshset/marchingcubes/meshassembly.h"

#include "foundation/meshset/marchingcubes/meshsimplifier.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace MarchingCubes
{
namespace
{
constexpr int k_simplifiedShare = 3;
constexpr double k_simplifyAggressiveness = 7.0;
constexpr float k_normalScale = 127;

std::shared_ptr<MarchingCubesMesh> MergeSlot(const MarchingCubesResults& results, uint16_t label)
{
    auto mesh = std::make_shared<MarchingCubesMesh>();
    const size_t slot = label - 1u;
    // Label 0, a label without a slot and an empty slot all give an empty mesh, not a null
    // pointer.
    if (slot >= results.blockCounts.size() || results.blockCounts[slot] == 0)
        return mesh;
    const std::vector<BlockVertices>& blockVertices = results.vertexMaps[slot];
    const std::vector<std::vector<EdgeTriangle>>& blockTriangles = results.triangleLists[slot];

    // Every vertex of every block, in ascending identifiers and then in block order, so that of the entries of a seam
    // edge the last block's comes last and is taken.
    struct Entry
    {
        int64_t id;
        uint32_t block;
        uint32_t position;
    };
    std::vector<Entry> entries;
    for (size_t k = 0; k < blockVertices.size(); ++k)
        for (size_t v = 0; v < blockVertices[k].size(); ++v)
            entries.push_back({blockVertices[k][v].first, uint32_t(k), uint32_t(v)});
    // A block lists an identifier once, so identifier and block settle the order fully. Entries of
    // one seam edge carry the same position, as each block computes it from the same level voxel.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.id != b.id ? a.id < b.id : a.block < b.block; });

    std::vector<std::vector<int64_t>> numbers(blockVertices.size());
    for (size_t k = 0; k < blockVertices.size(); ++k)
        numbers[k].resize(blockVertices[k].size());
    // Entries with the identifiers 5, 5 and 9 yield the vertex numbers 0, 0 and 1. The first entry
    // is always new, so back() has a vertex to refer to.
    for (size_t e = 0; e < entries.size(); ++e)
    {
        const Entry& entry = entries[e];
        const bool isNew = e == 0 || entries[e - 1].id != entry.id;
        if (isNew)
            mesh->vertices.emplace_back();
        const EdgeVertex& vertex = blockVertices[entry.block][entry.position].second;
        mesh->vertices.back().position = {vertex.x, vertex.y, vertex.z};
        numbers[entry.block][entry.position] = int64_t(mesh->vertices.size() - 1);
    }
    mesh->vertexCount = mesh->vertices.size();

    size_t triangleCount = 0;
    for (const std::vector<EdgeTriangle>& triangles : blockTriangles)
        triangleCount += triangles.size();
    mesh->indices.reserve(3 * triangleCount);
    // The corners are positions in the vertex list of block k, so the numbers of that same block
    // turn them into mesh indices.
    for (size_t k = 0; k < blockTriangles.size(); ++k)
        for (const EdgeTriangle& triangle : blockTriangles[k])
            for (const int64_t position : triangle.edges)
                mesh->indices.push_back(numbers[k][position]);
    mesh->triangleCount = triangleCount;
    return mesh;
}

/// Union-find with path halving.
class Components
{
public:
    explicit Components(size_t count) : m_parent(count), m_size(count, 1)
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }

    int64_t Root(int64_t v)
    {
        while (m_parent[v] != v)
        {
            // Pointing a vertex at its grandparent shortens the path for later calls and leaves
            // the root unchanged.
            m_parent[v] = m_parent[m_parent[v]];
            v = m_parent[v];
        }
        return v;
    }

    void Join(int64_t a, int64_t b)
    {
        const int64_t rootA = Root(a), rootB = Root(b);
        if (rootA == rootB)
            return;
        // The root of the first argument survives. Only the size at a root is kept current, so
        // Size must be given a root.
        m_parent[rootB] = rootA;
        m_size[rootA] += m_size[rootB];
    }

    uint64_t Size(int64_t root) const { return m_size[root]; }

private:
    std::vector<int64_t> m_parent;
    std::vector<uint64_t> m_size;
};

void FindComponents(MarchingCubesMesh& mesh)
{
    Components components(mesh.vertexCount);
    for (uint64_t t = 0; t < mesh.triangleCount; ++t)
    {
        const int64_t* corner = &mesh.indices[3 * t];
        components.Join(corner[0], corner[1]);
        components.Join(corner[1], corner[2]);
        components.Join(corner[2], corner[0]);
    }

    // Roots in order of their first vertex, so that the numbering is the same on every run.
    std::vector<int64_t> roots;
    std::unordered_map<int64_t, uint64_t> triangleCounts;
    for (uint64_t v = 0; v < mesh.vertexCount; ++v)
    {
        const int64_t root = components.Root(int64_t(v));
        if (triangleCounts.emplace(root, 0).second)
            roots.push_back(root);
    }
    mesh.triangleComponents.resize(mesh.triangleCount);
    for (uint64_t t = 0; t < mesh.triangleCount; ++t)
    {
        const int64_t root = components.Root(mesh.indices[3 * t]);
        // Holds the root vertex, not a component number. Triangles of components dropped below
        // keep theirs too, and SplitIntoComponents finds no part for them.
        mesh.triangleComponents[t] = root;
        ++triangleCounts[root];
    }

    // A component needs enough vertices and enough triangles to be recorded. The records are
    // appended, so the mesh must come in without any.
    for (const int64_t root : roots)
    {
        if (components.Size(root) < k_minComponentSize || triangleCounts[root] < k_minComponentSize)
            continue;
        mesh.componentVertexCounts.push_back(components.Size(root));
        mesh.componentTriangleCounts.push_back(triangleCounts[root]);
        mesh.componentRoots.push_back(uint64_t(root));
        ++mesh.componentCount;
    }
}

uint32_t PackNormal(const glm::vec3& sum)
{
    const float length = glm::length(sum);
    // Degenerate or opposing triangles can sum to zero, which has no direction and would lead to a
    // division by zero.
    if (length == 0)
        return 0;
    uint32_t packed = 0;
    // The x component takes the lowest byte, y the next and z the third: (0, 0, 1) packs to 127 <<
    // 16. The cast to an unsigned byte keeps the sign bits of a negative component out of the
    // bytes above it.
    for (int axis = 0; axis < 3; ++axis)
        packed |= uint32_t(uint8_t(int8_t(std::floor(sum[axis] / length * k_normalScale)))) << (8 * axis);
    return packed;
}
} // namespace

std::shared_ptr<MarchingCubesMesh> AssembleMesh(const MarchingCubesResults& results, bool withComponents,
                                                uint16_t label)
{
    std::shared_ptr<MarchingCubesMesh> mesh = MergeSlot(results, label);
    if (withComponents)
        FindComponents(*mesh);
    return mesh;
}

std::shared_ptr<MarchingCubesMesh> AssembleSimplifiedMesh(const MarchingCubesResults& results, bool withComponents,
                                                          uint16_t label)
{
    std::shared_ptr<MarchingCubesMesh> mesh = MergeSlot(results, label);
    MeshSimplifier simplifier;
    simplifier.vertices.resize(mesh->vertexCount);
    for (uint64_t v = 0; v < mesh->vertexCount; ++v)
        simplifier.vertices[v].p = mesh->vertices[v].position;
    simplifier.triangles.resize(mesh->triangleCount);
    for (uint64_t t = 0; t < mesh->triangleCount; ++t)
        for (int corner = 0; corner < 3; ++corner)
            simplifier.triangles[t].v[corner] = int32_t(mesh->indices[3 * t + corner]);

    // The target is a third of the triangles, rounded down: 10000 gives 3333.
    simplifier.Simplify(int32_t(mesh->triangleCount) / k_simplifiedShare, k_simplifyAggressiveness);
    CopySimplifiedMesh(simplifier, mesh->vertices, mesh->indices);
    // The counts must match the new arrays before FindComponents runs, because it loops by them.
    mesh->vertexCount = mesh->vertices.size();
    mesh->triangleCount = mesh->indices.size() / 3;
    if (withComponents)
        FindComponents(*mesh);
    return mesh;
}

void CopySimplifiedMesh(const MeshSimplifier& simplifier, std::vector<MarchingCubesVertex>& vertices,
                        std::vector<int64_t>& indices)
{
    vertices.resize(simplifier.vertices.size());
    // The normal word is set to zero, so normals have to be computed after this copy.
    for (size_t v = 0; v < vertices.size(); ++v)
        vertices[v] = {simplifier.vertices[v].p, 0};
    indices.clear();
    indices.reserve(simplifier.triangles.size() * 3);
    for (const SimplifierTriangle& triangle : simplifier.triangles)
        indices.insert(indices.end(), triangle.v.begin(), triangle.v.end());
}

std::vector<std::shared_ptr<MarchingCubesMesh>> SplitIntoComponents(const MarchingCubesMesh& mesh)
{
    std::vector<std::shared_ptr<MarchingCubesMesh>> parts;
    std::unordered_map<int64_t, size_t> partOfRoot;
    // Parts come in the order of componentRoots, so FindComponents must have recorded them first.
    // Each part's vertices are sized in advance, and vertexCount below tells how many are filled.
    for (uint64_t c = 0; c < mesh.componentCount; ++c)
    {
        auto part = std::make_shared<MarchingCubesMesh>();
        part->vertices.resize(mesh.componentVertexCounts[c]);
        part->indices.reserve(3 * mesh.componentTriangleCounts[c]);
        partOfRoot[int64_t(mesh.componentRoots[c])] = parts.size();
        parts.push_back(std::move(part));
    }

    // Each vertex lies in one component, so one table numbers them all.
    std::vector<int64_t> number(mesh.vertexCount, -1);
    for (uint64_t t = 0; t < mesh.triangleCount; ++t)
    {
        const auto found = partOfRoot.find(mesh.triangleComponents[t]);
        if (found == partOfRoot.end())
            continue;
        MarchingCubesMesh& part = *parts[found->second];
        for (int corner = 0; corner < 3; ++corner)
        {
            const int64_t v = mesh.indices[3 * t + corner];
            // A vertex is copied at its first use and numbered in that order; later triangles
            // reuse the number.
            if (number[v] < 0)
            {
                number[v] = int64_t(part.vertexCount);
                const MarchingCubesVertex& vertex = mesh.vertices[v];
                part.vertices[part.vertexCount++] = vertex;
                part.bbMin = glm::min(part.bbMin, vertex.position);
                part.bbMax = glm::max(part.bbMax, vertex.position);
            }
            part.indices.push_back(number[v]);
        }
        ++part.triangleCount;
    }
    return parts;
}

std::vector<std::set<int64_t>> BuildNeighbourSets(const MarchingCubesMesh& mesh)
{
    // A set keeps a neighbour shared by two triangles once, so that smoothing weighs it once.
    std::vector<std::set<int64_t>> neighbours(mesh.vertexCount);
    for (uint64_t t = 0; t < mesh.triangleCount; ++t)
    {
        const int64_t a = mesh.indices[3 * t], b = mesh.indices[3 * t + 1], c = mesh.indices[3 * t + 2];
        neighbours[a].insert({b, c});
        neighbours[b].insert({a, c});
        neighbours[c].insert({a, b});
    }
    return neighbours;
}

void SmoothMesh(MarchingCubesMesh& mesh, uint32_t passes)
{
    if (passes == 0)
        return;

    // Smoothing moves vertices but leaves the triangles alone, so one set of neighbours serves all
    // passes.
    const std::vector<std::set<int64_t>> neighbours = BuildNeighbourSets(mesh);
    std::vector<glm::vec3> current(mesh.vertexCount), next(mesh.vertexCount);
    for (uint64_t v = 0; v < mesh.vertexCount; ++v)
        current[v] = mesh.vertices[v].position;
    for (uint32_t pass = 0; pass < passes; ++pass)
    {
        // Reading one array and writing the other makes the outcome independent of vertex order. A
        // vertex at 0 with neighbours at 3 and 6 moves to 9 / 3 = 3, and one without neighbours
        // stays put.
        for (uint64_t v = 0; v < mesh.vertexCount; ++v)
        {
            glm::vec3 sum = current[v];
            for (const int64_t n : neighbours[v])
                sum += current[n];
            next[v] = sum / float(neighbours[v].size() + 1);
        }
        std::swap(current, next);
    }
    for (uint64_t v = 0; v < mesh.vertexCount; ++v)
        mesh.vertices[v].position = current[v];
}
} // namespace MarchingCubes

void MarchingCubesMesh::ComputeNormals()
{
    std::vector<glm::vec3> sums(vertexCount, glm::vec3(0));
    for (uint64_t t = 0; t < triangleCount; ++t)
    {
        const int64_t* corner = &indices[3 * t];
        const glm::vec3 a = vertices[corner[0]].position, b = vertices[corner[1]].position,
                        c = vertices[corner[2]].position;
        // The length of the cross product is twice the triangle's area, so large triangles weigh
        // more in the sum and degenerate ones add nothing.
        const glm::vec3 normal = glm::cross(a - c, b - c);
        for (int i = 0; i < 3; ++i)
            sums[corner[i]] += normal;
    }
    for (uint64_t v = 0; v < vertexCount; ++v)
        vertices[v].normal = MarchingCubes::PackNormal(sums[v]);
}

void MarchingCubesMesh::Transform(const glm::mat4& matrix, bool updateBounds)
{
    for (MarchingCubesVertex& vertex : vertices)
    {
        // A w of 1 lets translations apply. The resulting w is dropped, which suits affine
        // matrices. The normal words are left as they were.
        vertex.position = glm::vec3(matrix * glm::vec4(vertex.position, 1));
        if (updateBounds)
        {
            // The box grows from the bounds held before the call; they are not reset here.
            bbMin = glm::min(bbMin, vertex.position);
            bbMax = glm::max(bbMax, vertex.position);
        }
    }
}
