/*
 * Runs a compute program in three steps: GetProgram makes it current, Dispatch covers the cells in
 * whole groups, and ReadBack copies a texture into a raster. Callers set uniforms and image
 * bindings between the first two.
 */
#include "foundation/voxels/imageprocessing/filters/counting/computepass.h"

#include "foundation/voxels/raster.h"
#include "foundation/voxels/raycasting/volumetexture.h"
#include "zrframework/zrshader/zrshader.h"
#include "zrframework/zrshader/zrshadermanager.h"

namespace ComputePass
{
namespace
{
constexpr int k_groupSize = 4;
constexpr int k_rowAlignment = 4;
} // namespace

const ZR::Program& GetProgram(const std::string& file)
{
    const ZR::Program& program = *ZR::ShaderManager::GetInstance()->GetComputeProgram(file);
    program.Use();
    return program;
}

void Dispatch(const glm::ivec3& cells)
{
    // Rounds up so that the last cells are covered: 10 cells take (10 + 3) / 4 = 3 groups.
    const glm::ivec3 groups = (cells + k_groupSize - 1) / k_groupSize;
    glDispatchCompute(GLuint(groups.x), GLuint(groups.y), GLuint(groups.z));
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
}

void ReadBack(const VolumeTexture& texture, GLenum format, GLenum type, Raster& raster)
{
    glPixelStorei(GL_PACK_ALIGNMENT, k_rowAlignment);
    glGetTextureImage(texture.GetTextureID(), 0, format, type, GLsizei(raster.GetDataSize()), raster.GetData());
}
} // namespace ComputePass
