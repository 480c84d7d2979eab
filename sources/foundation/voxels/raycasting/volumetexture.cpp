/*
 * Moves voxels between `Raster` objects and 3-D textures. `FormatOf` translates the raster's type
 * into OpenGL formats, and most uploads then go through `Specify`, which respecifies the existing
 * texture where it can. `UploadFixed` instead allocates immutable storage in a new texture. Either
 * way the upload binds the texture to `VolumeUnit::Voxels` and unbinds it afterwards, so whatever
 * a draw needs on that unit must be bound after any upload.
 */
#include "foundation/voxels/raycasting/volumetexture.h"

#include "configsettings/configmanager.h"
#include "zrframework/zrgl/zrgl.h"

#include <array>
#include <utility>

namespace
{
constexpr glm::ivec3 k_placeholderSize{4};
constexpr int k_rowAlignment = 4;

struct ComponentFormat
{
    GLenum pixelType;
    std::array<GLenum, 4> internalFormats; ///< By channel count.
};

// By ProjectIO::DataType. 32-bit integers become floats from 0 to 1, so that one kind of sampler reads all data.
constexpr ComponentFormat k_formats[] = {{GL_UNSIGNED_BYTE, {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8}},
                                         {GL_UNSIGNED_SHORT, {GL_R16, GL_RG16, GL_RGB16, GL_RGBA16}},
                                         {GL_UNSIGNED_INT, {GL_R32F, GL_RG16, GL_RGB32F, GL_RGBA32F}},
                                         {GL_HALF_FLOAT, {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F}},
                                         {GL_FLOAT, {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F}}};

constexpr GLenum k_pixelFormats[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};

// By channel count, like the formats above. Without this, OpenGL would read a missing alpha as 1
// rather than 0.
constexpr GLint k_swizzles[][4] = {{GL_RED, GL_RED, GL_RED, GL_ZERO},
                                   {GL_RED, GL_GREEN, GL_ZERO, GL_ZERO},
                                   {GL_RED, GL_GREEN, GL_BLUE, GL_ZERO},
                                   {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};

struct TexelFormat
{
    GLenum internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
    const GLint* swizzle;
};

TexelFormat FormatOf(Raster::DataType type)
{
    ProjectIO::DataType component = ProjectIO::UINT8;
    ProjectIO::Channels channels = ProjectIO::SingleChannel;
    // A type without a voxel size keeps the defaults above and is treated as one 8-bit channel.
    if (Raster::GetBytesPerVoxel(type) != 0)
        ProjectIO::RasterTypeToDataTypeAndChannel(type, component, channels);
    const int layout = channels - 1;
    return {k_formats[component].internalFormats[layout], k_pixelFormats[layout], k_formats[component].pixelType,
            k_swizzles[layout]};
}

/// `Raster` rows are padded to 4 bytes. An alignment of 1 is not put back, since 4 reads all that it read.
template <typename Transfer>
void WithRowAlignment(const Transfer& transfer)
{
    GLint alignment = k_rowAlignment;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, k_rowAlignment);
    transfer();
    if (alignment != 1)
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// Works on the texture that is bound at the time, so callers bind theirs first. OpenGL's default
// minifying filter expects mipmaps, and the uploads here fill level 0 alone.
void SetSampling(const TexelFormat& format, bool linear)
{
    glTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    ZR::SetTextureSampling(GL_TEXTURE_3D, linear ? GL_LINEAR : GL_NEAREST);
}
} // namespace

void VolumeTexture::Create()
{
    m_texture = ZR::Texture::Create();
    ResetToPlaceholder();
}

void VolumeTexture::ResetToPlaceholder()
{
    // One 32-bit zero is one RGBA8 texel, so the 64 elements fill the placeholder exactly.
    static constexpr uint32_t k_zeros[k_placeholderSize.x * k_placeholderSize.y * k_placeholderSize.z] = {};
    Specify(Raster::RGBA8, k_placeholderSize, k_zeros, false);
}

void VolumeTexture::Upload(Raster raster)
{
    Specify(raster.GetDataType(), raster.GetSize(), raster.GetData(),
            ConfigManager::GetBoolVariable("interpolateVoxels"));
}

void VolumeTexture::UploadLabels(const Raster& raster)
{
    Specify(raster.GetDataType(), raster.GetSize(), raster.GetData(), false);
}

void VolumeTexture::UploadBytes(Raster raster)
{
    // Padding still matches after the change of type: 5 voxels of 2 bytes fill 10 bytes, padded to
    // 12, and so does a row of 10 one-byte texels.
    Specify(Raster::R8, raster.GetSize() * glm::ivec3(raster.GetBytesPerVoxel(), 1, 1), raster.GetData(), false);
}

void VolumeTexture::UploadFixed(const Raster& raster, bool linear)
{
    const TexelFormat format = FormatOf(raster.GetDataType());
    m_texture = ZR::Texture::Create();
    // Makes the next `Specify` start a new texture, since glTexImage3D fails on immutable storage.
    m_isFixed = true;
    m_size = raster.GetSize();
    Bind(VolumeUnit::Voxels);

    glTexStorage3D(GL_TEXTURE_3D, 1, format.internalFormat, m_size.x, m_size.y, m_size.z);
    WithRowAlignment([&] {
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, m_size.x, m_size.y, m_size.z, format.pixelFormat, format.pixelType,
                        raster.GetData());
    });
    SetSampling(format, linear);
    Unbind();
}

void VolumeTexture::Specify(Raster::DataType type, glm::ivec3 size, const void* voxels, bool linear)
{
    const TexelFormat format = FormatOf(type);
    // A texture that is kept is respecified under the same name, so copies of this object show the
    // new voxels too, although each still has its own `m_size`.
    if (!m_texture || std::exchange(m_isFixed, false))
        m_texture = ZR::Texture::Create();
    m_size = size;
    Bind(VolumeUnit::Voxels);

    WithRowAlignment([&] {
        glTexImage3D(GL_TEXTURE_3D, 0, format.internalFormat, size.x, size.y, size.z, 0, format.pixelFormat,
                     format.pixelType, voxels);
    });
    SetSampling(format, linear);
    Unbind();
}

Raster VolumeTexture::DownloadLabels() const
{
    if (!m_texture)
        return {};
    // Raster rows and the pack alignment below must agree: 5 labels take 10 bytes and are padded
    // to 12 on both sides. The data size passed along keeps OpenGL from writing past the raster.
    Raster labels = Raster::ConstructUninitialized(Raster::R16, m_size);
    glPixelStorei(GL_PACK_ALIGNMENT, k_rowAlignment);
    glGetTextureImage(GetTextureID(), 0, GL_RED, GL_UNSIGNED_SHORT, GLsizei(labels.GetDataSize()), labels.GetData());
    return labels;
}

void VolumeTexture::Bind(int unit) const
{
    if (m_texture)
        m_texture->Bind3D(unit);
    else
        glBindTextureUnit(unit, 0);
}

void VolumeTexture::Unbind() const
{
    if (m_texture)
        m_texture->Unbind3D();
}

void VolumeTexture::BindLabelImage(int imageUnit) const
{
    // GL_TRUE binds all slices at once rather than a single layer. Viewed as r16ui, a 16-bit texel
    // is the plain integer 0 to 65535, whereas a sampler would return it scaled to 0 to 1.
    glBindImageTexture(imageUnit, GetTextureID(), 0, GL_TRUE, 0, GL_READ_WRITE, GL_R16UI);
}
