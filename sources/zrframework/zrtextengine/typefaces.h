#pragma once

#include "zrframework/zrtextengine/textengine.h"

#include <array>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

struct ShapedGlyph
{
    FT_FaceRec_* face = nullptr; ///< Null only if no font could be opened.
    unsigned glyphIndex = 0;
};

/// The font library and the faces opened with it, in their order of preference.
class Typefaces
{
public:
    /// Files are found by ZR::FileSystem. One that cannot be opened leaves its variant to the typeface's others.
    explicit Typefaces(const std::vector<TypefaceDescription>& descriptions);
    Typefaces(const Typefaces&) = delete;
    Typefaces& operator=(const Typefaces&) = delete;
    ~Typefaces();

    /// From the first typeface that has the character; failing that, the first face's sign for a missing one.
    ShapedGlyph FindFaceForCharacter(char32_t codePoint, bool bold, bool italic) const;

    FT_LibraryRec_* GetLibrary() const { return m_library; }

private:
    using Typeface = std::array<FT_FaceRec_*, 4>;

    static FT_FaceRec_* GetFace(const Typeface& typeface, int variant);
    FT_FaceRec_* OpenFace(const std::string& path, int faceIndex) const;

    FT_LibraryRec_* m_library = nullptr;
    std::vector<Typeface> m_typefaces;
};
