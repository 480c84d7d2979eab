#pragma once

#include "foundation/voxels/raycasting/volumebox.h"

#include <array>

/// What a camera can see, in the coordinates that a matrix takes to clip space.
class Frustum
{
public:
    explicit Frustum(const glm::mat4& toClip);

    /// Never false for a box that is partly inside.
    bool MayIntersect(const VolumeBox& box) const;

private:
    std::array<glm::vec4, 6> m_planes;
    VolumeBox m_bounds; ///< Of the eight corners.
};
