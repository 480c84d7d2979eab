/*
 * Turns a matrix into six planes and a box around the corners of what it shows, once, so that each
 * box test is a few comparisons.
 */
#include "foundation/voxels/octree/frustum.h"

#include <algorithm>
#include <limits>

Frustum::Frustum(const glm::mat4& toClip)
{
    const glm::mat4 rows = glm::transpose(toClip);
    for (int axis = 0; axis < 3; ++axis)
    {
        // Clip space keeps -w <= x <= w, so row 3 plus or minus an axis row gives a plane that is
        // positive inside.
        m_planes[2 * axis] = rows[3] + rows[axis];
        m_planes[2 * axis + 1] = rows[3] - rows[axis];
    }

    constexpr VolumeBox k_clipCube{glm::vec3(-1), glm::vec3(1)};
    constexpr float k_infinity = std::numeric_limits<float>::infinity();
    const glm::dmat4 fromClip = glm::inverse(glm::dmat4(toClip));
    m_bounds = {glm::vec3(k_infinity), glm::vec3(-k_infinity)};
    for (int i = 0; i < 8; ++i)
    {
        // A far plane at infinity has its corners there too.
        const glm::dvec4 corner = fromClip * glm::dvec4(k_clipCube.Corner(i), 1);
        const glm::vec3 point = glm::dvec3(corner) / std::max(corner.w, 1e-30);
        m_bounds = {glm::min(m_bounds.min, point), glm::max(m_bounds.max, point)};
    }
}

bool Frustum::MayIntersect(const VolumeBox& box) const
{
    // The bounds also reject a box beyond a corner of the view that straddles planes without being
    // behind one.
    return glm::all(glm::lessThanEqual(box.min, m_bounds.max)) && glm::all(glm::lessThanEqual(m_bounds.min, box.max)) &&
           std::ranges::none_of(m_planes, [&](const glm::vec4& plane) { return box.IsBehind(plane); });
}
