/*
 * Draws text into an off-screen image and later puts that image on a part of the controller model.
 * Create allocates the image and fetches the shader, Render replaces the image's contents, and
 * Draw samples it through the shader. The two are tied only by the frame buffer's texture, so an
 * image can be drawn for many frames after a single Render.
 */
#include "toolchain/tools/common/controllerscreen.h"

#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrtextengine/textengine.h"

namespace
{
constexpr int k_pointsPerInch = 72;
constexpr glm::ivec4 k_textColor(255);
constexpr glm::vec4 k_background(0, 0, 0, 1);
constexpr int k_textureUnit = 0;
} // namespace

ControllerScreen::ControllerScreen() : m_frameBuffer(std::make_unique<ZR::FrameBuffer>()) {}

ControllerScreen::~ControllerScreen() = default;

void ControllerScreen::Create()
{
    constexpr bool k_hasDepth = false, k_linearFilter = true, k_alpha = false, k_sRGB = false;
    m_frameBuffer->Create(k_size.x, k_size.y, k_hasDepth, k_linearFilter, k_alpha, k_sRGB);
    m_program = ZR::ShaderManager::GetInstance()->GetProgram("TabletScreenShader.fs", "TabletScreenShader.vs");
    // With no texts this only clears, so a Draw before the first real Render does not sample
    // undefined texture memory.
    Render({});
}

void ControllerScreen::Render(std::span<const Text> texts, bool isLocalEncoding)
{
    m_frameBuffer->Bind();
    glViewport(0, 0, k_size.x, k_size.y);
    glClearBufferfv(GL_COLOR, 0, &k_background.r);

    // Both states hold until the function returns, so they cover the flush below as well.
    const ZR::ScopedCapability depth(GL_DEPTH_TEST, false);
    const ZR::ScopedCapability blending(GL_BLEND, true);
    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(k_pointsPerInch, k_pointsPerInch);
    engine.SetScreenSize(k_size);
    for (const Text& text : texts)
        engine.DrawText(text.text, k_textColor, engine.GetFontStyleIndex(text.style), text.position, text.alignment,
                        isLocalEncoding);
    // Flushed while the frame buffer is still bound, so that text the engine has queued lands in
    // this image.
    engine.Flush();
    ZR::FrameBuffer::Unbind();
}

void ControllerScreen::Draw(const ZR::Camera& view)
{
    // The program stays null until Create has run.
    if (!m_display || !m_program)
        return;

    m_program->Use();
    m_program->SetUniform("u_texture", k_textureUnit);
    m_frameBuffer->BindTexture(k_textureUnit);
    m_display->m_visible = true;
    m_renderer.AddNode(m_display);
    m_renderer.RenderWithProgram(&view, m_program, true);
    m_display->m_visible = false;
}
