#pragma once

#include "foundation/voxels/raster.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <glm/vec3.hpp>

#include <cstdint>

/// Where the volume programs find their textures.
namespace VolumeUnit
{
enum : int
{
    Voxels,
    Occupancy,
    Noise,
    Target,
    Depth,
    ColorMap,
    Mask,
    ValueMap
};
} // namespace VolumeUnit

/// A 3-D texture of voxels. Copies share it. Frame thread only, but for `UploadFixed`.
///
/// Integers are sampled as 0 to 1. One channel reads as grey, and a channel that is not there as 0.
class VolumeTexture
{
public:
    /// Makes a new texture, holding the placeholder: 4 x 4 x 4 zeros.
    void Create();
    /// Frees the voxels and keeps the texture.
    void ResetToPlaceholder();

    /// Filtered as the setting "interpolateVoxels" says. All uploads create the texture if there is none.
    void Upload(Raster raster);
    /// Not filtered: labels must not blend.
    void UploadLabels(const Raster& raster);
    /// One texel for each byte, so as many times wider as a voxel has bytes.
    void UploadBytes(Raster raster);
    /// Like `Upload`, into a new texture whose storage cannot change, which copies made before do not share. Any
    /// thread whose context shares objects with the frame thread's may call it on a texture of its own; then the frame
    /// thread can bind it once that context has finished.
    void UploadFixed(const Raster& raster, bool linear);

    /// Reads a texture of 16-bit labels back.
    Raster DownloadLabels() const;

    void Bind(int unit) const;
    void Unbind() const;
    /// For compute programs to read and write as r16ui.
    void BindLabelImage(int imageUnit) const;

    uint32_t GetTextureID() const { return m_texture ? m_texture->GetName() : 0; }
    glm::ivec3 GetSize() const { return m_size; }
    /// False for anything of the placeholder's size.
    bool IsValid() const { return m_texture && m_size != glm::ivec3(4); }

    /// The owner's to use: the time frame whose voxels these are.
    int32_t m_frame = 0;

private:
    void Specify(Raster::DataType type, glm::ivec3 size, const void* voxels, bool linear);

    glm::ivec3 m_size{0};
    ZR::TexturePtr m_texture;
    /// Made by `UploadFixed`, so that any other upload needs a new texture.
    bool m_isFixed = false;
};
