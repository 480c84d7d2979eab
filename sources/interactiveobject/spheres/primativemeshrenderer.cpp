/*
 * Collects a transform and a colour per sphere and draws them all as instances of one mesh taken
 * from a model file. Drawing leaves the collection as it is, so spheres pile up until it is
 * cleared.
 */
#include "interactiveobject/spheres/primativemeshrenderer.h"

#include "application/models.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrscene/zrscenenode.h"

PrimativeMeshRenderer::PrimativeMeshRenderer(ZR::IMaterialFactory& materials, const ZR::Camera& camera)
    : m_camera(&camera)
{
    const std::unique_ptr model = LoadModel(materials, "models/FlipMenu/Sphere.bdae", true);
    // The proxy is copied because the model goes away with this constructor. Without the node
    // there is no mesh, and drawing does nothing.
    if (const ZR::SceneNode* sphere = model->FindNode("Sphere"))
        m_sphere = sphere->m_proxies.at(0);
    Clear();
}

void PrimativeMeshRenderer::AddSphere(const glm::mat4& transform, const glm::vec4& color)
{
    // Both lists grow and are cleared together, which keeps one colour per transform.
    m_transforms.push_back(transform);
    m_sphere.AddColor(color);
}

void PrimativeMeshRenderer::Draw()
{
    if (m_transforms.empty() || !m_sphere.GetMesh())
        return;

    const ZR::ScopedCapability blending(GL_BLEND, true);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const ZR::Camera& camera = *m_camera;
    SetInstances(m_sphere, m_transforms);
    m_sphere.Render(camera.GetProjectionMatrix() * camera.GetViewMatrix(), camera.GetPosition());
}

void PrimativeMeshRenderer::Clear()
{
    m_transforms.clear();
    m_sphere.ClearColors();
}
