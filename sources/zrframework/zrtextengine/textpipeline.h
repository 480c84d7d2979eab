#pragma once

#include "zrframework/zrtextengine/glyphatlas.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

struct StyledCharacter;

/// A text's glyphs in reading order, and its measures in pixels.
struct TextLayout
{
    std::vector<GlyphRecord> glyphs;
    float width = 0.0f;               ///< Of the widest line.
    float finishedLinesHeight = 0.0f; ///< Of all lines but the last.
    float largestExtent = 0.0f;       ///< From descender to ascender.
};

/// From a string to its glyphs: decodes it, applies the markup, picks a face for each character, and caches the result.
class TextPipeline
{
public:
    TextPipeline(const Typefaces& typefaces, GlyphAtlas& atlas) : m_typefaces(typefaces), m_atlas(atlas) {}

    /// Valid until the next call.
    const TextLayout& Layout(const std::string& text, const glm::u8vec4& color, const FontStyle& style,
                             const glm::ivec2& dpi, bool isLocalEncoding);

private:
    using Key = std::tuple<std::array<int, 8>, std::string>;

    std::vector<GlyphRecord> FetchGlyphs(const std::vector<StyledCharacter>& characters, const FontStyle& style,
                                         const glm::ivec2& dpi);

    const Typefaces& m_typefaces;
    GlyphAtlas& m_atlas;
    std::map<Key, TextLayout, std::less<>> m_cache;
    unsigned m_cacheGeneration = 0;
};

/// Where the pen stands after `glyph`, which is no line break. `pen` is measured from the same origin as the tab stops.
float AdvancePen(float pen, const GlyphRecord& glyph);
