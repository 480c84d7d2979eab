/*
 * Picks the loader for a path by its extension, reads the ngmesh format, and holds the small
 * conversions for names, colours and tags that the loaders share.
 */
#include "foundation/meshset/formats/meshfiles.h"

#include "zrframework/zrbounds.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <map>

namespace MeshFiles
{
Loader FindLoader(const std::string& path)
{
    static const std::map<std::string, Loader> k_loaders = {{".fbx", LoadFBX},   {".obj", LoadOBJ},
                                                            {".ng", LoadNgMesh}, {".stp", LoadSTEP},
                                                            {".step", LoadSTEP}, {".glb", LoadGLB}};
    const auto loader = k_loaders.find(ZR::ToLower(fs::path(path).extension().string()));
    return loader != k_loaders.end() ? loader->second : nullptr;
}

Model LoadNgMesh(const std::string& path)
{
    constexpr float k_unit = 0.125f;
    constexpr size_t k_triangleBytes = 3 * sizeof(uint32_t);
    const std::runtime_error failure("Error reading ngmesh file: " + GetMeshName(path));

    // An unreadable file becomes an empty one and fails in the same way as a file that is too
    // short.
    const std::string bytes = ZR::ReadWholeFile(path).value_or("");
    ZR::ByteReader reader(bytes.data(), bytes.size());
    const int32_t vertexCount = bytes.size() < sizeof(int32_t) ? -1 : reader.Read<int32_t>();
    // Checked before the resize, so that a wrong count cannot ask for more memory than the file's
    // size warrants.
    if (!ZR::CountFits(vertexCount, sizeof(glm::vec3), reader.GetRemaining()))
        throw failure;

    MeshAttributes mesh;
    mesh.positions.resize(vertexCount);
    for (glm::vec3& position : mesh.positions)
        position = reader.Read<glm::vec3>() * k_unit;

    // What is left must be whole triangles of 12 bytes: 36 bytes are 3 triangles, or 9 indices.
    if (reader.GetRemaining() % k_triangleBytes != 0)
        throw failure;
    mesh.indices.resize(reader.GetRemaining() / sizeof(uint32_t));
    for (uint32_t& index : mesh.indices)
        index = reader.Read<uint32_t>();
    return {std::move(mesh), {}};
}

std::string GetMeshName(const std::string& path) { return fs::path(path).filename().string(); }

// NaN fails the comparison and gives 0, which avoids an undefined conversion. 0.5 gives 127.
uint8_t ToColorByte(float component) { return component > 0 ? uint8_t(std::min(component, 1.0f) * 255) : 0; }

uint8_t ToLayerTag(int layer) { return layer >= 0 && layer < VertexLayout::k_maxLayers ? uint8_t(layer) : 0; }
} // namespace MeshFiles
