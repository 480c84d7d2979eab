#pragma once

#include "foundation/voxels/raster.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <glm/vec2.hpp>

struct WhiteboardStroke;

namespace ZR
{
class Program;
}

/// The picture of the tablet's whiteboard on the graphics card, painted a segment at a time. Its pixels are addressed
/// from the top left, as strokes give them; its first row is its top. Frame thread only.
class Whiteboard
{
public:
    /// A clean board.
    explicit Whiteboard(glm::ivec2 size);

    glm::ivec2 GetSize() const { return m_size; }
    const ZR::TexturePtr& GetTexture() const { return m_texture; }

    /// Paints what lies outside the board nowhere.
    void Paint(const WhiteboardStroke& stroke);
    void Clear();
    /// Four 8-bit channels, the first row at the bottom.
    Raster ReadPicture() const;

private:
    void Dispatch() const;

    glm::ivec2 m_size;
    ZR::TexturePtr m_texture;
    ZR::Program* m_program;
};
