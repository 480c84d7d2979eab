/*
 * Draws a GUI document into an off-screen colour texture and shows it on the tablet's model. The
 * constructor gives that texture to the model's "Screen" node once, so Render only repaints it,
 * and Draw can show it as often as needed.
 */
#include "handheld/tabletscreen.h"

#include "application/models.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrmaterials/zrmaterial.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrtextengine/textengine.h"

#include <stdexcept>

namespace
{
constexpr const char* k_modelFile = "models/Tablet/Tablet.bdae";
} // namespace

TabletScreen::TabletScreen(ZR::IMaterialFactory& materials, glm::ivec2 size, glm::ivec2 dpi)
    : m_size(size), m_dpi(dpi), m_model(LoadModel(materials, k_modelFile))
{
    // Gives the caller its render target back at the end of the scope, also when the check below
    // throws.
    const ZR::ScopedRenderTarget restore;
    m_target.Create(size.x, size.y, false, true, false, true);

    ZR::SceneNode* screen = m_model->FindNode("Screen");
    if (!screen || screen->m_proxies.empty() || !screen->m_proxies.front().GetMaterial())
        throw std::runtime_error(std::string(k_modelFile) + " has no node \"Screen\"");
    screen->m_proxies.front().GetMaterial()->m_textures = {m_target.GetColorTexture()};
}

TabletScreen::~TabletScreen() = default;

GUIViewport TabletScreen::GetViewport() const { return GUIViewport::ForTarget(m_size, m_dpi); }

void TabletScreen::Render(GUIActor& document)
{
    const ZR::ScopedRenderTarget restore;
    const ZR::ScopedCapability culling(GL_CULL_FACE, false);
    m_target.Bind();
    glViewport(0, 0, m_size.x, m_size.y);
    glClear(GL_COLOR_BUFFER_BIT);

    TextEngine& engine = TextEngine::GetInstance();
    const glm::ivec2 dpi = engine.GetDPI();
    engine.SetScreenSize(m_size);
    engine.SetDPI(m_dpi.x, m_dpi.y);
    document.Draw(GetViewport().GetProjection());
    // Has to run while the target is bound and the tablet's DPI is set, or pending text would miss
    // the texture.
    engine.Flush();
    engine.SetDPI(dpi.x, dpi.y);
}

// Takes effect at the next Draw; the texture need not be rendered again for it.
void TabletScreen::Place(const glm::mat4& transform) { m_model->SetLocalMatrix(transform); }

void TabletScreen::Draw(const ZR::Camera& camera) { m_renderer.AddNode(m_model.get()).Render(&camera); }
