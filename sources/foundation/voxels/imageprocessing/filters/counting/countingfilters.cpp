/*
 * Smooths a region of a texture and turns a smoothed volume into a distance field, each by a chain
 * of compute passes that alternate between two textures, one read while the other is written.
 * Apply issues the passes in order and ends by reading the final texture back into a raster, so
 * texture and raster hold the same result. The textures, and the region or raster, must be set
 * before Apply and kept until it returns; ReleaseInputs then lets go of them.
 */
#include "foundation/voxels/imageprocessing/filters/counting/countingfilters.h"

#include "foundation/voxels/imageprocessing/filters/counting/computepass.h"
#include "foundation/voxels/raster.h"
#include "foundation/voxels/raycasting/volumetexture.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshader.h"

namespace
{
/// The smoothing's passes, one along each axis.
enum ConvolutionPass
{
    // The values index the table of passes in SeparableConvFilter::Apply and also reach the
    // program as u_pass, so they must stay in step with both.
    AlongX,
    AlongY,
    AlongZ
};

/// The two uses of the field's pre- and post-pass program.
enum FieldStage
{
    // Sent as u_preProcess: 1 in the first pass, which writes the seeds, and 0 in the last, which
    // reads them.
    ToDistances = 0,
    FromSeeds = 1
};

std::shared_ptr<VolumeTexture> EmptyTexture(Raster::DataType type, const glm::ivec3& size)
{
    auto texture = std::make_shared<VolumeTexture>();
    texture->UploadLabels(Raster::ConstructEmpty(type, size));
    return texture;
}

/// `image` is one of the program's image units.
void BindImage(int image, const VolumeTexture& texture, GLenum access, GLenum format)
{
    // Layered (GL_TRUE), so the program reaches all slices of the volume rather than layer 0
    // alone.
    glBindImageTexture(image, texture.GetTextureID(), 0, GL_TRUE, 0, access, format);
}
} // namespace

void SeparableConvFilter::SetRegion(const glm::ivec3& start, const glm::ivec3& size, const glm::vec3& levelScale)
{
    m_start = start;
    m_resultSize = size;
    m_levelScale = levelScale;
}

void SeparableConvFilter::ReleaseInputs()
{
    m_input = nullptr;
    m_output.reset();
}

glm::ivec3 SeparableConvFilter::GetKernelWidths() const
{
    // The maximum keeps at least one level voxel, and the next line makes the count odd, so that
    // the kernel has a centre voxel. A kernel of 10 at scale 4 gives 2.5, cut to 2, then 2 / 2 * 2
    // + 1 = 3; a kernel of 1 at scale 4 gives 1 and stays 1.
    const glm::ivec3 voxels(glm::max(m_kernelSize, m_levelScale) / m_levelScale);
    return voxels / 2 * 2 + 1;
}

std::shared_ptr<Raster> SeparableConvFilter::Apply()
{
    auto result = std::make_shared<Raster>(Raster::ConstructEmpty(Raster::R8, m_resultSize));
    m_output->UploadLabels(*result);

    const ZR::Program& program = ComputePass::GetProgram("SeparableConv.cs");
    program.SetUniform("u_kernelSize", GetKernelWidths());
    program.SetUniform("u_resultSize", m_resultSize);
    program.SetUniform("u_channel", m_channel);
    program.SetUniform("u_voxels", ComputePass::k_samplerUnit);

    // Each pass smooths along one axis, from the texture on the sampler into the image.
    const std::shared_ptr<VolumeTexture> between = EmptyTexture(Raster::R8, m_resultSize);
    struct Pass
    {
        const VolumeTexture* source;
        const VolumeTexture* target;
        glm::ivec3 sourceSize;
        glm::ivec3 start;
        float threshold;
    };
    // Only the first pass applies the region's start and the threshold: the later ones read
    // textures that hold just the region, already cut off and partly smoothed. With three passes
    // the data goes input, output, between, output, and so ends in the texture that is read back.
    const Pass passes[] = {{m_input, m_output.get(), m_input->GetSize(), m_start, m_threshold},
                           {m_output.get(), between.get(), m_resultSize, glm::ivec3(0), 0.0f},
                           {between.get(), m_output.get(), m_resultSize, glm::ivec3(0), 0.0f}};
    for (const ConvolutionPass axis : {AlongX, AlongY, AlongZ})
    {
        const Pass& pass = passes[axis];
        BindImage(ComputePass::k_outputImage, *pass.target, GL_WRITE_ONLY, GL_R8);
        pass.source->Bind(ComputePass::k_samplerUnit);
        program.SetUniform("u_inputSize", pass.sourceSize);
        program.SetUniform("u_min", pass.start);
        program.SetUniform("u_pass", int(axis));
        program.SetUniform("u_threshold", pass.threshold);
        ComputePass::Dispatch(m_resultSize);
        pass.source->Unbind();
    }
    ComputePass::ReadBack(*m_output, GL_RED, GL_UNSIGNED_BYTE, *result);
    return result;
}

void DistanceFieldFilter::ReleaseInputs()
{
    m_texture.reset();
    m_raster.reset();
}

std::vector<glm::ivec3> DistanceFieldFilter::GetStrides(const glm::ivec3& size)
{
    std::vector<glm::ivec3> strides;
    for (glm::ivec3 stride = size; stride.x + stride.y + stride.z > 3;)
    {
        // Halves with rounding up, so an axis that has reached 1 stays there while longer ones go
        // on. A size of (8, 4, 1) gives (4, 2, 1), (2, 1, 1) and (1, 1, 1), whose sum of 3 ends
        // the loop; a size of (1, 1, 1) gives no strides.
        stride = (stride + 1) / 2;
        strides.push_back(stride);
    }
    return strides;
}

std::shared_ptr<Raster> DistanceFieldFilter::Apply()
{
    // The raster's size drives every pass, so the texture must have the same size.
    const glm::ivec3 size = m_raster->GetSize();
    std::shared_ptr<VolumeTexture> source = EmptyTexture(Raster::RGBA8, size);
    std::shared_ptr<VolumeTexture> target = EmptyTexture(Raster::RGBA8, size);

    // Seeds: every background voxel is its own nearest background voxel.
    const ZR::Program& stages = ComputePass::GetProgram("ProcessDF.cs");
    // The output unit holds the input here; the last stage uses the same two units with their
    // access reversed.
    BindImage(ComputePass::k_outputImage, *m_texture, GL_READ_ONLY, GL_R8);
    BindImage(ComputePass::k_fieldImage, *source, GL_WRITE_ONLY, GL_RGBA8);
    stages.SetUniform("u_resultSize", size);
    stages.SetUniform("u_threshold", m_threshold);
    stages.SetUniform("u_voxelSize", m_voxelSize);
    stages.SetUniform("u_preProcess", int(FromSeeds));
    ComputePass::Dispatch(size);

    // Each jump pass offers every voxel the nearest seeds of its neighbours at the stride.
    const ZR::Program& jumps = ComputePass::GetProgram("DistanceField.cs");
    jumps.SetUniform("u_resultSize", size);
    jumps.SetUniform("u_voxelSize", m_voxelSize);
    jumps.SetUniform("u_voxels", ComputePass::k_samplerUnit);
    for (const glm::ivec3& stride : GetStrides(size))
    {
        source->Bind(ComputePass::k_samplerUnit);
        BindImage(ComputePass::k_outputImage, *target, GL_WRITE_ONLY, GL_RGBA8);
        jumps.SetUniform("u_neighborStride", stride);
        ComputePass::Dispatch(size);
        source->Unbind();
        // After the swap `source` holds the newest seeds, so the last stage can read it whether
        // the number of jumps was odd, even or zero.
        std::swap(source, target);
    }

    // The jumps made another program current. This one still has its uniforms from the seeding, so
    // only the stage needs to change.
    stages.Use();
    BindImage(ComputePass::k_outputImage, *m_texture, GL_WRITE_ONLY, GL_R8);
    BindImage(ComputePass::k_fieldImage, *source, GL_READ_ONLY, GL_RGBA8);
    stages.SetUniform("u_preProcess", int(ToDistances));
    ComputePass::Dispatch(size);

    ComputePass::ReadBack(*m_texture, GL_RED, GL_UNSIGNED_BYTE, *m_raster);
    return m_raster;
}
