/*
 * Turns a text into glyph records with their overall measures, and caches the result.
 * TextPipeline::Layout decodes and parses the text, fetches a record for each character and
 * measures them. LayoutCache keeps the layouts in m_entries, while m_recency lists pointers to
 * their keys, latest use first. The records name places in the atlas, so a reset of the atlas
 * empties the cache.
 */
#include "zrframework/zrtextengine/textpipeline.h"

#include "zrframework/zrtextengine/textmarkup.h"

#include <algorithm>
#include <cmath>

namespace
{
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
        // Taking the maximum keeps a text from measuring narrower than its beginning, as WrapWords
        // requires.
        layout.width = std::max(layout.width, pen);
    }
    return layout;
}
} // namespace

// Shared by Measure and TextEngine::DrawText, so that both space characters alike. A tab goes to a
// multiple of its advance: with 8, a pen at 20 moves to 24 and one at 16 stays. The test for a
// positive advance avoids a division by zero.
float AdvancePen(float pen, const GlyphRecord& glyph)
{
    if (glyph.codePoint == '\t' && glyph.advance > 0.0f)
        return std::trunc(std::ceil(pen / glyph.advance) * glyph.advance);
    return pen + std::trunc(glyph.advance);
}

const TextLayout* LayoutCache::Find(const KeyView& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;

    // Splicing moves the node without invalidating the iterator kept in the entry.
    m_recency.splice(m_recency.begin(), m_recency, found->second.recency);
    return &found->second.layout;
}

const TextLayout& LayoutCache::Insert(const KeyView& key, TextLayout layout)
{
    const size_t bytes = sizeof(Entry) + std::get<1>(key).size() + layout.glyphs.capacity() * sizeof(GlyphRecord);
    const auto [inserted, isNew] = m_entries.try_emplace(Key(key));
    Entry& entry = inserted->second;
    if (isNew)
        entry.recency = m_recency.insert(m_recency.begin(), &inserted->first);
    else
        m_recency.splice(m_recency.begin(), m_recency, entry.recency);

    // Replacing an entry of 500 bytes by one of 300 takes 200 off the total.
    m_bytes += bytes - entry.bytes;
    entry = {std::move(layout), bytes, entry.recency};
    Evict();
    return entry.layout;
}

void LayoutCache::Clear()
{
    m_entries.clear();
    m_recency.clear();
    m_bytes = 0;
}

void LayoutCache::Evict()
{
    // The newest entry stays even if it alone exceeds the byte limit, because Insert returns a
    // reference to it.
    while (m_recency.size() > 1 && (m_recency.size() > k_mostLayouts || m_bytes > k_mostBytes))
    {
        // The list points to the key inside the entry, so the entry is looked up first and erased
        // last.
        const auto oldest = m_entries.find(*m_recency.back());
        m_bytes -= oldest->second.bytes;
        m_recency.pop_back();
        m_entries.erase(oldest);
    }
}

const TextLayout& TextPipeline::Layout(const std::string& text, const glm::u8vec4& color, const FontStyle& style,
                                       const glm::ivec2& dpi, bool isLocalEncoding)
{
    // Colour is part of the key because the records carry it.
    const std::array<int, 8> look = {color.r, color.g, color.b, color.a, style.index, dpi.x, dpi.y, isLocalEncoding};
    const LayoutCache::KeyView key(look, text);
    if (const TextLayout* cached = m_cache.Find(key))
        return *cached;

    const std::vector<StyledCharacter> characters = ParseMarkup(DecodeText(text, isLocalEncoding).value_or(U""), color);
    std::vector<GlyphRecord> glyphs = FetchGlyphs(characters, style, dpi);

    // If the atlas filled up on the way, the first glyphs have lost their place, and so has every cached layout.
    if (m_cacheGeneration != m_atlas.GetGeneration())
    {
        glyphs = FetchGlyphs(characters, style, dpi);
        m_cache.Clear();
    }
    m_cacheGeneration = m_atlas.GetGeneration();

    return m_cache.Insert(key, Measure(std::move(glyphs)));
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
        // A break tag keeps this blank record, and so adds neither height nor extent.
        GlyphRecord& glyph = glyphs.emplace_back();
        if (!character.isBreakTag)
            glyph =
                m_atlas.GetGlyph(m_typefaces.FindFaceForCharacter(shown, character.bold, character.italic), style, dpi);
        // The glyph may be that of a space, but Measure and DrawText look for the real line feed
        // and tab.
        glyph.codePoint = character.codePoint;
        glyph.color = character.color;
    }
    return glyphs;
}
