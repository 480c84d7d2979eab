#pragma once

#include <glm/vec3.hpp>

#include <string_view>

/// How the teleprompter scrolls its script and in which font it shows it.
namespace TeleprompterRules
{
/// The largest offset for a text of this height in pixels, under the layout's viewport scale.
float GetScrollLimit(float contentHeight, float viewportScale);

struct Scroll
{
    float offset = 0;
    bool isAuto = false;
};

/// One frame on: the text stops short of its end, and scrolling then switches itself off.
Scroll Advance(Scroll scroll, float seconds, float speed, float limit);

struct PanelCorners
{
    glm::vec3 lowerLeft, lowerRight, upperLeft;
};

/// The panel at `centre`, upright and turned to the head: 4/3 wide and 1 high, or `height` high when given.
PanelCorners GetPanelCorners(const glm::vec3& centre, const glm::vec3& head, float height = 1);

/// How many font sizes the setting chooses from, 0 the largest.
constexpr int k_fontSizeCount = 6;

/// The font style of a size setting, 0 the largest; sizes outside 0 to 5 are clamped.
std::string_view GetFontStyle(int size);

/// Whether the bytes are well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool IsValidUtf8(std::string_view text);
} // namespace TeleprompterRules
