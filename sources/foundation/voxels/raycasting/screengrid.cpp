/*
 * Draws the ray-cast target onto the view, either with one oversized triangle or with a distorted
 * grid of cells. The constructor builds the index buffer once, and `SetDistortion` refills the
 * vertices that it refers to; a distortion of exactly 1 selects the triangle instead. For a part
 * of the view, `Draw` works out whole pixels for a scissor or whole cells for `DrawCells`. Both
 * routes end in `WithVertices`, which sets up the attributes and counts one draw call.
 */
#include "foundation/voxels/raycasting/screengrid.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshader.h"
#include "zrframework/zrstats/renderstats.h"

#include <cstddef>

namespace
{
constexpr int k_indicesPerCell = 6;

/// The most that 16-bit indices can address.
constexpr int k_largestSide = 256;

/// Undistorted, the grid is this one triangle around the view: no pixel lies on an edge, to be shaded twice.
constexpr ScreenGrid::Vertex k_triangle[] = {{{-1, -1}, {-1, -1}}, {{3, -1}, {3, -1}}, {{-1, 3}, {-1, 3}}};

// Index data goes through the array target too: a buffer is not tied to a target, and binding
// GL_ELEMENT_ARRAY_BUFFER here would change the current vertex array.
void Fill(ZR::GLBuffer& buffer, const void* data, size_t bytes)
{
    if (!buffer)
        buffer = ZR::GLBuffer::Create();
    glBindBuffer(GL_ARRAY_BUFFER, buffer.Get());
    glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

template <class Draw>
void WithVertices(const ZR::GLBuffer& vertices, const ZR::Program& program, Draw draw)
{
    using Vertex = ScreenGrid::Vertex;
    // An attribute takes its buffer from GL_ARRAY_BUFFER when its pointer is set, so this bind
    // must come first.
    glBindBuffer(GL_ARRAY_BUFFER, vertices.Get());
    {
        const ZR::ScopedAttribute position(program.a_pos.location, 2, GL_FLOAT, sizeof(Vertex),
                                           int(offsetof(Vertex, position)));
        const ZR::ScopedAttribute view(program.a_uv.location, 2, GL_FLOAT, sizeof(Vertex), int(offsetof(Vertex, view)));
        draw();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ZR::RenderStats::Get().AddDrawCall();
}
} // namespace

std::vector<ScreenGrid::Vertex> ScreenGrid::BuildVertices(glm::ivec2 size, float distortion)
{
    // Needs at least 2 vertices a side, or this divides by zero. The constructor's clamp ensures
    // it for the grid's own calls.
    const glm::vec2 spacing = 2.0f / glm::vec2(size - 1);
    std::vector<Vertex> vertices;
    vertices.reserve(size_t(size.x) * size.y);
    for (int row = 0; row < size.y; ++row)
    {
        for (int column = 0; column < size.x; ++column)
        {
            const glm::ivec2 index(column, row);
            const glm::vec2 view = glm::vec2(2 * index) / glm::vec2(size - 1) - 1.0f;
            if (distortion == 1)
            {
                vertices.push_back({view, view});
                continue;
            }

            // The border is pushed outwards, so that filtering finds drawn pixels all along it.
            const float radius = glm::length(view);
            // 1 in the last column or row, -1 in the first and 0 in between, so inner vertices are
            // not shifted.
            const glm::vec2 outwards = glm::vec2(glm::equal(index, size - 1)) - glm::vec2(glm::equal(index, {0, 0}));
            // The divisor goes from 1 / distortion at the centre to 1 at radius 1. With a
            // distortion of 2, a view point 0.5 along an axis is divided by 0.5 / 2 + 0.5 = 0.75
            // and lands at 0.667.
            vertices.push_back({view / ((1 - radius) / distortion + radius) + outwards * spacing, view});
        }
    }
    return vertices;
}

ScreenGrid::ScreenGrid(glm::ivec2 size) : m_size(glm::clamp(size, 2, k_largestSide))
{
    std::vector<uint16_t> indices;
    for (int row = 0; row + 1 < m_size.y; ++row)
    {
        for (int column = 0; column + 1 < m_size.x; ++column)
        {
            const int corner = row * m_size.x + column;
            const int above = corner + m_size.x;
            // Two triangles that share a diagonal and wind the same way. In a grid 3 vertices
            // wide, the first cell gives 0, 1, 3 and 1, 4, 3.
            for (int index : {corner, corner + 1, above, corner + 1, above + 1, above})
                indices.push_back(uint16_t(index));
        }
    }
    Fill(m_indices, indices.data(), indices.size() * sizeof(uint16_t));
    Fill(m_triangle, k_triangle, sizeof(k_triangle));
}

void ScreenGrid::SetDistortion(float distortion)
{
    // Zero, negative values and NaN all fall back to 1.
    m_distortion = distortion > 0 ? distortion : 1;
    if (m_distortion == 1)
        return;
    const std::vector<Vertex> vertices = BuildVertices(m_size, m_distortion);
    Fill(m_vertices, vertices.data(), vertices.size() * sizeof(Vertex));
}

void ScreenGrid::Draw(const ZR::Program& program) const
{
    if (m_distortion == 1)
        WithVertices(m_triangle, program, [] { glDrawArrays(GL_TRIANGLES, 0, 3); });
    else
        DrawCells(program, {0, 0}, m_size - 1);
}

void ScreenGrid::Draw(const ZR::Program& program, const Rectangle& part, glm::ivec2 targetSize) const
{
    // Cells are evenly spaced in the view, even when distorted, so the same scaling finds pixels
    // or cells. A minimum of -0.5 is a quarter of the way: pixel 200 of 800, or cell 16 of 64.
    const glm::vec2 units = m_distortion == 1 ? targetSize : m_size - 1;
    const glm::ivec2 first = glm::floor(glm::clamp(part.min * 0.5f + 0.5f, 0.0f, 1.0f) * units);
    const glm::ivec2 end = glm::ceil(glm::clamp(part.max * 0.5f + 0.5f, 0.0f, 1.0f) * units);
    // A part that lies wholly outside the view is clamped to nothing and ends here.
    if (first.x >= end.x || first.y >= end.y)
        return;
    if (m_distortion != 1)
        return DrawCells(program, first, end);

    const ZR::ScopedCapability scissor(GL_SCISSOR_TEST, true);
    glScissor(first.x, first.y, end.x - first.x, end.y - first.y);
    Draw(program);
}

void ScreenGrid::DrawCells(const ZR::Program& program, glm::ivec2 first, glm::ivec2 end) const
{
    // Cells of one row are contiguous in the index buffer but rows of a part are not, hence one
    // range for each row.
    const std::vector<GLsizei> counts(end.y - first.y, (end.x - first.x) * k_indicesPerCell);
    std::vector<const void*> starts;
    for (int row = first.y; row < end.y; ++row)
    {
        const size_t cell = size_t(row) * (m_size.x - 1) + first.x;
        // With an index buffer bound, these pointers are byte offsets into it. In a grid 65
        // vertices wide, row 2 and column 16 make cell 2 * 64 + 16 = 144, at byte 144 * 6 * 2 =
        // 1728.
        starts.push_back(reinterpret_cast<const void*>(cell * k_indicesPerCell * sizeof(uint16_t)));
    }

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices.Get());
    WithVertices(m_vertices, program, [&] {
        glMultiDrawElements(GL_TRIANGLES, counts.data(), GL_UNSIGNED_SHORT, starts.data(), GLsizei(counts.size()));
    });
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
