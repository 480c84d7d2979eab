#pragma once

#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrscene/zrscenerenderer.h"

#include <memory>

namespace ZR
{
class IMaterialFactory;
}
class GUIActor;

namespace ZR
{
class Camera;
class SceneNode;
} // namespace ZR

/// The tablet's model, whose screen shows a widget tree rendered off screen. Frame thread only.
class TabletScreen
{
public:
    /// Throws `std::runtime_error` if the model has no node "Screen".
    TabletScreen(ZR::IMaterialFactory& materials, glm::ivec2 size, glm::ivec2 dpi);
    ~TabletScreen();

    glm::ivec2 GetSize() const { return m_size; }
    GUIViewport GetViewport() const;

    /// With blending on and the depth test off; the bindings and the viewport are restored.
    void Render(GUIActor& document);
    /// The frame of the model, from its lower left corner.
    void Place(const glm::mat4& transform);
    void Draw(const ZR::Camera& camera);

private:
    glm::ivec2 m_size;
    glm::ivec2 m_dpi;
    ZR::FrameBuffer m_target;
    std::unique_ptr<ZR::SceneNode> m_model;
    ZR::SceneRenderer m_renderer;
};
