/*
 * Hands a visible label's text to the text engine, turning its offset from GUI units into points
 * by way of pixels.
 */
#include "zrframework/zrgui/zrguilabel.h"

namespace
{
constexpr int k_disabledOpacityPercent = 18;
}

void Label::Draw(const glm::mat4&, bool)
{
    if (!IsVisible())
        return;

    glm::ivec4 shown = color;
    // In whole numbers, an alpha of 255 becomes 255 * 18 / 100 = 45.
    if (!IsEnabled())
        shown.a = shown.a * k_disabledOpacityPercent / 100;

    // The engine truncates to a pixel; the middle of the nearest one is safe from rounding errors.
    const glm::vec2 pixel = glm::round(m_viewOffset / m_unitsPerPixel) + 0.5f;
    // An offset of 10.4 pixels becomes 10.5, which at 0.75 points per pixel is 7.875.
    TextEngine::GetInstance().DrawText(text, shown, fontStyle, pixel * m_pointsPerPixel, alignment, convertText);
}

void Label::SetText(const std::string& newText, bool isLocalEncoding)
{
    text = newText;
    convertText = isLocalEncoding;
}

void Label::SetText(const std::string& newText, int style, bool isLocalEncoding)
{
    SetText(newText, isLocalEncoding);
    fontStyle = style;
}

void Label::SetColor(const glm::vec4& newColor) { color = glm::ivec4(glm::round(newColor * 255.0f)); }
