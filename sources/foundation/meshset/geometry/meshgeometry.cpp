/*
 * Packs separate attribute lists into interleaved 32-bit words and edits meshes in that form.
 * FromAttributes checks its input first, because the normals are then computed by indexing without
 * bounds checks. Transform and RemovePaintedVertices work in place on the packed words. Whatever
 * changes the vertices has to fit the box again, and when their number changes, the indices must
 * be set after them, as the vertex count decides the index width.
 */
#include "foundation/meshset/geometry/meshgeometry.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

using namespace VertexLayout;

namespace
{
// The largest value of a signed byte, so a unit normal fills its range.
constexpr float k_normalScale = 127;
// No kept vertex gets this index, since the vertex count has to fit in an int.
constexpr uint32_t k_removed = ~0u;

// Four bytes, which fill exactly one float-sized word of a vertex.
struct NormalWord
{
    glm::i8vec3 normal;
    uint8_t tag;
};

// Packed words may look like signalling NaNs, so they are moved as bytes and never as floats.
template <class T>
T Load(const float* words)
{
    T value;
    std::memcpy(&value, words, sizeof value);
    return value;
}

// Returns the place after the value, so that calls can be chained to write a vertex from front to
// back.
template <class T>
float* Store(float* words, const T& value)
{
    static_assert(sizeof value % sizeof(float) == 0);
    std::memcpy(words, &value, sizeof value);
    return words + sizeof value / sizeof(float);
}

/// Of the length that is packed; zero if there is no direction. In doubles, so that tiny triangles keep theirs.
glm::vec3 ScaleNormal(const glm::vec3& normal)
{
    const double length = glm::length(glm::dvec3(normal));
    return length > 0 && std::isfinite(length) ? glm::vec3(glm::dvec3(normal) / length) * k_normalScale : glm::vec3(0);
}

void Check(const MeshAttributes& mesh)
{
    const size_t count = mesh.positions.size();
    const auto fits = [&](const auto& list) { return list.empty() || list.size() == count; };
    if (!fits(mesh.colors) || !fits(mesh.uvs) || !fits(mesh.tags))
        throw std::runtime_error("the vertex attributes differ in length");
    if (std::ranges::any_of(mesh.indices, [&](uint32_t index) { return index >= count; }))
        throw std::runtime_error("a triangle names a vertex that is not there");
    for (const glm::vec3& position : mesh.positions)
    {
        if (glm::any(glm::isnan(position)) || glm::any(glm::isinf(position)))
            throw std::runtime_error("a position is not a finite number");
    }
}
} // namespace

// The cross product is twice the triangle's area long, which gives the weighting. For (0,0,0),
// (1,0,0), (0,1,0) it is (0,0,1), so counter-clockwise corners face the viewer. A vertex in no
// triangle keeps a zero normal.
std::vector<glm::vec3> ComputeVertexNormals(std::span<const glm::vec3> positions, std::span<const uint32_t> indices)
{
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0));
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const glm::vec3 normal = glm::cross(positions[a] - positions[b], positions[a] - positions[c]);
        for (const uint32_t corner : {a, b, c})
            normals[corner] += normal;
    }
    return normals;
}

MeshGeometry MeshGeometry::FromAttributes(const MeshAttributes& attributes)
{
    Check(attributes);
    const auto& [positions, indices, colors, uvs, tags] = attributes;
    const std::vector<glm::vec3> normals = ComputeVertexNormals(positions, indices);

    MeshGeometry mesh;
    // Colours alone make 5 words, texture coordinates alone 6 and both 7, so the stride by itself
    // tells which are present.
    mesh.stride = k_plainStride + (colors.empty() ? 0 : 1) + (uvs.empty() ? 0 : 2);
    mesh.vertices.resize(positions.size() * mesh.stride);
    float* out = mesh.vertices.data();
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const uint8_t tag = tags.empty() ? 0 : tags[i];
        out = Store(out, positions[i]);
        // Floor takes 76.2 to 76 and -76.2 to -77. Even a value rounded just below -127 becomes
        // -128, which a signed byte still holds.
        out = Store(out, NormalWord{glm::floor(ScaleNormal(normals[i])), tag});
        if (!colors.empty())
            out = Store(out, glm::u8vec4(colors[i], tag));
        if (!uvs.empty())
            out = Store(out, uvs[i]);
    }
    // Drops an incomplete last triangle: of 8 indices, 6 remain.
    mesh.SetIndices({indices.begin(), indices.end() - indices.size() % 3});
    mesh.FitBox();
    return mesh;
}

glm::vec3 MeshGeometry::GetPosition(size_t vertex) const { return Load<glm::vec3>(&vertices[vertex * stride]); }

uint8_t MeshGeometry::GetTag(size_t vertex) const
{
    return Load<NormalWord>(&vertices[vertex * stride + k_normalWord]).tag;
}

std::vector<uint32_t> MeshGeometry::GetIndices() const
{
    return indices32.empty() ? std::vector<uint32_t>(indices16.begin(), indices16.end()) : indices32;
}

void MeshGeometry::SetIndices(std::vector<uint32_t> indices)
{
    const bool areShort = size_t(GetVertexCount()) <= k_maxShortVertices;
    indices16 = areShort ? std::vector<uint16_t>(indices.begin(), indices.end()) : std::vector<uint16_t>();
    indices32 = areShort ? std::vector<uint32_t>() : std::move(indices);
}

void MeshGeometry::Transform(const glm::mat4& matrix)
{
    // Returning early spares the packed normals another round of scaling and rounding.
    if (matrix == glm::mat4(1))
        return;

    for (size_t first = 0; first < vertices.size(); first += stride)
    {
        float* vertex = &vertices[first];
        Store(vertex, glm::vec3(matrix * glm::vec4(Load<glm::vec3>(vertex), 1)));
        NormalWord word = Load<NormalWord>(vertex + k_normalWord);
        // The 3x3 part leaves out the translation, which must not turn a direction. The tag stays
        // as it was loaded.
        word.normal = ScaleNormal(glm::mat3(matrix) * glm::vec3(word.normal));
        Store(vertex + k_normalWord, word);
    }
    FitBox();
}

int MeshGeometry::RemovePaintedVertices()
{
    const size_t count = GetVertexCount();
    std::vector<uint32_t> newIndex(count, k_removed);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (GetTag(i) & k_paintedBit)
            continue;
        // Kept vertices close up towards the front. As kept never exceeds i, no vertex is
        // overwritten before it is read; memmove also allows both places to be the same.
        std::memmove(&vertices[kept * stride], &vertices[i * stride], stride * sizeof(float));
        newIndex[i] = uint32_t(kept++);
    }
    // The old indices are still intact and are read below, but SetIndices needs the new vertex
    // count.
    vertices.resize(kept * stride);

    std::vector<uint32_t> indices;
    indices.reserve(GetIndexCount());
    for (int i = 0; i + 2 < GetIndexCount(); i += 3)
    {
        // If vertex 1 of 4 is painted, the new indices are 0, removed, 1, 2, so triangle 0, 2, 3
        // becomes 0, 1, 2 and triangle 0, 1, 2 goes.
        const uint32_t a = newIndex[GetIndex(i)], b = newIndex[GetIndex(i + 1)], c = newIndex[GetIndex(i + 2)];
        if (a != k_removed && b != k_removed && c != k_removed)
            indices.insert(indices.end(), {a, b, c});
    }
    SetIndices(std::move(indices));
    FitBox();
    return int(count - kept);
}

void MeshGeometry::FitBox()
{
    // Starts from the first vertex because growing the empty box would leave its minimum at 1e12
    // for points beyond that.
    box = vertices.empty() ? MeshBox() : MeshBox{GetPosition(0), GetPosition(0)};
    for (int i = 1; i < GetVertexCount(); ++i)
        box.Grow(GetPosition(i));
}
