#pragma once

#include "zrframework/zrtextengine/glyphatlas.h"

#include <array>
#include <list>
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

/// Laid-out texts by what they were made from. Once there are too many, or they hold too many bytes, the least recently
/// used go first; the newest always stays.
class LayoutCache
{
public:
    static constexpr size_t k_mostLayouts = 8192;
    static constexpr size_t k_mostBytes = 16 << 20;

    /// The colour, the style, the DPI and the encoding; the text.
    using Key = std::tuple<std::array<int, 8>, std::string>;
    using KeyView = std::tuple<const std::array<int, 8>&, const std::string&>;

    /// Null if it is not held; otherwise it becomes the most recently used.
    const TextLayout* Find(const KeyView& key);
    const TextLayout& Insert(const KeyView& key, TextLayout layout);
    void Clear();

    /// Of the texts and the glyphs held.
    size_t GetBytes() const { return m_bytes; }

private:
    struct Entry
    {
        TextLayout layout;
        size_t bytes = 0;
        std::list<const Key*>::iterator recency;
    };

    void Evict();

    std::map<Key, Entry, std::less<>> m_entries;
    std::list<const Key*> m_recency; ///< The most recently used first.
    size_t m_bytes = 0;
};

/// From a string to its glyphs: decodes it, applies the markup, picks a face for each character, and caches the result.
class TextPipeline
{
public:
    TextPipeline(const Typefaces& typefaces, GlyphAtlas& atlas) : m_typefaces(typefaces), m_atlas(atlas) {}

    /// Valid until the next call.
    const TextLayout& Layout(const std::string& text, const glm::u8vec4& color, const FontStyle& style,
                             const glm::ivec2& dpi, bool isLocalEncoding);

    size_t GetCachedBytes() const { return m_cache.GetBytes(); }

private:
    std::vector<GlyphRecord> FetchGlyphs(const std::vector<StyledCharacter>& characters, const FontStyle& style,
                                         const glm::ivec2& dpi);

    const Typefaces& m_typefaces;
    GlyphAtlas& m_atlas;
    LayoutCache m_cache;
    unsigned m_cacheGeneration = 0;
};

/// Where the pen stands after `glyph`, which is no line break. `pen` is measured from the same origin as the tab stops.
float AdvancePen(float pen, const GlyphRecord& glyph);
