/*
 * Keeps the region of interest as a pair of matrices and the cut planes as vectors, which reach a
 * program only when `SetClippingUniforms` is called for it.
 */
#include "foundation/voxels/raycasting/volumeclipping.h"

#include "zrframework/zrshader/zrshader.h"

#include <glm/gtc/matrix_transform.hpp>

void VolumeClipping::SetROIBox(const glm::vec3& min, const glm::vec3& max, bool identity)
{
    // A box that is still being dragged open has no volume, yet needs an inverse.
    constexpr float k_thinnest = 1e-9f;
    const glm::vec3 extent = max - min;
    const glm::vec3 size = glm::mix(extent, glm::vec3(k_thinnest), glm::equal(extent, glm::vec3(0)));

    m_roiTransform = identity ? glm::mat4(1) : glm::scale(glm::translate(glm::mat4(1), min), size);
    // Subtracts first and then scales, the reverse of the line above: between 0.25 and 0.75, the
    // point 0.3 becomes 0.05 / 0.5 = 0.1.
    m_roiInverseTransform = identity ? glm::mat4(1) : glm::translate(glm::scale(glm::mat4(1), 1.0f / size), -min);
}

void VolumeClipping::SetCutPlane(int index, const glm::vec4& plane)
{
    if (index < 0 || index >= k_maxCutPlanes)
        return;
    m_cutPlanes[index] = plane;
    if (index >= m_cutPlaneCount)
        m_cutPlaneCount = index + 1;
    else if (plane == glm::vec4(0))
        --m_cutPlaneCount;
}

void VolumeClipping::SetCutPlanes(std::span<const glm::vec4> planes, const glm::vec3& origin)
{
    ClearCutPlanes();
    // Only w changes. The plane (1, 0, 0, -2) keeps x >= 2; with the origin at x = 5 its w becomes
    // 3, which keeps x >= -3. Planes past the tenth are ignored.
    for (const glm::vec4& plane : planes)
        SetCutPlane(m_cutPlaneCount, {glm::vec3(plane), glm::dot(plane, glm::vec4(origin, 1))});
}

void VolumeClipping::SetClippingUniforms(const ZR::Program& program) const
{
    program.SetUniform("u_roiTransform", m_roiTransform);
    program.SetUniform("u_roiITransform", m_roiInverseTransform);
    program.SetUniform("u_planeSize", m_cutPlaneCount);
    program.SetUniform("u_planeList[0]", std::span<const glm::vec4>(m_cutPlanes));
}
