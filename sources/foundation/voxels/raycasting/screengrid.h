#pragma once

#include "zrframework/zrgl/zrglname.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace ZR
{
class Program;
}

/// A mesh over the whole view that ties each point of the view to a point of the ray-cast target. Distorted, it gives
/// the middle of the view more of the target's pixels than the rim. Frame thread only.
class ScreenGrid
{
public:
    /// Both in clip space.
    struct Vertex
    {
        glm::vec2 position; ///< In the target: `a_pos`.
        glm::vec2 view;     ///< `a_uv`.
    };

    /// A part of the view, in clip space.
    struct Rectangle
    {
        glm::vec2 min{-1};
        glm::vec2 max{1};
    };

    /// Row by row. `distortion` is the magnification at the centre.
    static std::vector<Vertex> BuildVertices(glm::ivec2 size, float distortion);

    /// `size` is in vertices. The grid starts undistorted.
    explicit ScreenGrid(glm::ivec2 size);

    void SetDistortion(float distortion);
    float GetDistortion() const { return m_distortion; }

    void Draw(const ZR::Program& program) const;
    /// Covers at least this part of the view, in a target of this size.
    void Draw(const ZR::Program& program, const Rectangle& part, glm::ivec2 targetSize) const;

private:
    void DrawCells(const ZR::Program& program, glm::ivec2 first, glm::ivec2 end) const;

    glm::ivec2 m_size;
    float m_distortion = 1;
    ZR::GLBuffer m_vertices;
    ZR::GLBuffer m_indices;
    ZR::GLBuffer m_triangle;
};
