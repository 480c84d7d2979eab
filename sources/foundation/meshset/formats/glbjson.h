#pragma once

#include <cstdint>
#include <string_view>

// tinygltf converts a GLB document's extras by recursion, so a document nested deeper than the system's JSON reader
// follows would use up the stack. These find such a document before tinygltf reads it.
namespace MeshFiles
{
constexpr int k_maxJsonDepth = 1000;

/// What a GLB file starts with: the magic, the version and the length, then the first chunk's length and type.
struct GlbHeader
{
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t length = 0;
    uint32_t jsonLength = 0;
    uint32_t jsonType = 0;

    /// Whether the first chunk is the JSON that a GLB file must start with.
    bool HasJson() const;
};

/// Follows the nesting of a JSON text that is fed to it in pieces.
class JsonNesting
{
public:
    /// False once the text has nested deeper than k_maxJsonDepth.
    bool Feed(std::string_view text);

private:
    int m_depth = 0;
    bool m_isInString = false;
    bool m_isEscaped = false;
};

/// False if the JSON of a GLB file's bytes nests too deeply. Bytes that are not laid out as GLB pass: the reader
/// reports what is wrong with them.
bool HasShallowJson(std::string_view glb);
} // namespace MeshFiles
