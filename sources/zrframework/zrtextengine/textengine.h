#pragma once

#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ZR
{
class Program;
}

struct TextLayout;

struct TypefaceDescription
{
    std::array<std::string, 4> paths; ///< Regular, bold, italic, bold italic; any may be empty.
    int faceIndex = 0;
};

struct FontStyle
{
    std::string name;
    int index = 0;
    int height = 0; ///< Points.
    int stroke = 0; ///< Radius of the outline, in pixels.
    int shadow = 0; ///< Margin for the drop shadow, in pixels.
};

/// Where a text lies relative to its position. With no flag, its first baseline starts there.
enum TextAlignment
{
    TEXT_ALIGN_TOP = 1,
    TEXT_ALIGN_BOTTOM = 2,
    TEXT_ALIGN_VCENTER = 4,
    TEXT_ALIGN_LEFT = 8,
    TEXT_ALIGN_RIGHT = 16,
    TEXT_ALIGN_HCENTER = 32,
};

/// Draws, measures and wraps text. Frame thread only.
///
/// Set the DPI and the target's size, queue texts with DrawText, then Flush. Texts are UTF-8 with the markup <b>..</b>,
/// <i>..</i>, <c#RRGGBBAA>..</c> and <n>. A text that is not valid UTF-8 counts as Latin-1 if it is said to be in the
/// local encoding, and as empty otherwise. Before Init every text is empty. An unknown style index means style 0.
class TextEngine
{
public:
    static TextEngine& GetInstance();

    void Init(const std::vector<TypefaceDescription>& typefaces);
    /// Must be called while the OpenGL context is still current.
    void Free();

    unsigned AddFontStyle(const std::string& name, int height, int stroke, int shadow);
    /// 0 if there is no such style.
    int GetFontStyleIndex(const std::string& name) const;

    /// The program of "textShader.vs" and "textShader.fs", which is also the default.
    void SetProgram(const ZR::Program& program);
    /// 0 means 72, at which a point is a pixel.
    void SetDPI(int horizontal, int vertical);
    glm::ivec2 GetDPI() const { return m_dpi; }
    void SetScreenSize(const glm::ivec2& size);

    /// `color` is sRGB, 0 to 255; `position` is in points from the top left corner; `flags` are TextAlignment bits.
    void DrawText(const std::string& text, const glm::ivec4& color, int style, const glm::vec2& position, int flags = 0,
                  bool isLocalEncoding = true);
    /// Draws the queued texts with the blending in force.
    void Flush();

    /// In pixels, with a small margin at the sides. `largestExtent` receives the height of the tallest glyph's line.
    glm::ivec2 GetTextSize(const std::string& text, const glm::ivec4& color, int style, float* largestExtent = nullptr);
    /// The text with "<n>" between lines of at most `maxWidth` pixels. Words that are wider are hyphenated; if not even
    /// one character and the hyphen fit, logs an error and returns an empty text.
    std::string GetWordWrappedString(const std::string& text, int maxWidth, int style);

private:
    struct Parts;

    TextEngine();
    ~TextEngine();

    glm::ivec2 GetEffectiveDPI() const;
    const TextLayout& Layout(const std::string& text, const glm::ivec4& color, int style, bool isLocalEncoding);

    std::unique_ptr<Parts> m_parts;
    std::vector<FontStyle> m_styles;
    glm::ivec2 m_dpi{0};
};
