/*
 * Opens font files as FreeType faces through the engine's file hooks and picks a face for each
 * character. The constructor turns each description into four style variants and keeps it if at
 * least one opened. FindFaceForCharacter walks the typefaces in that order, with GetFace filling
 * in for missing variants. Each open face carries its stream record in generic.data, which the
 * destructor frees.
 */
#include "zrframework/zrtextengine/typefaces.h"

#include "zrframework/zrfilesystem/zrfilehooks.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace
{
/// A count of 0 asks only for the seek, and expects 0 for success.
unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    // The two modes report failure in opposite ways: a seek past the end returns 1, a read there
    // returns 0 bytes.
    if (offset > stream->size)
        return count == 0;
    void* file = stream->descriptor.pointer;
    if (ZR::FileTellHook(file) != offset)
        ZR::FileSeekHook(file, static_cast<int32_t>(offset), SEEK_SET);
    return count == 0 ? 0 : ZR::FileReadHook(buffer, 1, count, file);
}

void CloseStream(FT_Stream stream) { ZR::FileCloseHook(stream->descriptor.pointer); }

std::unique_ptr<FT_StreamRec> OpenStream(const std::string& path)
{
    void* file = path.empty() ? nullptr : ZR::FileOpenHook(path.c_str(), "rb");
    if (!file)
        return nullptr;

    // make_unique zeroes the record, so the fields not set below start out null.
    auto stream = std::make_unique<FT_StreamRec>();
    ZR::FileSeekHook(file, 0, SEEK_END);
    stream->size = ZR::FileTellHook(file);
    stream->descriptor.pointer = file;
    stream->read = ReadStream;
    stream->close = CloseStream;
    return stream;
}
} // namespace

Typefaces::Typefaces(const std::vector<TypefaceDescription>& descriptions)
{
    if (FT_Init_FreeType(&m_library) != FT_Err_Ok)
        return;

    for (const TypefaceDescription& description : descriptions)
    {
        Typeface typeface;
        std::ranges::transform(description.paths, typeface.begin(),
                               [&](const std::string& path) { return OpenFace(path, description.faceIndex); });
        // Keeping only typefaces with an open face means GetFace never gives null for an entry of
        // m_typefaces.
        if (GetFace(typeface, 0))
            m_typefaces.push_back(typeface);
    }
}

Typefaces::~Typefaces()
{
    for (const Typeface& typeface : m_typefaces)
    {
        for (FT_Face face : typeface)
        {
            // The library closes a face's stream, but leaves the record to us.
            const std::unique_ptr<FT_StreamRec> stream(face ? static_cast<FT_Stream>(face->generic.data) : nullptr);
            // Closing goes through CloseStream, which still reads the record, so the record is
            // freed only at the end of this pass.
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(m_library);
}

FT_Face Typefaces::OpenFace(const std::string& path, int faceIndex) const
{
    std::unique_ptr<FT_StreamRec> stream = OpenStream(path);
    FT_Open_Args arguments{};
    arguments.flags = FT_OPEN_STREAM;
    arguments.stream = stream.get();

    FT_Face face = nullptr;
    // FreeType closes the stream itself when opening fails, so only the record is left to free,
    // and the unique_ptr does that.
    if (!stream || FT_Open_Face(m_library, &arguments, faceIndex, &face) != FT_Err_Ok)
        return nullptr;
    face->generic.data = stream.release();
    return face;
}

FT_Face Typefaces::GetFace(const Typeface& typeface, int variant)
{
    if (typeface[variant])
        return typeface[variant];
    const auto filled = std::ranges::find_if(typeface, [](FT_Face face) { return face != nullptr; });
    return filled != typeface.end() ? *filled : nullptr;
}

ShapedGlyph Typefaces::FindFaceForCharacter(char32_t codePoint, bool bold, bool italic) const
{
    for (const Typeface& typeface : m_typefaces)
    {
        // The description's paths therefore stand in the order regular, bold, italic, bold italic;
        // both flags together give 2 | 1 = 3.
        FT_Face face = GetFace(typeface, (italic ? 2 : 0) | (bold ? 1 : 0));
        // FreeType returns index 0 for a character that the face lacks, which sends the search on
        // to the next typeface.
        if (const FT_UInt index = FT_Get_Char_Index(face, codePoint))
            return {face, index};
    }
    return {m_typefaces.empty() ? nullptr : GetFace(m_typefaces.front(), 0), 0};
}
