#pragma once

#include "zrframework/zrtextengine/typefaces.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <functional>
#include <map>
#include <tuple>

struct FT_StrokerRec_;

/// One character of a laid-out text. Lengths are in pixels.
struct GlyphRecord
{
    char32_t codePoint = 0;
    float advance = 0.0f;
    float lineHeight = 0.0f;
    float ascender = 0.0f, descender = 0.0f;
    glm::i16vec2 atlasPosition{0};
    glm::i16vec2 bearing{0}; ///< From the pen right to the cell's left edge, and up to its top.
    glm::i16vec2 size{0};
    glm::u8vec4 color{0};
};

/// Rasterises glyphs on demand and packs them in rows into one texture, which is emptied when it is full.
/// Red holds the coverage of the outline, or of the glyph if the style has none; green that of the glyph.
class GlyphAtlas
{
public:
    static constexpr int k_size = 1024;

    /// `beforeReset` is the last chance to use the records handed out so far.
    GlyphAtlas(FT_LibraryRec_* library, std::function<void()> beforeReset);
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;
    ~GlyphAtlas();

    /// A glyph that cannot be loaded has no size and no advance.
    GlyphRecord GetGlyph(const ShapedGlyph& glyph, const FontStyle& style, const glm::ivec2& dpi);

    /// Changes with each reset.
    unsigned GetGeneration() const { return m_generation; }
    ZR::Texture& GetTexture() const { return *m_texture; }

private:
    static constexpr int k_gap = 3;

    struct Cell;
    using Key = std::tuple<const FT_FaceRec_*, unsigned, int, int, int>;

    GlyphRecord Rasterise(const ShapedGlyph& glyph, const FontStyle& style, const glm::ivec2& dpi);
    glm::ivec2 PlaceGlyph(const Cell& cell);
    void Reset();

    std::map<Key, GlyphRecord> m_glyphs;
    ZR::TexturePtr m_texture;
    glm::ivec2 m_pen{k_gap};
    int m_rowBottom = k_gap;
    unsigned m_generation = 0;
    FT_StrokerRec_* m_stroker = nullptr;
    std::function<void()> m_beforeReset;
};
