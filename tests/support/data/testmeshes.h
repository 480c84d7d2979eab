/*
 * Builds triangle meshes by sending a flat grid through a function that places each vertex.
 * `Sheet` does the indexing, and the shapes below differ only in the lambda they give it.
 */
#pragma once

#include "foundation/meshset/geometry/meshgeometry.h"

#include <numbers>

namespace TestMeshes
{
/// A grid of (cells + 1) squared vertices, at `place` of each (u, v) from 0 to 1.
template <class Place>
MeshAttributes Sheet(uint32_t cells, Place place)
{
    MeshAttributes mesh;
    for (uint32_t y = 0; y <= cells; ++y)
    {
        for (uint32_t x = 0; x <= cells; ++x)
        {
            const auto i = uint32_t(mesh.positions.size());
            mesh.positions.push_back(place(glm::vec2(x, y) / float(cells)));
            // The vertex above is i + cells + 1. With 2 cells, vertex 0 starts the triangles 0, 1,
            // 4 and 0, 4, 3. The last column and row start no square.
            if (x < cells && y < cells)
                mesh.indices.insert(mesh.indices.end(), {i, i + 1, i + cells + 2, i, i + cells + 2, i + cells + 1});
        }
    }
    return mesh;
}

/// An upright square that faces -y.
inline MeshAttributes Wall(glm::vec3 lowestCorner, float side, uint32_t cells = 1)
{
    return Sheet(cells, [=](glm::vec2 uv) { return lowestCorner + side * glm::vec3(uv.x, 0, uv.y); });
}

// Runs from the lowest point up, wound counter-clockwise seen from outside. The seam and the poles
// hold several vertices at the same place.
inline MeshAttributes Ball(glm::vec3 centre, float radius, uint32_t cells = 32)
{
    return Sheet(cells, [=](glm::vec2 uv) {
        const glm::vec2 angle = uv * glm::vec2(2, 1) * std::numbers::pi_v<float>;
        const float ring = std::sin(angle.y);
        return centre + radius * glm::vec3(ring * std::cos(angle.x), ring * std::sin(angle.x), -std::cos(angle.y));
    });
}
} // namespace TestMeshes
