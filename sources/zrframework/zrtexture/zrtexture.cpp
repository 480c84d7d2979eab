/*
 * Creates textures and binds them to units. Each bind method records its unit for the matching
 * unbind; there is one record per texture, so binding to a second unit forgets the first.
 */
#include "zrframework/zrtexture/zrtexture.h"

#include "zrframework/zrgl/zrgl.h"

namespace ZR
{
namespace
{
void BindOnUnit(int unit, GLenum target, GLuint name)
{
    // The unit stays active afterwards, so later texture calls act on it.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(target, name);
}
} // namespace

TexturePtr Texture::Create()
{
    auto texture = std::make_shared<Texture>();
    texture->m_name = GLTexture::Create();
    return texture;
}

void Texture::Bind(int unit)
{
    m_unit = unit;
    // Changing m_cubeMap between Bind and Unbind would clear the wrong target.
    BindOnUnit(unit, m_cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, GetName());
}

void Texture::Unbind() const { BindOnUnit(m_unit, m_cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 0); }

void Texture::Bind3D(int unit)
{
    m_unit = unit;
    BindOnUnit(unit, GL_TEXTURE_3D, GetName());
}

void Texture::Unbind3D() const { BindOnUnit(m_unit, GL_TEXTURE_3D, 0); }

void Texture::BindMultisample(int unit)
{
    m_unit = unit;
    BindOnUnit(unit, GL_TEXTURE_2D_MULTISAMPLE, GetName());
}

void Texture::UnbindMultisample() const { BindOnUnit(m_unit, GL_TEXTURE_2D_MULTISAMPLE, 0); }
} // namespace ZR
