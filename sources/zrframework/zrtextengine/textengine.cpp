/*
 * Lays out text, queues its glyphs as quads and draws them from a glyph atlas. Drawing, measuring
 * and wrapping all go through Layout, which asks the pipeline for a cached or new TextLayout;
 * DrawText then walks it with a pen and fills the batch that Flush draws. Init replaces the parts
 * and drops all styles, so AddFontStyle, SetProgram and SetScreenSize belong after it. Only the
 * DPI outlasts Init and Free.
 */
#include "zrframework/zrtextengine/textengine.h"

#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrtextengine/textmarkup.h"
#include "zrframework/zrtextengine/textpipeline.h"
#include "zrframework/zrtextengine/textquadbatch.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr int k_pointsPerInch = 72;
constexpr int k_sideMargins = 4;

/// In whole pixels, so that glyphs stay aligned with the texels they were rasterised for.
glm::vec2 GetAlignmentShift(const TextLayout& layout, int flags)
{
    // Right wins over horizontal centre, and top over vertical centre; the left and bottom flags
    // shift nothing. With y growing downwards, a single line with an extent of 20 moves down by 10
    // for top and by 5 for vertical centre.
    glm::vec2 shift(0.0f);
    if (flags & TEXT_ALIGN_RIGHT)
        shift.x = -layout.width;
    else if (flags & TEXT_ALIGN_HCENTER)
        shift.x = -layout.width / 2;

    if (flags & TEXT_ALIGN_TOP)
        shift.y = (layout.largestExtent - layout.finishedLinesHeight) / 2;
    else if (flags & TEXT_ALIGN_VCENTER)
        shift.y = (layout.largestExtent / 2 - layout.finishedLinesHeight) / 2;
    return glm::ceil(shift);
}
} // namespace

struct TextEngine::Parts
{
    // The atlas flushes the queue before it empties its texture, because queued quads still refer
    // to places in it.
    Parts(TextEngine& engine, const std::vector<TypefaceDescription>& descriptions)
        : typefaces(descriptions),
          atlas(typefaces.GetLibrary(), [&engine] { engine.Flush(); }),
          pipeline(typefaces, atlas)
    {
    }

    // The order matters: the atlas needs the library of the typefaces, and the pipeline is given
    // both. Members are built in this order and destroyed in reverse.
    Typefaces typefaces;
    GlyphAtlas atlas;
    TextPipeline pipeline;
    TextQuadBatch batch;
    std::optional<ZR::Program> program;
};

TextEngine::TextEngine() = default;

TextEngine::~TextEngine()
{
    // At exit the context and the file system that these need may be gone.
    static_cast<void>(m_parts.release());
}

TextEngine& TextEngine::GetInstance()
{
    static TextEngine s_engine;
    return s_engine;
}

void TextEngine::Init(const std::vector<TypefaceDescription>& typefaces)
{
    // Texts that are queued but not flushed are lost with the old parts.
    Free();
    m_parts = std::make_unique<Parts>(*this, typefaces);
}

void TextEngine::Free()
{
    m_parts.reset();
    m_styles.clear();
}

unsigned TextEngine::AddFontStyle(const std::string& name, int height, int stroke, int shadow)
{
    // The index is the position in m_styles and part of the key of cached layouts, so a style must
    // not change while the parts live.
    m_styles.push_back({name, static_cast<int>(m_styles.size()), height, stroke, shadow});
    return m_styles.back().index;
}

int TextEngine::GetFontStyleIndex(const std::string& name) const
{
    const auto style = std::ranges::find(m_styles, name, &FontStyle::name);
    return style != m_styles.end() ? style->index : 0;
}

void TextEngine::SetProgram(const ZR::Program& program)
{
    if (m_parts)
        m_parts->program = program;
}

void TextEngine::SetDPI(int horizontal, int vertical) { m_dpi = {horizontal, vertical}; }

glm::ivec2 TextEngine::GetEffectiveDPI() const
{
    return {m_dpi.x > 0 ? m_dpi.x : k_pointsPerInch, m_dpi.y > 0 ? m_dpi.y : k_pointsPerInch};
}

void TextEngine::SetScreenSize(const glm::ivec2& size)
{
    if (m_parts)
        m_parts->batch.SetTargetSize(size);
}

const TextLayout& TextEngine::Layout(const std::string& text, const glm::ivec4& color, int style, bool isLocalEncoding)
{
    // Static, so that the reference stays valid. One from the pipeline is good only until the next
    // call, which may evict or clear that layout.
    static const TextLayout s_nothing;
    if (!m_parts || m_styles.empty())
        return s_nothing;

    const FontStyle& fontStyle = m_styles[style >= 0 && style < std::ssize(m_styles) ? style : 0];
    return m_parts->pipeline.Layout(text, glm::u8vec4(color), fontStyle, GetEffectiveDPI(), isLocalEncoding);
}

void TextEngine::DrawText(const std::string& text, const glm::ivec4& color, int style, const glm::vec2& position,
                          int flags, bool isLocalEncoding)
{
    const TextLayout& layout = Layout(text, color, style, isLocalEncoding);
    // Whole pixels again: at 96 DPI a position of 10 gives 13.33, and so 13.
    const glm::vec2 start = glm::trunc(position * glm::vec2(GetEffectiveDPI()) / float(k_pointsPerInch));
    const glm::vec2 shift = GetAlignmentShift(layout, flags);

    glm::vec2 pen = start;
    float lineHeight = 0.0f;
    for (const GlyphRecord& glyph : layout.glyphs)
    {
        lineHeight = std::max(lineHeight, glyph.lineHeight);
        // A break tag has no line height, so the pen moves down by the tallest character before
        // it; a line feed also counts the height of a space.
        if (glyph.codePoint == '\n')
        {
            pen = {start.x, pen.y + std::trunc(lineHeight)};
            lineHeight = 0.0f;
            continue;
        }
        // m_parts is set here, since without it the layout is empty and the loop does not run.
        if (m_parts->batch.IsFull())
            Flush();
        if (glyph.size.x > 0)
            m_parts->batch.AddGlyph(glyph, pen + shift);
        pen.x = AdvancePen(pen.x, glyph);
    }
}

void TextEngine::Flush()
{
    if (!m_parts || m_parts->batch.IsEmpty())
        return;
    // Looked up at the first Flush that has something to draw, then kept until the parts are
    // freed.
    if (!m_parts->program)
        SetProgram(*ZR::ShaderManager::GetInstance()->GetProgram("textShader.fs", "textShader.vs"));
    m_parts->batch.Draw(*m_parts->program, m_parts->atlas.GetTexture());
}

glm::ivec2 TextEngine::GetTextSize(const std::string& text, const glm::ivec4& color, int style, float* largestExtent)
{
    const TextLayout& layout = Layout(text, color, style, true);
    if (largestExtent)
        *largestExtent = layout.largestExtent;
    // The largest extent stands in for the last line, which finishedLinesHeight leaves out: 24 and
    // 20 give 44. Setting the lowest bit makes the width odd: 100 plus 4 becomes 105.
    return {(int(layout.width) + k_sideMargins) | 1, int(layout.finishedLinesHeight + layout.largestExtent)};
}

std::string TextEngine::GetWordWrappedString(const std::string& text, int maxWidth, int style)
{
    // The margin and the odd width count towards the limit: with a maxWidth of 100, a line of 95
    // pixels measures 99 and fits, while one of 96 measures 101 and does not.
    const std::optional<std::string> wrapped =
        WrapWords(text, maxWidth, [&](const std::string& line) { return GetTextSize(line, glm::ivec4(0), style).x; });
    if (!wrapped)
        QZERROR("TextEngine::GetWordWrappedString failed: maxWidth must accomodate at least 2 characters.");
    return wrapped.value_or("");
}
