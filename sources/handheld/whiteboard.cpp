/*
 * Paints line segments into a texture with a compute program and reads the result back as a
 * raster. Painting and clearing share that program, switched by `u_clear`, and both end in
 * `Dispatch`, which runs it over the whole board. The constructor clears the new storage, so the
 * picture is defined before the first stroke.
 */
#include "handheld/whiteboard.h"

#include "foundation/records/whiteboardstroke.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshader.h"
#include "zrframework/zrshader/zrshadermanager.h"

namespace
{
/// The tiles of the program.
constexpr int k_tileSize = 4;
constexpr int k_imageUnit = 0;
} // namespace

Whiteboard::Whiteboard(glm::ivec2 size)
    : m_size(glm::max(size, glm::ivec2(1))),
      m_texture(ZR::Texture::Create()),
      m_program(ZR::ShaderManager::GetInstance()->GetComputeProgram("Whiteboard.cs"))
{
    m_texture->Bind(0);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, m_size.x, m_size.y);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_texture->Unbind();
    // The storage comes from a direct OpenGL call, so the wrapper's record of its size is set by
    // hand.
    m_texture->m_width = m_size.x;
    m_texture->m_height = m_size.y;
    m_texture->m_mipCount = 1;
    Clear();
}

void Whiteboard::Paint(const WhiteboardStroke& stroke)
{
    m_program->Use();
    m_program->SetUniform("u_lineSegmentPoint1", stroke.point1);
    m_program->SetUniform("u_lineSegmentPoint2", stroke.point2);
    m_program->SetUniform("u_radius", stroke.radius);
    m_program->SetUniform("u_color", stroke.color);
    // Uniforms keep their values between runs, so without this a stroke after `Clear` would clear
    // again.
    m_program->SetUniform("u_clear", 0);
    Dispatch();
}

void Whiteboard::Clear()
{
    m_program->Use();
    m_program->SetUniform("u_clear", 1);
    Dispatch();
}

void Whiteboard::Dispatch() const
{
    // The texture is RGBA8; its integer view gives the program the bytes as they are.
    glBindImageTexture(k_imageUnit, m_texture->GetName(), 0, GL_TRUE, 0, GL_READ_WRITE, GL_RGBA8UI);
    // Rounded up, so that a partial tile at an edge is covered: a width of 10 gives (10 + 3) / 4 =
    // 3 tiles.
    const glm::ivec2 tiles = (m_size + k_tileSize - 1) / k_tileSize;
    glDispatchCompute(GLuint(tiles.x), GLuint(tiles.y), 1);
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
    glBindImageTexture(k_imageUnit, 0, 0, GL_TRUE, 0, GL_READ_WRITE, GL_RGBA8UI);
}

Raster Whiteboard::ReadPicture() const
{
    Raster picture = Raster::ConstructEmpty(Raster::RGBA8, {m_size, 1});
    m_texture->Bind(0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.GetData());
    m_texture->Unbind();
    // The texture's first row is the board's top, while the raster promised to callers starts at
    // the bottom.
    return picture.MirrorY();
}
