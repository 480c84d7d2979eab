#pragma once

#include "zrframework/zrscene/zrrenderproxy.h"

#include <vector>

class Core;

/// Draws the frame's small sphere handles, all in one call. Frame thread only.
class PrimativeMeshRenderer
{
public:
    explicit PrimativeMeshRenderer(Core* core);

    /// `transform` places a sphere of radius 0.025; `color` is sRGB with alpha, 0 to 1.
    void AddSphere(const glm::mat4& transform, const glm::vec4& color);
    /// With `Core`'s camera, blended.
    void Draw();
    void Clear();

private:
    Core* m_core;
    ZR::RenderProxy m_sphere;
    std::vector<glm::mat4> m_transforms;
};
