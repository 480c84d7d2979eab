/*
 * Rasterises glyphs on first use and packs them into one two-channel texture, row by row. GetGlyph
 * answers from the cache or goes through Rasterise, which builds a Cell and has PlaceGlyph upload
 * it. When the texture is full, the owner's callback runs and then everything is dropped, so
 * positions handed out earlier hold only within one generation.
 */
#include "zrframework/zrtextengine/glyphatlas.h"

#include "zrframework/zrgl/zrgl.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>

namespace
{
constexpr int k_unitsPerPixel = 64; ///< FreeType's 26.6 fixed point.

using GlyphBitmap =
    std::unique_ptr<FT_BitmapGlyphRec, decltype([](FT_BitmapGlyph glyph) { FT_Done_Glyph(&glyph->root); })>;

/// The glyph in `slot` or, with a stroker, the glyph grown by its outline. Null on failure.
GlyphBitmap RenderGlyph(FT_GlyphSlot slot, FT_Stroker stroker)
{
    // FT_Get_Glyph copies the glyph out of the slot, so the same slot can be rendered first as
    // fill and then as outline.
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != FT_Err_Ok)
        return nullptr;

    // Both calls replace the glyph and free the old one on success. On failure the old one is
    // still ours, and is released below.
    const bool isShaped = !stroker || FT_Glyph_StrokeBorder(&glyph, stroker, false, true) == FT_Err_Ok;
    if (isShaped && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, true) == FT_Err_Ok)
        return GlyphBitmap(reinterpret_cast<FT_BitmapGlyph>(glyph));
    FT_Done_Glyph(glyph);
    return nullptr;
}

glm::ivec2 GetSize(const FT_BitmapGlyphRec& glyph) { return {glyph.bitmap.width, glyph.bitmap.rows}; }
} // namespace

// The texels of one glyph: channel 1 holds the fill, channel 0 the outline or, without one, the
// fill again.
struct GlyphAtlas::Cell
{
    // Without an outline the cell leaves room for the shadow: a 10 by 12 fill with a shadow of 4
    // takes 12 by 16, and the added texels stay zero.
    Cell(const FT_BitmapGlyphRec& fill, const FT_BitmapGlyphRec* outline, int shadow)
        : size(outline ? GetSize(*outline) : GetSize(fill) + glm::ivec2(shadow / 2, shadow)), texels(size.x * size.y)
    {
        Copy(outline ? *outline : fill, {0, 0}, 0);
        // `top` is measured upwards from the baseline, hence the swapped order for y. A fill at
        // left 1, top 10 in an outline at left -1, top 12 starts at (2, 2).
        Copy(fill, outline ? glm::ivec2(fill.left - outline->left, outline->top - fill.top) : glm::ivec2(0), 1);
    }

    void Copy(const FT_BitmapGlyphRec& glyph, const glm::ivec2& offset, int channel)
    {
        // Clips the glyph to the cell, so an offset that is negative or too large cannot write
        // outside `texels`.
        const glm::ivec2 first = glm::max(offset, 0);
        const glm::ivec2 end = glm::min(offset + GetSize(glyph), size);
        for (int y = first.y; y < end.y; ++y)
        {
            const unsigned char* row = glyph.bitmap.buffer + (y - offset.y) * glyph.bitmap.pitch;
            for (int x = first.x; x < end.x; ++x)
                texels[y * size.x + x][channel] = row[x - offset.x];
        }
    }

    // Has to stay declared before `texels`, whose length is computed from it.
    glm::ivec2 size;
    std::vector<glm::u8vec2> texels;
};

GlyphAtlas::GlyphAtlas(FT_Library library, std::function<void()> beforeReset)
    : m_texture(ZR::Texture::Create()), m_beforeReset(std::move(beforeReset))
{
    m_texture->m_width = m_texture->m_height = k_size;
    m_texture->Bind(0);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RG8, k_size, k_size);
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_NEAREST);
    m_texture->Unbind();
    // New texture storage has undefined contents; this clears it and sets the pen.
    Reset();
    // The stroker belongs to the library, which therefore has to outlive the atlas.
    FT_Stroker_New(library, &m_stroker);
}

GlyphAtlas::~GlyphAtlas() { FT_Stroker_Done(m_stroker); }

void GlyphAtlas::Reset()
{
    m_glyphs.clear();
    m_pen = glm::ivec2(k_gap);
    m_rowBottom = k_gap;
    ++m_generation;
    glClearTexImage(m_texture->GetName(), 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
}

GlyphRecord GlyphAtlas::GetGlyph(const ShapedGlyph& glyph, const FontStyle& style, const glm::ivec2& dpi)
{
    // The style enters by its index alone, so an index must not be reused for a style that looks
    // different.
    const Key key(glyph.face, glyph.glyphIndex, style.index, dpi.x, dpi.y);
    if (const auto cached = m_glyphs.find(key); cached != m_glyphs.end())
        return cached->second;

    // Rasterising may reset the atlas and empty the map, so the record is inserted afterwards.
    // Failures are cached as well and not tried again.
    const GlyphRecord record = Rasterise(glyph, style, dpi);
    m_glyphs.emplace(key, record);
    return record;
}

GlyphRecord GlyphAtlas::Rasterise(const ShapedGlyph& glyph, const FontStyle& style, const glm::ivec2& dpi)
{
    FT_Face face = glyph.face;
    if (!face || FT_Set_Char_Size(face, 0, style.height * k_unitsPerPixel, dpi.x, dpi.y) != FT_Err_Ok ||
        FT_Load_Glyph(face, glyph.glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != FT_Err_Ok)
        return {};

    GlyphRecord record;
    record.advance = float(face->glyph->metrics.horiAdvance) / k_unitsPerPixel;
    record.lineHeight = float(face->size->metrics.height) / k_unitsPerPixel;
    record.ascender = float(face->size->metrics.ascender) / k_unitsPerPixel;
    // The descender is negative, hence the plus below: a line height of 20 and a descender of -4
    // raise an ascender of 14 to 16.
    record.descender = float(face->size->metrics.descender) / k_unitsPerPixel;
    // Some fonts keep the room for accents in the gap between lines. Centring and label sizes have to include it.
    record.ascender = std::max(record.ascender, record.lineHeight + record.descender);

    const GlyphBitmap fill = RenderGlyph(face->glyph, nullptr);
    // A blank glyph such as a space has no image but still advances the pen.
    if (!fill || fill->bitmap.rows == 0)
        return record;

    // The radius is in 26.6 units too: a stroke of 2 becomes 128, two pixels on each side.
    FT_Stroker_Set(m_stroker, style.stroke * k_unitsPerPixel, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    const GlyphBitmap outline = style.stroke > 0 ? RenderGlyph(face->glyph, m_stroker) : nullptr;
    const Cell cell(*fill, outline.get(), std::clamp(style.shadow, 0, 255));
    // A cell that does not fit even an empty atlas keeps its metrics and gets no image. PlaceGlyph
    // relies on this, as it checks for room only before a reset.
    if (std::max(cell.size.x, cell.size.y) + k_gap > k_size)
        return record;

    record.bearing = glm::i16vec2(fill->left, fill->top);
    record.size = glm::i16vec2(cell.size);
    record.atlasPosition = glm::i16vec2(PlaceGlyph(cell));
    return record;
}

glm::ivec2 GlyphAtlas::PlaceGlyph(const Cell& cell)
{
    if (m_pen.x + cell.size.x > k_size)
        m_pen = {k_gap, m_rowBottom + k_gap};
    if (m_pen.y + cell.size.y > k_size)
    {
        // Has to run before Reset, while the texture still holds the glyphs that earlier records
        // point to.
        m_beforeReset();
        Reset();
    }
    const glm::ivec2 position = m_pen;
    m_pen.x += cell.size.x + k_gap;
    m_rowBottom = std::max(m_rowBottom, position.y + cell.size.y);

    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed without padding at two bytes a texel: a cell 3 wide has rows of 6 bytes,
    // where an alignment of 4 would read 8. The setting is global to the context, so it is put
    // back afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(m_texture->GetName(), 0, position.x, position.y, cell.size.x, cell.size.y, GL_RG,
                        GL_UNSIGNED_BYTE, cell.texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return position;
}
