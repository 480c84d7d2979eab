/*
 * Converts between a colour and the hue, saturation and value that the widgets show. Hue and shade
 * are the only state: every change stores them and then refreshes field, preview and cursor
 * through Show, and the colour is computed from them on request.
 */
#include "menustates/transferfunction/colorpicker.h"

#include "menustates/widgetlookup.h"
#include "zrframework/zrgui/zrguisliders.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float k_degreesPerSector = 60;

glm::vec3 GetPureColor(float hue)
{
    // Each component follows the same ramp, shifted round the circle. Hue 60 gives sectors (1, 5,
    // 3) and so (1, 1, 0), yellow.
    const glm::vec3 sectors = glm::mod(hue / k_degreesPerSector + glm::vec3(0, 4, 2), 6.0f);
    return glm::clamp(glm::abs(sectors - 3.0f) - 1.0f, 0.0f, 1.0f);
}

/// `chroma` is the highest component less the lowest, and not zero.
float GetHue(const glm::vec3& color, float highest, float chroma)
{
    const int first = color.r == highest ? 0 : color.g == highest ? 1 : 2;
    // The highest component picks the base sector, and the difference of the other two shifts it
    // by up to one. For (1, 0, 0.5) that is -0.5, which the next line wraps to 5.5, or 330
    // degrees.
    const float sector = float(2 * first) + (color[(first + 1) % 3] - color[(first + 2) % 3]) / chroma;
    return std::fmod(sector + 6, 6.0f) * k_degreesPerSector;
}
} // namespace

glm::vec2 GetPlaceIn(const GUIActor& actor, const glm::vec2& point)
{
    return glm::clamp((point - actor.GetCentre()) / (2.0f * actor.GetHalfSize()) + 0.5f, 0.0f, 1.0f);
}

glm::vec3 ColorPicker::GetColor() const { return glm::mix(glm::vec3(1), GetPureColor(m_hue), m_shade.x) * m_shade.y; }

void ColorPicker::SetColor(const glm::vec3& color)
{
    const auto [lowest, highest] = std::minmax({color.r, color.g, color.b});
    const float chroma = highest - lowest;
    // Greys have no hue, and black would divide by zero below; both get hue and saturation 0.
    m_hue = chroma > 0 ? GetHue(color, highest, chroma) : 0;
    m_shade = {chroma > 0 ? chroma / highest : 0, highest};
    RequireWidget<Slider>(m_page, "HueSlider").SetValue(m_hue);
    Show();
}

void ColorPicker::SetHue(float degrees)
{
    m_hue = degrees;
    Show();
}

void ColorPicker::PointAt(const glm::vec2& point)
{
    m_shade = GetPlaceIn(RequireWidget(m_page, "ColorPicker"), point);
    Show();
}

void ColorPicker::Show()
{
    RequireWidget(m_page, "ColorPicker").SetColor(glm::vec4(GetPureColor(m_hue), 1));
    RequireWidget(m_page, "ColorPreview").SetColor(glm::vec4(GetColor(), 1));

    GUIActor& cursor = RequireWidget(m_page, "ColorPickerCursor");
    cursor.SetParameter(GUIAnchorKind::CentreLeft, GUIAnchorUnit::Relative, 100 * m_shade.x);
    // The anchor counts from the top while value grows upwards, hence the inversion.
    cursor.SetParameter(GUIAnchorKind::CentreTop, GUIAnchorUnit::Relative, 100 * (1 - m_shade.y));
}
