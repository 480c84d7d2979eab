/*
 * Reads an OBJ file into one set of vertex lists and triangle indices, plus a raster combined from
 * the diffuse images of its materials. LoadOBJ appends the shapes one after another to the same
 * lists, so indices count from the start of the whole model. Colours and texture coordinates are
 * kept or dropped only once the last shape is in. Missing images do not stop the load, but a face
 * without its vertex does.
 */
#include "foundation/meshset/formats/materialimages.h"
#include "foundation/meshset/formats/meshfiles.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <boost/container_hash/hash.hpp>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <unordered_map>

namespace MeshFiles
{
namespace
{
constexpr glm::u8vec3 k_white{255};

/// A face's corner names a position, texture coordinates and a normal. Each distinct triple is a vertex.
using Corner = std::tuple<int, int, int>;

std::runtime_error Failure(const std::string& path, const std::string& reason)
{
    return std::runtime_error("Error reading OBJ file: " + GetMeshName(path) + " ; " + reason);
}

/// The colour of a vertex without one reads as white. A negative index is beyond any list.
void AppendVertex(const tinyobj::attrib_t& lists, const tinyobj::index_t& corner, MeshAttributes& mesh)
{
    // With a 64-bit size_t, -1 becomes 2^64 - 1 and tripled wraps to 2^64 - 3, so at() throws the
    // std::out_of_range that LoadOBJ turns into a Failure.
    const size_t p = 3 * size_t(corner.vertex_index);
    mesh.positions.emplace_back(lists.vertices.at(p), lists.vertices.at(p + 1), lists.vertices.at(p + 2));
    mesh.colors.emplace_back(ToColorByte(lists.colors.at(p)), ToColorByte(lists.colors.at(p + 1)),
                             ToColorByte(lists.colors.at(p + 2)));
    mesh.tags.push_back(0);
    // A corner without texture coordinates leaves uvs shorter than positions, which LoadOBJ
    // notices by comparing the sizes.
    if (corner.texcoord_index != -1)
    {
        const size_t t = 2 * size_t(corner.texcoord_index);
        mesh.uvs.emplace_back(lists.texcoords.at(t), lists.texcoords.at(t + 1));
    }
}

void AppendShape(const tinyobj::attrib_t& lists, const tinyobj::mesh_t& shape, MeshAttributes& mesh)
{
    std::unordered_map<Corner, uint32_t, boost::hash<Corner>> vertices;
    for (size_t i = 0; i < shape.indices.size(); ++i)
    {
        const tinyobj::index_t& corner = shape.indices[i];
        // With 10 positions so far, a new triple gets index 10 and is appended; when it comes
        // again in this shape, the stored 10 is reused.
        const auto [vertex, isNew] = vertices.try_emplace(
            {corner.vertex_index, corner.texcoord_index, corner.normal_index}, uint32_t(mesh.positions.size()));
        if (isNew)
            AppendVertex(lists, corner, mesh);
        mesh.indices.push_back(vertex->second);
        // The reader triangulates by default, so corner 7 belongs to face 7 / 3 = 2.
        mesh.tags[vertex->second] = ToLayerTag(shape.material_ids.at(i / 3));
    }
}

/// One image that is there but cannot be decoded costs the model all of them.
Raster LoadMaterials(const std::vector<tinyobj::material_t>& materials, const fs::path& folder)
{
    std::vector<Raster> images;
    for (const tinyobj::material_t& material : materials)
    {
        std::string name = material.diffuse_texname;
        std::ranges::replace(name, '\\', '/');
        // Taking an error code keeps the check from throwing, so a file that cannot be reached
        // counts as missing.
        boost::system::error_code unreachable;
        const fs::path file = folder / name;
        if (name.empty() || !fs::is_regular_file(file, unreachable))
        {
            // The empty raster holds the place, so that image i still belongs to material i.
            images.emplace_back();
            continue;
        }
        Print(LogInfo, "Image file %s found", name.c_str());
        images.push_back(DecodeMaterialImage(file.string(), ZR::ReadWholeFile(file).value_or("")));
        if (!images.back().Valid())
            return {};
    }
    return CombineMaterialImages(std::move(images));
}
} // namespace

Model LoadOBJ(const std::string& path)
{
    // A bare file name has an empty parent path, which would turn the search path into "/".
    const fs::path folder = fs::absolute(path).parent_path();
    tinyobj::ObjReaderConfig config;
    config.mtl_search_path = folder.string() + '/';
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config))
        throw Failure(path, reader.Error());
    // The library drops a polygon with a bad index, and only warns.
    if (reader.Warning().find("indices out of bounds") != std::string::npos)
        throw Failure(path, reader.Warning());

    Model model;
    MeshAttributes& mesh = model.attributes;
    try
    {
        for (const tinyobj::shape_t& shape : reader.GetShapes())
            AppendShape(reader.GetAttrib(), shape.mesh, mesh);
    }
    catch (const std::out_of_range&)
    {
        throw Failure(path, "a face names a vertex that is not there");
    }

    if (std::ranges::all_of(mesh.colors, [](const glm::u8vec3& color) { return color == k_white; }))
        mesh.colors.clear();
    // With 99 coordinates for 100 positions all are dropped, since MeshGeometry::FromAttributes
    // refuses lists that differ in length.
    if (mesh.uvs.size() != mesh.positions.size())
        mesh.uvs.clear();
    if (!mesh.uvs.empty())
        Print(LogInfo, "Texture mapping found.");

    Print(LogInfo, "Has %d materials.", int(reader.GetMaterials().size()));
    if (!reader.GetMaterials().empty())
        model.materials = LoadMaterials(reader.GetMaterials(), folder);
    return model;
}
} // namespace MeshFiles
