/*
 * Runs the mask compute shader over one padded block and brings the result back into the same
 * raster. The voxels go up as one texture to read and the result is written to another, so the
 * shader reads unaltered input. Depending on `splitByID` the output is a 16-bit label image that
 * replaces the raster, or a byte image that starts as a copy of it. The call needs a current
 * OpenGL context and returns once the data is downloaded.
 */
#include "foundation/meshset/marchingcubesmaskpass.h"

#include "configsettings/configmanager.h"
#include "foundation/voxels/raycasting/volumetexture.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshader.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
/// The program's work groups are this many voxels along each axis.
constexpr int k_groupSize = 4;
// The image units are not set as uniforms, so the shader has to declare the same numbers; the
// three texture units are passed in SetUniforms.
constexpr int k_maskImage = 1;
constexpr int k_labelImage = 2;
constexpr int k_colorMapUnit = 5;
constexpr int k_maskUnit = 6;
constexpr int k_voxelUnit = 7;

/// From fractions of the volume to fractions of the region.
glm::mat4 RegionInverseTransform(const MeshBox& region)
{
    // A region from 0.25 to 0.75 maps 0.25 to 0 and 0.75 to 1 once inverted. A region without
    // extent along an axis has no inverse.
    const glm::mat4 toVolume = glm::scale(glm::translate(glm::mat4(1), region.min), region.max - region.min);
    return glm::inverse(toVolume);
}

void SetUniforms(const ZR::Program& program, const Raster& raster, const MaskPassSettings& settings)
{
    const auto& range = settings.voxelRange;
    program.Use();
    program.SetUniform("u_roiITransform", RegionInverseTransform(settings.region));
    program.SetUniform("u_rasterSize", raster.GetSize());
    // Four bytes per voxel at two bytes per channel make two channels.
    program.SetUniform("u_channelCount", int(raster.GetBytesPerVoxel()) / settings.bytesPerChannel);
    program.SetUniform("u_bbMin", settings.block.min);
    program.SetUniform("u_bbMax", settings.block.max);
    program.SetUniform("u_rangeMin", glm::ivec3(range[0], range[1], range[2]));
    program.SetUniform("u_rangeMax", glm::ivec3(range[3], range[4], range[5]));
    program.SetUniform("u_colormap", k_colorMapUnit);
    program.SetUniform("u_mask", k_maskUnit);
    program.SetUniform("u_voxels", k_voxelUnit);
    program.SetUniform("u_positiveMask", ConfigManager::GetBoolVariable("positiveMask") ? 1.0f : 0.0f);
    program.SetUniform("u_channel", settings.channel);
    program.SetUniform("u_bpChn", settings.bytesPerChannel);
    program.SetUniform("u_splitByID", int(settings.splitByID));
    program.SetUniform("u_cullOnly", int(settings.cullOnly));
    program.SetUniform("u_maskType", settings.isBlockMask ? 1.0f : 0.0f);
    // The program is shared with the mask cull, which may have run since the creator set its uniforms.
    program.SetUniform("u_cullPaint", 0);
}
} // namespace

void RunMarchingCubesMaskPass(Raster& raster, const ZR::Program& program, const VolumeTexture& mask,
                              const MaskPassSettings& settings)
{
    const glm::ivec3 size = raster.GetSize();
    mask.Bind(k_maskUnit);

    // The shader writes every voxel of the label image, but only the channel's byte of the mask image.
    VolumeTexture output;
    if (settings.splitByID)
    {
        output.UploadLabels(Raster::ConstructEmpty(Raster::R16, size));
        glBindImageTexture(k_labelImage, output.GetTextureID(), 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_R16);
    }
    else
    {
        output.UploadBytes(raster);
        glBindImageTexture(k_maskImage, output.GetTextureID(), 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_R8);
    }

    VolumeTexture voxels;
    voxels.UploadLabels(raster);
    voxels.Bind(k_voxelUnit);

    // This also makes the program current, which the dispatch relies on.
    SetUniforms(program, raster, settings);
    // Rounded up so that the last voxels get a group: 65 voxels need (65 + 3) / 4 = 17.
    const glm::ivec3 groups = (size + k_groupSize - 1) / k_groupSize;
    glDispatchCompute(groups.x, groups.y, groups.z);
    // Without the barrier the download could read the texture before the shader's image writes
    // have landed.
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
    mask.Unbind();
    voxels.Unbind();

    if (settings.splitByID)
    {
        raster = output.DownloadLabels();
        return;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTextureImage(output.GetTextureID(), 0, GL_RED, GL_UNSIGNED_BYTE, GLsizei(raster.GetDataSize()),
                      raster.GetData());
}
