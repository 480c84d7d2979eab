// Marks counting points in a project's mask volume.

#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "projectfileio/project.h"
#include "projects/baseproject.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshadermanager.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
// These are repeated in Inject.cs.
constexpr int k_maskImageUnit = 2;
constexpr int k_pointBinding = 3;
// The limit on each axis of the grid of invocations, so at most 512 * 512 * 512 points can have
// one each.
constexpr uint32_t k_gridSide = 512;
constexpr uint32_t k_groupSide = 4;

/// Enough for one invocation per point, with the points filling the rows of a cubic grid.
glm::uvec3 CountWorkGroups(uint32_t points)
{
    // For 1,000 points this gives 2 rows, a grid of (512, 2, 1) and (128, 1, 1) work groups.
    // Rounding up to whole groups starts more invocations than there are points, and
    // `u_pointCount` carries the real number.
    const uint32_t rows = (points + k_gridSide - 1) / k_gridSide;
    const glm::uvec3 grid = glm::min(glm::uvec3(points, rows, (rows + k_gridSide - 1) / k_gridSide), k_gridSide);
    return (grid + (k_groupSide - 1)) / k_groupSide;
}

/// The mask spans from `min` to `max`.
void Inject(const std::vector<glm::vec3>& points, const VolumeTexture& mask, const glm::vec3& min, const glm::vec3& max)
{
    const ZR::GLBuffer buffer = ZR::GLBuffer::Create();
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, k_pointBinding, buffer.Get());
    // The points are packed at 12 bytes each, whereas a vec3 array in a std430 block has a stride
    // of 16, so the shader's declaration must allow for that.
    glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(points.size() * sizeof(glm::vec3)), points.data(),
                 GL_DYNAMIC_READ);
    mask.BindLabelImage(k_maskImageUnit);

    const ZR::Program& program = *ZR::ShaderManager::GetInstance()->GetComputeProgram("Inject.cs");
    program.Use();
    program.SetUniform("u_pointCount", uint32_t(points.size()));
    // Applied from right to left: the lower corner is subtracted first, then the result is scaled
    // to mask voxels. With a mask of 100 voxels from -1 to 1, the coordinate 0 lands on 50.
    program.SetUniform("u_iTransform",
                       glm::translate(glm::scale(glm::mat4(1), glm::vec3(mask.GetSize()) / (max - min)), -min));

    const glm::uvec3 groups = CountWorkGroups(uint32_t(points.size()));
    glDispatchCompute(groups.x, groups.y, groups.z);
    // The shader's image writes must be visible to whatever next reads, samples or updates the
    // mask.
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, k_pointBinding, 0);
}
} // namespace

void CountingPointManager::CreateMaskRasterWithPoints(BaseProject* project)
{
    const std::shared_ptr<DenseVoxelRenderer> renderer = project ? project->GetDVR().lock() : nullptr;
    if (!renderer || !project->IsOpen())
        return;

    const auto [min, max] = GetRegionOrVolume(*project);
    std::vector<glm::vec3> inside;
    for (const ColorPoint& point : m_points)
    {
        // Points on the faces are left out. One at `max` would map to an index equal to the mask's
        // size, one past the last voxel.
        if (glm::all(glm::greaterThan(point.position, min)) && glm::all(glm::lessThan(point.position, max)))
            inside.push_back(point.position);
    }

    // A mask without a size in some axis has to get one before it is reset and its texture is
    // used.
    if (glm::any(glm::equal(renderer->GetMaskSize(), glm::ivec3(0))))
        renderer->SetMaskSize(project->GetProjectFile().GetBlockSize());
    renderer->ResetMaskVolume(false);
    // Without points there is nothing to dispatch, but the mask has been reset by then and is
    // still marked and saved below.
    if (!inside.empty())
        Inject(inside, renderer->GetMaskTexture(), min, max);
    renderer->SetMaskDirty(true);
    project->GetROIManager()->SaveRoiMask(false);
}
