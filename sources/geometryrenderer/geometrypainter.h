#pragma once

#include "geometryrenderer/geometryrenderer.h"

namespace ZR
{
class Program;
}

/// Draws a geometry renderer's lists from client memory, one pass and one program for each kind of primitive.
class GeometryRenderer::Painter
{
public:
    struct Scene
    {
        const Lists& lists;
        glm::mat4 projection, view, model;
        std::span<const glm::vec4> cutPlanes;
        float swcAlpha;
    };

    Painter();

    void Draw(const Scene& scene) const;

private:
    const ZR::Program &m_point, &m_line, &m_cylinder, &m_billboard, &m_plane, &m_sphere, &m_swcCylinder, &m_alphaPlane,
        &m_box;
};
