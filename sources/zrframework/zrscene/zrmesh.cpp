/*
 * Uploads the vertices and indices of meshes to GL buffers and draws them with whichever
 * attributes a program and a mesh have. `Mesh` describes its interleaved vertices by a stride and
 * offsets, which are checked before the upload so that GL does not read outside the data. `Mesh2D`
 * is a fixed quad over the whole clip space. Both expect the caller to have made the program
 * current, and draw nothing with one that is not linked.
 */
#include "zrframework/zrscene/zrmesh.h"

#include "zrframework/zrbounds.h"
#include "zrframework/zrcollision/zrcollisionmesh.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshader.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace ZR
{
namespace
{
// Ties a program's input to the mesh member that holds its byte offset, so that one loop can serve
// all attributes. An offset of -1 means that the mesh lacks the attribute.
struct Attribute
{
    Program::UniformInfo Program::*input;
    int Mesh::*offset;
    GLint components;
    GLenum type;
    // Given for x, y and z alike: a mesh without colours is drawn with (1, 1, 1), one without
    // normals with (0, 0, 0).
    float whenAbsent;
};

constexpr Attribute k_attributes[] = {{&Program::a_pos, &Mesh::m_positionOffset, 3, GL_FLOAT, 0.0f},
                                      {&Program::a_normal, &Mesh::m_normalOffset, 3, GL_BYTE, 0.0f},
                                      {&Program::a_color, &Mesh::m_colorOffset, 3, GL_FLOAT, 1.0f},
                                      {&Program::a_uv, &Mesh::m_uvOffset, 2, GL_FLOAT, 0.0f},
                                      {&Program::a_uv2, &Mesh::m_uv2Offset, 2, GL_FLOAT, 0.0f},
                                      {&Program::a_alpha, &Mesh::m_alphaOffset, 1, GL_FLOAT, 1.0f}};
} // namespace

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

bool Mesh::HasSoundLayout() const
{
    const auto liesInVertex = [this](const Attribute& attribute) {
        const int offset = this->*attribute.offset;
        // A normal takes 3 bytes, a position 12. An entry of any type other than GL_BYTE is
        // counted as floats.
        const size_t bytes = attribute.components * (attribute.type == GL_BYTE ? 1 : sizeof(float));
        return offset == -1 || RangeFits(offset, bytes, m_stride);
    };
    // Positions are the one attribute that a mesh must have; the others may be absent.
    return m_stride > 0 && m_positionOffset >= 0 && CountFits(m_verticesCount, m_stride, m_rawVertices.size()) &&
           std::ranges::all_of(k_attributes, liesInVertex);
}

// `indices` must not be empty, because `max` needs an element. The highest index decides: with 4
// vertices 3 passes, while 4 is logged and nothing is uploaded. The layout is tested first.
template <class Index>
void Mesh::UploadWith(const std::vector<Index>& indices)
{
    m_buffers.Create();
    m_buffers.CreateInstanceTextures();

    if (!HasSoundLayout())
        QZERROR("The attributes of a mesh reach outside its vertices");
    else if (std::ranges::max(indices) >= uint32_t(m_verticesCount))
        QZLOG_WITH_LOCATION(sizeof(Index) == sizeof(uint32_t) ? LogWarning : LogError,
                            "m_rawIntIndices[i] < 0 || m_rawIntIndices[i] >= m_verticesCount");
    else
        m_buffers.Upload(m_rawVertices.data(), m_verticesCount, m_stride, indices.data(), int(indices.size()),
                         sizeof(Index));
}

// The 32-bit indices win if both kinds are filled. Without indices nothing is sent to the buffers.
void Mesh::Upload(bool releaseCpuCopies, bool)
{
    if (!m_rawIntIndices.empty())
        UploadWith(m_rawIntIndices);
    else if (!m_rawShortIndices.empty())
        UploadWith(m_rawShortIndices);

    // Assigning new vectors gives the memory back, which `clear` would not. Afterwards another
    // `Upload` finds no indices and leaves the buffers as they are. The copies go even if the mesh
    // was refused.
    if (releaseCpuCopies)
    {
        m_rawIntIndices = std::vector<uint32_t>();
        m_rawShortIndices = std::vector<uint16_t>();
        m_rawVertices = std::vector<uint8_t>();
    }
}

void Mesh::UploadInstanceMatrices() { m_buffers.UploadInstanceMatrices(m_instanceMatrices, m_instanceCount); }

void Mesh::UploadInstanceColors() { m_buffers.UploadInstanceColors(m_instanceColors, m_instanceCount); }

void Mesh::Draw(const Program* program)
{
    if (m_buffers.GetIndexCount() <= 0 || !program->IsLinked())
        return;

    m_buffers.Bind();
    // Keeps the attribute objects alive until the function returns, and so beyond the draw call; a
    // temporary inside the loop would end with its iteration.
    std::optional<ScopedAttribute> arrays[std::size(k_attributes)];
    auto* array = arrays;
    for (const auto& [input, offset, components, type, whenAbsent] : k_attributes)
    {
        // If the mesh has no such data, GL uses the constant set below for every vertex. A
        // location of -1 means that the program lacks the input, so there is nothing to set.
        const GLint location = (program->*input).location;
        if (this->*offset != -1)
            (array++)->emplace(location, components, type, m_stride, this->*offset);
        else if (location != -1)
            glVertexAttrib3f(location, whenAbsent, whenAbsent, whenAbsent);
    }

    m_buffers.BindInstanceColors();
    m_buffers.BindInstanceMatrices();
    m_buffers.SetInstanceCount(m_instanceCount);
    m_buffers.DrawInstanced();
    MeshBuffers::UnbindInstanceBuffer();
    MeshBuffers::Unbind();
}

// Two triangles, both counter-clockwise, that share the diagonal from vertex 0 at the bottom left
// to vertex 2 at the top right.
std::vector<uint16_t> Mesh2D::GetIndices() const { return {0, 2, 1, 0, 3, 2}; }

std::vector<Mesh2D::Vertex> Mesh2D::GetVertices(glm::vec2 uvOrigin, glm::vec2 uvSize) const
{
    // `uvOrigin` belongs to the top left corner and v grows downwards: origin (0, 0) and size (1,
    // 1) give the bottom left corner (0, 1).
    const glm::vec2 uvEnd = uvOrigin + uvSize;
    return {{{-1, -1}, {uvOrigin.x, uvEnd.y}}, {{-1, 1}, uvOrigin}, {{1, 1}, {uvEnd.x, uvOrigin.y}}, {{1, -1}, uvEnd}};
}

void Mesh2D::Upload(glm::vec2 uvOrigin, glm::vec2 uvSize)
{
    // Each upload resets the transform, so one set earlier is lost.
    m_textureTransform = {0.0f, 0.0f, 1.0f, 1.0f};
    const std::vector<Vertex> vertices = GetVertices(uvOrigin, uvSize);
    const std::vector<uint16_t> indices = GetIndices();
    m_buffers.Create();
    m_buffers.Upload(vertices.data(), int(vertices.size()), sizeof(Vertex), indices.data(), int(indices.size()),
                     sizeof(uint16_t));
}

void Mesh2D::Draw(const Program* program)
{
    if (!program->IsLinked())
        return;
    program->u_textureTransform.Set(m_textureTransform);

    m_buffers.Bind();
    // Positions have two components here, unlike the three of `Mesh`.
    const ScopedAttribute position(program->a_pos.location, 2, GL_FLOAT, sizeof(Vertex),
                                   int(offsetof(Vertex, position)));
    const ScopedAttribute uv(program->a_uv.location, 2, GL_FLOAT, sizeof(Vertex), int(offsetof(Vertex, uv)));
    m_buffers.Draw();
    MeshBuffers::Unbind();
}
} // namespace ZR
