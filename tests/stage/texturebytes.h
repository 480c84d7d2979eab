/*
 * Reads a texture back from OpenGL as tightly packed bytes.
 */
#pragma once

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <string>

/// The texture's level 0, 8 bits a component, rows packed from the bottom.
inline std::string ReadTexture(ZR::Texture& texture, int channels)
{
    const GLenum formats[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    std::string bytes(size_t(texture.m_width) * texture.m_height * channels, '\0');
    texture.Bind(0);
    // The default alignment of 4 would pad rows, for instance from 3 bytes to 4, and overrun
    // `bytes`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, formats[channels - 1], GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    texture.Unbind();
    return bytes;
}
