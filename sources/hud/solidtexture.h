#pragma once

#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <glm/gtc/type_precision.hpp>

/// Makes the texture one pixel of an sRGB colour.
inline void FillWithColor(ZR::Texture& texture, glm::u8vec4 color)
{
    texture.Bind(0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &color);
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_NEAREST);
    texture.Unbind();
}
