/*
 * Turns a caption into a texture once and adds it to the frame as a billboard each time it is
 * shown. The setters merely drop the texture when the text or the style changes, and Show makes a
 * new one on demand, so an unchanged caption is not rendered again.
 */
#include "handheld/floatinglabel.h"

#include "geometryrenderer/geometryrenderer.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <string_view>

namespace
{
// A texture 200 pixels wide spans 0.1 m in the room.
constexpr float k_metresPerPixel = 0.0005f;
constexpr glm::ivec4 k_white(255);
} // namespace

void FloatingLabel::SetText(const std::string& text)
{
    if (text != m_text)
        m_texture.reset();
    m_text = text;
}

void FloatingLabel::SetFontStyle(const char* fontStyle)
{
    if (std::string_view(fontStyle) != m_fontStyle)
        m_texture.reset();
    // Only the pointer is kept, so the string has to outlive the label.
    m_fontStyle = fontStyle;
}

void FloatingLabel::Show(const SceneServices& scene, const glm::vec3& position)
{
    if (m_text.empty())
        return;

    if (!m_texture)
    {
        // Labels are measured and rendered at 72 DPI, whatever the monitor has.
        TextEngine& engine = TextEngine::GetInstance();
        const glm::ivec2 dpi = engine.GetDPI();
        engine.SetDPI(0, 0);
        const int style = engine.GetFontStyleIndex(m_fontStyle);
        const glm::ivec2 size = engine.GetTextSize(m_text, k_white, style);
        m_texture = scene.labels->GetTexture(m_text, k_white, glm::vec4(0), style, size, false);
        // The engine is shared, so other text needs its former DPI back.
        engine.SetDPI(dpi.x, dpi.y);
    }

    const glm::ivec2 size(m_texture->m_width, m_texture->m_height);
    GeometryRenderer& geometry = *scene.geometry;
    geometry.SetTexture(m_texture, size, size / 2);
    geometry.AddVertex(position, k_metresPerPixel, k_white);
    geometry.CommitBillboards();
}
