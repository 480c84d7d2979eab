/*
 * Uploads a flat color image as a 2D texture, reads one back and binds it as the color map. The
 * upload doesn't check its image, so it relies on the conditions that IsPaletteImage tests.
 */
#include "foundation/voxels/renderschemes/palettetexture.h"

#include "foundation/voxels/raycasting/volumetexture.h"
#include "zrframework/zrgl/zrgl.h"

bool IsPaletteImage(const Raster& image)
{
    return image.Valid() && image.GetSize().z == 1 && image.GetChannelCount() >= 3 &&
           (image.GetComponentType() == ProjectIO::UINT8 || image.GetComponentType() == ProjectIO::UINT16);
}

ZR::TexturePtr CreatePaletteTexture(const Raster& image)
{
    const bool hasAlpha = image.GetChannelCount() == 4;
    const bool isWide = image.GetComponentType() == ProjectIO::UINT16;

    ZR::TexturePtr texture = ZR::Texture::Create();
    texture->m_width = image.GetSize().x;
    texture->m_height = image.GetSize().y;
    texture->Bind(0);
    // GL steps from row to row in multiples of four bytes: five 8-bit RGB pixels fill 15 bytes,
    // and the next row is read from byte 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, isWide ? GL_RGBA16 : GL_RGBA8, texture->m_width, texture->m_height, 0,
                 hasAlpha ? GL_RGBA : GL_RGB, isWide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, image.GetData());
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR);
    texture->Unbind();
    return texture;
}

Raster ReadPaletteTexture(const ZR::Texture& texture)
{
    if (texture.m_width <= 0 || texture.m_height <= 0)
        return {};
    Raster image = Raster::ConstructEmpty(Raster::RGBA8, {texture.m_width, texture.m_height, 1});
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Reads by name, without binding; 16-bit texels are reduced to 8 bits, and alpha is 255 where
    // the upload was RGB.
    glGetTextureImage(texture.GetName(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(image.GetDataSize()), image.GetData());
    return image;
}

void BindPaletteTexture(ZR::Texture& texture)
{
    texture.Bind(VolumeUnit::ColorMap);
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR);
    // Later calls on the active unit then leave the color map's binding alone.
    glActiveTexture(GL_TEXTURE0);
}
