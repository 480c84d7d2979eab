/*
 * Computes vertices and triangle indices and hands them to `CollisionMesh::Build`. Neighbouring
 * triangles share their vertices, and all are wound counter-clockwise seen from outside.
 */
#pragma once

#include "zrframework/zrcollision/zrcollisionmesh.h"

#include <cmath>
#include <numbers>

/// Closed surfaces about the origin.
namespace TestSurfaces
{
/// About the z axis, of 2 * `segments` * `segments` triangles.
inline ZR::CollisionMesh Torus(float ringRadius, float tubeRadius, uint32_t segments)
{
    std::vector<float> vertices;
    std::vector<uint32_t> triangles;
    // Wraps both ways, so the last steps reuse the first vertices and the surface closes without a
    // seam. With 4 segments, (3, 4) gives 12, the same as (3, 0).
    const auto index = [&](uint32_t i, uint32_t j) { return i % segments * segments + j % segments; };
    const float step = 2 * std::numbers::pi_v<float> / float(segments);
    for (uint32_t i = 0; i < segments; ++i)
    {
        for (uint32_t j = 0; j < segments; ++j)
        {
            // Distance from the z axis, which stays positive as long as the tube is thinner than
            // the ring.
            const float radius = ringRadius + tubeRadius * std::cos(float(j) * step);
            vertices.insert(vertices.end(), {radius * std::cos(float(i) * step), radius * std::sin(float(i) * step),
                                             tubeRadius * std::sin(float(j) * step)});
            triangles.insert(triangles.end(), {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j),
                                               index(i + 1, j + 1), index(i, j + 1)});
        }
    }
    ZR::CollisionMesh mesh;
    mesh.Build(std::move(vertices), std::move(triangles));
    return mesh;
}

inline ZR::CollisionMesh Cube(float halfSide)
{
    std::vector<float> vertices;
    // The bits of the corner's number choose the signs of x, y and z: corner 5 is 4 + 1, so (+, -,
    // +). The indices below rely on this numbering.
    for (int corner = 0; corner < 8; ++corner)
        for (int bit : {1, 2, 4})
            vertices.push_back(corner & bit ? halfSide : -halfSide);

    ZR::CollisionMesh mesh;
    // Two triangles for each face, in the order -z, +z, -y, +y, -x, +x.
    mesh.Build(std::move(vertices), {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                     2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
    return mesh;
}
} // namespace TestSurfaces
