/*
 * Gathers glyph quads in client memory and draws them in one indexed call. The constructor builds
 * the indices once for a full batch; AddGlyph then only appends four vertices, scaled by the
 * latest SetTargetSize. Draw submits what has gathered and empties the batch. The scale starts at
 * zero, so SetTargetSize must come before the first AddGlyph.
 */
#include "zrframework/zrtextengine/textquadbatch.h"

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrstats/renderstats.h"

TextQuadBatch::TextQuadBatch()
{
    m_vertices.reserve(4 * k_capacity);
    for (size_t quad = 0; quad < k_capacity; ++quad)
    {
        // Corners count as AddGlyph pushes them: top left, top right, bottom left, bottom right.
        // Quad 1 gets 4, 5, 6, 5, 7, 6. The last index is 4 * 2047 + 3 = 8191, which fits 16 bits.
        for (const size_t corner : {0, 1, 2, 1, 3, 2})
            m_indices.push_back(static_cast<uint16_t>(4 * quad + corner));
    }
}

void TextQuadBatch::SetTargetSize(const glm::ivec2& size)
{
    m_scale = glm::vec2(2.0f, -2.0f) / glm::vec2(glm::max(size, 1));
}

void TextQuadBatch::AddGlyph(const GlyphRecord& glyph, const glm::vec2& pen)
{
    const glm::vec2 topLeft = pen + glm::vec2(glyph.bearing.x, -glyph.bearing.y);
    for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)})
    {
        const glm::vec2 offset = corner * glm::vec2(glyph.size);
        m_vertices.push_back({(topLeft + offset) * m_scale,
                              (glm::vec2(glyph.atlasPosition) + offset) / float(GlyphAtlas::k_size), glyph.color});
    }
}

void TextQuadBatch::Draw(const ZR::Program& program, ZR::Texture& atlas)
{
    const int triangles = static_cast<int>(m_vertices.size() / 2);
    program.Use();
    program.u_texture.Set(0);
    atlas.Bind(0);
    // With no buffers bound, OpenGL takes the attribute and index pointers below as addresses in
    // client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Needs at least one glyph in the batch, as an empty vector has no front.
    const Vertex& first = m_vertices.front();
    const ZR::ScopedCapability bothSides(GL_CULL_FACE, false);
    const ZR::ScopedAttribute position(program.a_pos.location, 2, GL_FLOAT, sizeof(Vertex), &first.position);
    const ZR::ScopedAttribute uv(program.a_uv.location, 2, GL_FLOAT, sizeof(Vertex), &first.uv);
    const ZR::ScopedAttribute color(program.a_color.location, 4, GL_UNSIGNED_BYTE, sizeof(Vertex), &first.color);
    if (program.IsLinked())
        glDrawElements(GL_TRIANGLES, 3 * triangles, GL_UNSIGNED_SHORT, m_indices.data());

    atlas.Unbind();
    ZR::RenderStats::Get().AddDrawCall();
    ZR::RenderStats::Get().AddTriangles(triangles);
    m_vertices.clear();
}
