/*
 * Measures how deeply the JSON of a GLB file nests by counting brackets outside strings, without
 * parsing it.
 */
#include "foundation/meshset/formats/glbjson.h"

#include <cstring>

namespace MeshFiles
{
namespace
{
constexpr uint32_t k_glbMagic = 0x46546C67;      // "glTF"
constexpr uint32_t k_jsonChunkType = 0x4E4F534A; // "JSON"
} // namespace

bool GlbHeader::HasJson() const { return magic == k_glbMagic && jsonType == k_jsonChunkType; }

bool JsonNesting::Feed(std::string_view text)
{
    for (const char c : text)
    {
        if (m_isInString)
        {
            // A quote ends the string unless a backslash escapes it.
            m_isInString = m_isEscaped || c != '"';
            // A backslash that is itself escaped escapes nothing, so the quote after two
            // backslashes does end the string.
            m_isEscaped = !m_isEscaped && c == '\\';
        }
        else if (c == '"')
            m_isInString = true;
        else if ((c == '[' || c == '{') && ++m_depth > k_maxJsonDepth)
            return false;
        else if (c == ']' || c == '}')
            --m_depth;
    }
    return true;
}

bool HasShallowJson(std::string_view glb)
{
    GlbHeader header;
    if (glb.size() < sizeof header)
        return true;
    std::memcpy(&header, glb.data(), sizeof header);
    // substr stops at the end of the bytes if jsonLength claims more.
    return !header.HasJson() || JsonNesting().Feed(glb.substr(sizeof header, header.jsonLength));
}
} // namespace MeshFiles
