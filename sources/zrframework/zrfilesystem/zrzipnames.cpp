/*
 * Converts entry names to and from their stored form, choosing the encoding by a trial round trip.
 */
#include "zrframework/zrfilesystem/zrzipnames.h"

#include "zrframework/zrstrings.h"

namespace ZR
{
namespace
{
constexpr uint16_t k_utf8Flag = 1 << 11;
} // namespace

StoredZipName StoredZipName::Encode(const std::string& name)
{
    const std::wstring characters = ToWideString(name);
    if (characters.empty())
        return {Latin1ToCp437(name)};

    // Characters above 255 are cut to one byte here. U+20AC becomes 0xAC, which cannot decode to
    // the original, so the comparison below selects UTF-8.
    StoredZipName narrowed{Latin1ToCp437(std::string(characters.begin(), characters.end()))};
    return narrowed.Decode() == name ? narrowed : StoredZipName{name, k_utf8Flag};
}

std::string StoredZipName::Decode() const
{
    // Going through `c_str` ends the name at its first zero byte.
    if (flags & k_utf8Flag)
        return bytes.c_str();

    std::wstring characters;
    for (const unsigned char latin1 : Cp437ToLatin1(bytes))
        characters += latin1;
    return ToNarrowString(characters);
}
} // namespace ZR
