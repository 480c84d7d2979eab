/*
 * Renders the citation into a texture once, on construction, and places it beside the volume at
 * each draw. The pixel size measured then also sets the size of the plate, so text and geometry
 * stay in proportion. Draw converts room lengths to local ones each time, because the placement
 * can change between calls.
 */
#include "projects/voxelproject/citationpanel.h"

#include "geometryrenderer/geometryrenderer.h"
#include "projects/transformation/itransformation.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <boost/algorithm/string/replace.hpp>

namespace
{
constexpr glm::ivec4 k_white{255};
constexpr int k_paddingPixels = 50;
constexpr int k_borderPixels = 5;
constexpr float k_roomUnitsPerPixel = 0.0003f;

std::string ToMarkup(std::string citation)
{
    // Carriage returns go first, so a Windows line end becomes one break: "a\r\nb" turns into
    // "a<n>b".
    std::erase(citation, '\r');
    boost::replace_all(citation, "\n", "<n>");
    return "<b>Citation</b><n>" + citation;
}
} // namespace

CitationPanel::CitationPanel(const std::string& citation, LabelTextureFactory& labels)
{
    const std::string text = ToMarkup(citation);
    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(72, 72);
    const int style = engine.GetFontStyleIndex("Large");

    // The padding is added once to width and height: text of 400 by 100 pixels gets a plate of 450
    // by 150, or 0.135 by 0.045 room units.
    m_size = engine.GetTextSize(text, k_white, style) + k_paddingPixels;
    m_label = labels.GetTexture(text, k_white, glm::vec4(0.01f), style, m_size, true);
    m_background = ZR::TextureManager::GetInstance()->GetTexture("citationBackground.pvr");
}

void CitationPanel::Draw(GeometryRenderer& renderer, const ITransformation& placement) const
{
    const float roomUnit = placement.WorldToLocalLength(1);
    const float pixel = k_roomUnitsPerPixel * roomUnit;
    const glm::vec3 corner = placement.GetBounds().first;
    const glm::vec2 halfSize = glm::vec2(m_size) * pixel / 2.0f;

    const auto drawFace = [&](const std::shared_ptr<ZR::Texture>& texture, float distance, glm::vec2 half) {
        // The plate lies in the x-z plane, slightly outside the lowest y of the bounds, and
        // extends from the corner towards positive x and z.
        const glm::vec3 centre = corner + glm::vec3(halfSize.x, -distance * roomUnit, halfSize.y);
        renderer.AddVertex(centre + glm::vec3(-half.x, 0, -half.y), 0, k_white);
        renderer.AddVertex(centre + glm::vec3(half.x, 0, -half.y), 0, k_white);
        renderer.AddVertex(centre + glm::vec3(-half.x, 0, half.y), 0, k_white);
        renderer.SetTexture(texture, m_size, m_size / 2);
        renderer.CommitTriangles();
    };

    drawFace(m_background, 0.009f, halfSize + k_borderPixels * pixel);
    drawFace(m_label, 0.01f, halfSize);
    // The background lies between two copies of the label. The negative half width mirrors this
    // one, so that it reads correctly from the other side.
    drawFace(m_label, 0.008f, {-halfSize.x, halfSize.y});
}
