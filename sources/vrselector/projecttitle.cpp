/*
 * Picks a font style from the target's area in points, so that the choice does not depend on the
 * DPI, and queues the text at a fading opacity.
 */
#include "vrselector/projecttitle.h"

#include "zrframework/zrtextengine/textengine.h"

#include <boost/algorithm/string/trim.hpp>

#include <cmath>

namespace
{
const char* ChooseStyle(float squarePoints)
{
    // Limits must ascend, since the first one above the area wins: 800 x 600 points are 480,000,
    // hence Medium.
    constexpr std::pair<float, const char*> k_stylesBelow[] = {
        {150'000, "Small"}, {250'000, "Regular"}, {1'000'000, "Medium"}};
    for (const auto& [limit, style] : k_stylesBelow)
    {
        if (squarePoints < limit)
            return style;
    }
    return squarePoints > 1'200'000 ? "Heading2" : "Large";
}
} // namespace

void DrawProjectTitle(const std::string& name, const std::string& citation, glm::ivec2 size, float age)
{
    // Falls from 200 at age 0 to 50 after one second, and reaches 0 at about 1.78.
    const int alpha = int(200 - std::sqrt(double(age)) * 150);
    if (alpha < 1)
        return;

    std::string text = "<b>" + name + "</b>";
    if (const std::string trimmed = boost::trim_copy(citation); !trimmed.empty())
        text += "\n" + trimmed;

    TextEngine& engine = TextEngine::GetInstance();
    const glm::vec2 pointsPerPixel = 72.0f / glm::vec2(engine.GetDPI());
    const glm::vec2 target = glm::vec2(size) * pointsPerPixel;
    const int style = engine.GetFontStyleIndex(ChooseStyle(target.x * target.y));
    // Measured first, so that longer citations start higher and end at the same margin.
    const float height = float(engine.GetTextSize(text, glm::ivec4(255), style).y) * pointsPerPixel.y;
    engine.DrawText(text, {255, 255, 255, alpha}, style, {0.05f * target.x, 0.975f * target.y - height});
}
