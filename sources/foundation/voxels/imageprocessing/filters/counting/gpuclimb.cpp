/*
 * Climbs a distance field with one compute invocation per cell, each writing its end point as a
 * texel of a small texture. The texels are read back, those without a find are dropped, and the
 * rest become physical points through the climber, which ClimbOnGPU then has filter them.
 */
#include "foundation/voxels/imageprocessing/filters/counting/gpuclimb.h"

#include "foundation/voxels/autoannotation/autocounting/climber.h"
#include "foundation/voxels/imageprocessing/filters/counting/computepass.h"
#include "foundation/voxels/raster.h"
#include "foundation/voxels/raycasting/volumetexture.h"
#include "zrframework/zrshader/zrshader.h"

namespace
{
/// The program's uniform, which it does not use: its climbers look as far as their spacing.
constexpr glm::ivec3 k_kernelSize(10);

// Overlays one RGBA16 texel, so the four 16-bit members must keep their order and size. `found` is
// 0 where the cell yields no point.
struct End
{
    uint16_t x, y, z, found;
};
} // namespace

std::vector<glm::vec3> ClimbEndsOnGPU(const Climber& climber, const VolumeTexture& field, const glm::ivec3& rasterSize,
                                      const glm::vec3& origin, const glm::vec3& levelScale)
{
    // One climber for each start point of the processor's climb, the last ones of a row included.
    const glm::ivec3 spacing = climber.GetSpacing(levelScale);
    // Rounds up: 10 voxels at a spacing of 4 give (10 + 3) / 4 = 3 cells, the last one only partly
    // filled.
    const glm::ivec3 cells = (rasterSize + spacing - 1) / spacing;
    Raster ends = Raster::ConstructEmpty(Raster::RGBA16, cells);
    VolumeTexture endTexture;
    endTexture.UploadLabels(ends);

    const ZR::Program& program = ComputePass::GetProgram("Climber.cs");
    field.Bind(ComputePass::k_samplerUnit);
    glBindImageTexture(ComputePass::k_outputImage, endTexture.GetTextureID(), 0, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA16);
    program.SetUniform("u_voxels", ComputePass::k_samplerUnit);
    program.SetUniform("u_resultSize", cells);
    program.SetUniform("u_climberSpacingStride", spacing);
    program.SetUniform("u_kernelSize", k_kernelSize);
    program.SetUniform("inRasterSize", rasterSize);
    ComputePass::Dispatch(cells);
    field.Unbind();
    // Reading as unsigned shorts returns the stored 16-bit integers of the normalised texels,
    // which End then takes as voxel positions.
    ComputePass::ReadBack(endTexture, GL_RGBA, GL_UNSIGNED_SHORT, ends);

    // The processor's climb starts its climbers with x outermost.
    std::vector<glm::vec3> points;
    for (int x = 0; x < cells.x; ++x)
        for (int y = 0; y < cells.y; ++y)
            for (int z = 0; z < cells.z; ++z)
            {
                // The row is looked up by y and z and the texel by x, so the points can follow the
                // processor's order although x is innermost in memory.
                const End& end = reinterpret_cast<const End*>(ends.GetScanLinePtr(y, z))[x];
                if (end.found != 0)
                    points.push_back(climber.ToPhysical({end.x, end.y, end.z}, origin, levelScale));
            }
    return points;
}

std::vector<glm::vec3> ClimbOnGPU(Climber& climber, const VolumeTexture& field, const glm::ivec3& rasterSize,
                                  const glm::vec3& origin, const glm::vec3& levelScale)
{
    return climber.FilterPoints(ClimbEndsOnGPU(climber, field, rasterSize, origin, levelScale));
}
