#pragma once

#include "foundation/voxels/imageprocessing/filters/counting/ifilter.h"

#include <glm/glm.hpp>

#include <memory>

class Raster;
class VolumeTexture;

/// Smooths one channel of a block's texture over a tile into an 8-bit volume, one axis per pass. Intensities below the
/// threshold count as background.
class SeparableConvFilter : public IFilter
{
public:
    using IFilter::IFilter;

    /// In finest voxels, at least 1 on each axis.
    void SetKernelSize(const glm::vec3& kernelSize) { m_kernelSize = kernelSize; }
    void SetChannel(int channel) { m_channel = channel; }
    /// `start` and `size` are in voxels of the texture's level, which spans `levelScale` finest voxels each; `size` is
    /// a multiple of 4.
    void SetRegion(const glm::ivec3& start, const glm::ivec3& size, const glm::vec3& levelScale);
    /// Borrowed until `ReleaseInputs`.
    void SetInputTexture(VolumeTexture* texture) { m_input = texture; }
    /// Receives the result.
    void SetOutputTexture(std::shared_ptr<VolumeTexture> texture) { m_output = std::move(texture); }
    void ReleaseInputs();

    /// A new 8-bit raster of the region's size.
    std::shared_ptr<Raster> Apply() override;

    /// The odd number of level voxels that the smoothing spans on each axis.
    glm::ivec3 GetKernelWidths() const;

private:
    glm::vec3 m_kernelSize{1};
    glm::vec3 m_levelScale{1};
    glm::ivec3 m_resultSize{0};
    glm::ivec3 m_start{0};
    int m_channel = 0;
    VolumeTexture* m_input = nullptr;
    std::shared_ptr<VolumeTexture> m_output;
};

/// Turns a smoothed 8-bit volume into a distance field in place: 0 in the background, and inside objects 128 plus
/// twice the distance to the background in voxels, at most 255.
class DistanceFieldFilter : public IFilter
{
public:
    using IFilter::IFilter;

    void SetTexture(std::shared_ptr<VolumeTexture> texture) { m_texture = std::move(texture); }
    void SetRaster(std::shared_ptr<Raster> raster) { m_raster = std::move(raster); }
    void ReleaseInputs();

    /// The raster it was given, and the texture, now holding the field.
    std::shared_ptr<Raster> Apply() override;

    /// The jump strides of a field of that size, longest first.
    static std::vector<glm::ivec3> GetStrides(const glm::ivec3& size);

private:
    std::shared_ptr<VolumeTexture> m_texture;
    std::shared_ptr<Raster> m_raster;
};
