#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <vector>

/// An axis-aligned box. It starts out empty, with the corners that stored records have for that.
struct MeshBox
{
    glm::vec3 min{1e12f};
    glm::vec3 max{-1e24f};

    glm::vec3 GetCentre() const { return (min + max) * 0.5f; }
    glm::vec3 GetHalfExtent() const { return (max - min) * 0.5f; }

    void Grow(const glm::vec3& point)
    {
        min = glm::min(min, point);
        max = glm::max(max, point);
    }

    bool operator==(const MeshBox&) const = default;
};

/// A vertex is `stride` 32-bit words, the same in memory, on the graphics card and in the project:
///
///     x, y, z | normal times 127 in three signed bytes, tag byte | red, green, blue, tag byte | u, v
///
/// The colour is there if the stride is odd, and the texture coordinates if it is above 5. The low seven bits of the
/// tag byte are the layer of the material texture, and the high bit marks a vertex as painted for removal.
namespace VertexLayout
{
constexpr int k_plainStride = 4;
constexpr int k_maxStride = 7;
constexpr int k_normalWord = 3;
constexpr int k_colorWord = 4;
constexpr uint8_t k_paintedBit = 0x80;
constexpr int k_maxLayers = 128;
/// Larger meshes take 32-bit indices.
constexpr size_t k_maxShortVertices = 0xFFFF;

constexpr bool HasColors(int stride) { return stride % 2 == 1; }

constexpr bool HasTexture(int stride) { return stride > 5; }
} // namespace VertexLayout

/// Triangles as files give them, a list for each attribute. All but the first two may be empty.
struct MeshAttributes
{
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
    std::vector<glm::u8vec3> colors;
    std::vector<glm::vec2> uvs;
    std::vector<uint8_t> tags;
};

/// Triangles in main memory, in the form that is drawn and stored.
struct MeshGeometry
{
    std::vector<float> vertices;
    int stride = VertexLayout::k_plainStride;
    /// At most one of the two is filled.
    std::vector<uint16_t> indices16;
    std::vector<uint32_t> indices32;
    MeshBox box;

    /// Interleaves the lists and computes normals and box. Throws `std::runtime_error` if the lists disagree in length,
    /// an index names no vertex or a position is not finite.
    static MeshGeometry FromAttributes(const MeshAttributes& attributes);

    int GetVertexCount() const { return int(vertices.size() / stride); }
    int GetIndexCount() const { return int(indices16.size() + indices32.size()); }
    glm::vec3 GetPosition(size_t vertex) const;
    uint8_t GetTag(size_t vertex) const;
    uint32_t GetIndex(size_t i) const { return indices32.empty() ? indices16[i] : indices32[i]; }
    std::vector<uint32_t> GetIndices() const;
    /// Keeps them in the width that the vertex count asks for, so set the vertices first.
    void SetIndices(std::vector<uint32_t> indices);

    /// Moves positions and normals and fits the box. The identity changes nothing.
    void Transform(const glm::mat4& matrix);
    /// Also removes the triangles that use them, and fits the box. Returns how many vertices went.
    int RemovePaintedVertices();
    void FitBox();
};

/// For each vertex the sum of its triangles' normals, weighted by area and not normalised. The indices must be valid.
std::vector<glm::vec3> ComputeVertexNormals(std::span<const glm::vec3> positions, std::span<const uint32_t> indices);
