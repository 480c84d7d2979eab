#include "zrframework/zrtextengine/textpipeline.h"

#include "zrframework/zrtextengine/textmarkup.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Counters and word wrapping make new texts without end.
constexpr size_t k_mostCachedLayouts = 8192;

TextLayout Measure(std::vector<GlyphRecord> glyphs)
{
    TextLayout layout{std::move(glyphs)};
    float pen = 0.0f, lineHeight = 0.0f;
    for (const GlyphRecord& glyph : layout.glyphs)
    {
        lineHeight = std::max(lineHeight, glyph.lineHeight);
        layout.largestExtent = std::max(layout.largestExtent, glyph.ascender - glyph.descender);
        if (glyph.codePoint == '\n')
        {
            layout.finishedLinesHeight += lineHeight;
            pen = lineHeight = 0.0f;
            continue;
        }
        pen = AdvancePen(pen, glyph);
        layout.width = std::max(layout.width, pen);
    }
    return layout;
}
} // namespace

float AdvancePen(float pen, const GlyphRecord& glyph)
{
    if (glyph.codePoint == '\t' && glyph.advance > 0.0f)
        return std::trunc(std::ceil(pen / glyph.advance) * glyph.advance);
    return pen + std::trunc(glyph.advance);
}

const TextLayout& TextPipeline::Layout(const std::string& text, const glm::u8vec4& color, const FontStyle& style,
                                       const glm::ivec2& dpi, bool isLocalEncoding)
{
    const std::array<int, 8> look = {color.r, color.g, color.b, color.a, style.index, dpi.x, dpi.y, isLocalEncoding};
    if (const auto cached = m_cache.find(std::tie(look, text)); cached != m_cache.end())
        return cached->second;

    const std::vector<StyledCharacter> characters = ParseMarkup(DecodeText(text, isLocalEncoding).value_or(U""), color);
    std::vector<GlyphRecord> glyphs = FetchGlyphs(characters, style, dpi);

    // If the atlas filled up on the way, the first glyphs have lost their place, and so has every cached layout.
    const bool atlasWasReset = m_cacheGeneration != m_atlas.GetGeneration();
    if (atlasWasReset)
        glyphs = FetchGlyphs(characters, style, dpi);
    if (atlasWasReset || m_cache.size() >= k_mostCachedLayouts)
        m_cache.clear();
    m_cacheGeneration = m_atlas.GetGeneration();

    return m_cache[Key(look, text)] = Measure(std::move(glyphs));
}

std::vector<GlyphRecord> TextPipeline::FetchGlyphs(const std::vector<StyledCharacter>& characters,
                                                   const FontStyle& style, const glm::ivec2& dpi)
{
    std::vector<GlyphRecord> glyphs;
    glyphs.reserve(characters.size());
    for (const StyledCharacter& character : characters)
    {
        // Fonts have no glyphs for control characters, and would show their sign for a missing one.
        const char32_t shown = character.codePoint < ' ' ? ' ' : character.codePoint;
        GlyphRecord& glyph = glyphs.emplace_back();
        if (!character.isBreakTag)
            glyph =
                m_atlas.GetGlyph(m_typefaces.FindFaceForCharacter(shown, character.bold, character.italic), style, dpi);
        glyph.codePoint = character.codePoint;
        glyph.color = character.color;
    }
    return glyphs;
}
