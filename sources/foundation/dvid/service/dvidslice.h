#pragma once

#include <glm/vec3.hpp>

/// A rectangle of samples at any angle, in voxel space.
struct DVIDSlice
{
    glm::vec3 centre{0};
    glm::vec3 normal{0};
    /// 0 means no plane.
    int width = 0;
    int height = 0;
    /// From one sample to the next in a row, and from one row to the next.
    glm::vec3 stepU{0};
    glm::vec3 stepV{0};
};
