/*
 * Turns a raster of any component type into 8-bit rows and loads them into an OpenGL texture. The
 * raster is checked first, then converted, and the texture is bound only once the bytes are ready,
 * so a refused picture leaves it untouched. The channel count decides both the byte raster's type
 * and the OpenGL format.
 */
#include "stage/pictureupload.h"

#include "foundation/voxels/raster.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrtexture/zrtexture.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <glm/gtc/packing.hpp>

#include <algorithm>

namespace
{
struct PixelFormat
{
    GLint internal;
    GLenum pixel;
};

PixelFormat GetPixelFormat(int channels)
{
    // One and two channels are stored as plain values. Three and four are marked sRGB, so OpenGL
    // converts their colours to linear when sampling.
    switch (channels)
    {
    case 1:
        return {GL_R8, GL_RED};
    case 2:
        return {GL_RG8, GL_RG};
    case 3:
        return {GL_SRGB8, GL_RGB};
    default:
        return {GL_SRGB8_ALPHA8, GL_RGBA};
    }
}

template <class Component, class ToByte>
Raster MapToBytes(const Raster& picture, ToByte toByte)
{
    const glm::ivec3 size = picture.GetSize();
    const int channels = picture.GetChannelCount();
    static constexpr Raster::DataType k_byteTypes[] = {Raster::R8, Raster::RG8, Raster::RGB8, Raster::RGBA8};
    // The channel count picks the type, so it must lie between 1 and 4.
    Raster bytes = Raster::ConstructEmpty(k_byteTypes[channels - 1], {size.x, size.y, 1});
    for (int y = 0; y < size.y; ++y)
    {
        // Rows are fetched one by one because the two rasters can differ in row length and
        // padding.
        const Component* from = picture.Row<Component>(y);
        uint8_t* to = bytes.Row<uint8_t>(y);
        for (int i = 0; i < size.x * channels; ++i)
            to[i] = toByte(from[i]);
    }
    return bytes;
}

// Adding 0.5 rounds to the nearest byte: 0.5 becomes 127.5, then 128, while 1.7 is clamped and
// gives 255.
uint8_t FromUnit(float value) { return uint8_t(std::clamp(value, 0.f, 1.f) * 255.f + 0.5f); }

Raster ToBytes(const Raster& picture)
{
    switch (picture.GetComponentType())
    {
    case ProjectIO::UINT8:
        return picture;
    case ProjectIO::FLOAT:
        return MapToBytes<float>(picture, FromUnit);
    case ProjectIO::HALF_FLOAT:
        return MapToBytes<uint16_t>(picture, [](uint16_t half) { return FromUnit(glm::unpackHalf1x16(half)); });
    default:
        return picture.ConvertTo8Bit();
    }
}
} // namespace

bool UploadPicture(ZR::Texture& texture, const Raster& picture)
{
    if (!picture.Valid() || picture.GetSize().x <= 0 || picture.GetSize().y <= 0)
        return false;
    const Raster bytes = ToBytes(picture);
    const glm::ivec3 size = bytes.GetSize();
    const PixelFormat format = GetPixelFormat(bytes.GetChannelCount());

    texture.Bind(0);
    // Rows are padded to four bytes, as OpenGL reads them by default.
    glTexImage2D(GL_TEXTURE_2D, 0, format.internal, size.x, size.y, 0, format.pixel, GL_UNSIGNED_BYTE, bytes.GetData());
    // Just level 0 is loaded, and OpenGL's default minifying filter expects mipmaps, so a filter
    // without them is needed for the texture to be complete.
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_NEAREST);
    texture.m_width = size.x;
    texture.m_height = size.y;
    texture.Unbind();
    return true;
}

std::shared_ptr<ZR::Texture> GetDefaultPicture()
{
    return ZR::TextureManager::GetInstance()->GetTexture("defaultProjectThumbnail.pvr", true);
}
