#pragma once

#include "zrframework/zrshader/zrshader.h"
#include "zrframework/zrtextengine/glyphatlas.h"

#include <cstdint>
#include <vector>

/// Glyph quads waiting for one draw call.
class TextQuadBatch
{
public:
    static constexpr size_t k_capacity = 2048;

    TextQuadBatch();

    void SetTargetSize(const glm::ivec2& size);
    /// `pen` is in pixels from the top left. The batch must not be full.
    void AddGlyph(const GlyphRecord& glyph, const glm::vec2& pen);
    bool IsEmpty() const { return m_vertices.empty(); }
    bool IsFull() const { return m_vertices.size() == 4 * k_capacity; }

    /// Draws the quads and forgets them.
    void Draw(const ZR::Program& program, ZR::Texture& atlas);

private:
    struct Vertex
    {
        glm::vec2 position;
        glm::vec2 uv;
        glm::u8vec4 color;
    };

    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_indices;
    glm::vec2 m_scale{0.0f};
};
