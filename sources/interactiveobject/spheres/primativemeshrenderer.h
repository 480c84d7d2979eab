#pragma once

#include "zrframework/zrscene/zrrenderproxy.h"

#include <vector>

namespace ZR
{
class Camera;
class IMaterialFactory;
} // namespace ZR

/// Draws the frame's small sphere handles, all in one call. Frame thread only.
class PrimativeMeshRenderer
{
public:
    /// Of the sphere that an identity transform places.
    static constexpr float k_modelRadius = 0.025f;

    /// Both must outlive it.
    PrimativeMeshRenderer(ZR::IMaterialFactory& materials, const ZR::Camera& camera);

    /// `transform` places a sphere of radius `k_modelRadius`; `color` is sRGB with alpha, 0 to 1.
    void AddSphere(const glm::mat4& transform, const glm::vec4& color);
    /// With the camera it was given, blended.
    void Draw();
    void Clear();

private:
    const ZR::Camera* m_camera;
    ZR::RenderProxy m_sphere;
    std::vector<glm::mat4> m_transforms;
};
