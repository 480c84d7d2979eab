/*
 * Reads an FBX file from memory through Assimp and flattens its parts into one mesh. LoadFBX first
 * appends the positions and triangles of each part, then, if the parts all have texture
 * coordinates, lets AddTextures add uvs, layer tags and the combined image. Both passes walk the
 * parts in the same order, which is what keeps the uvs and tags in step with the positions.
 */
#include "foundation/meshset/formats/materialimages.h"
#include "foundation/meshset/formats/meshfiles.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>

namespace MeshFiles
{
namespace
{
void AppendPart(const aiMesh& part, MeshAttributes& mesh)
{
    // Indices in a part count from its own first vertex, so they are shifted by the vertices
    // already there: with 100 of them, index 2 becomes 102. It must be read before the positions
    // are appended.
    const auto base = uint32_t(mesh.positions.size());
    for (const aiVector3D& position : std::span(part.mVertices, part.mNumVertices))
        mesh.positions.emplace_back(position.x, position.y, position.z);
    for (const aiFace& face : std::span(part.mFaces, part.mNumFaces))
    {
        // Triangulation splits polygons but leaves points and lines, which have fewer than three
        // indices.
        if (face.mNumIndices != 3)
            continue;
        for (const uint32_t index : std::span(face.mIndices, 3))
        {
            // Tested before the shift, since a shifted index could land on a vertex of another
            // part.
            if (index >= part.mNumVertices)
                throw std::runtime_error("A face of the FBX file names a vertex that is not there");
            mesh.indices.push_back(base + index);
        }
    }
}

const aiTexture* FindEmbeddedImage(const aiScene& scene, const aiMesh& part)
{
    aiString name;
    const bool hasTexture =
        part.mMaterialIndex < scene.mNumMaterials &&
        scene.mMaterials[part.mMaterialIndex]->GetTexture(aiTextureType_DIFFUSE, 0, &name) == AI_SUCCESS;
    return hasTexture ? scene.GetEmbeddedTexture(name.C_Str()) : nullptr;
}

/// Without a height, a texture is the bytes of an image file.
Raster Decode(const aiTexture& texture)
{
    // With a height, the data is raw texels. The invalid raster returned for it makes AddTextures
    // give up on textures.
    if (texture.mHeight != 0 || !texture.pcData)
        return {};
    // For an image file held in memory, mWidth is the number of bytes.
    return DecodeMaterialImage(texture.mFilename.C_Str(),
                               {reinterpret_cast<const char*>(texture.pcData), texture.mWidth});
}

/// Leaves the model as it is unless every part has its image. Parts with the same image share a layer.
void AddTextures(const aiScene& scene, Model& model)
{
    // Gathered in locals and moved into the model at the end, so an early return leaves no
    // half-filled attributes.
    std::vector<const aiTexture*> textures;
    std::vector<Raster> images;
    std::vector<glm::vec2> uvs;
    std::vector<uint8_t> tags;
    for (unsigned i = 0; i < scene.mNumMeshes; ++i)
    {
        const aiMesh& part = *scene.mMeshes[i];
        const aiTexture* texture = FindEmbeddedImage(scene, part);
        if (!texture)
            return Print(LogInfo, "Texture image not embedded; Importing without textures.");

        // Parts with images A, B, A get layers 0, 1, 0, and A is decoded once.
        const size_t layer = std::ranges::find(textures, texture) - textures.begin();
        if (layer == textures.size())
        {
            textures.push_back(texture);
            images.push_back(Decode(*texture));
        }
        if (!images[layer].Valid())
        {
            return Print(LogInfo, "Texture image corrupted (%d, %d); Importing without textures.", int(i),
                         int(part.mMaterialIndex));
        }

        tags.insert(tags.end(), part.mNumVertices, ToLayerTag(int(layer)));
        // The pointer is not null here, because LoadFBX has checked that each part has this set of
        // coordinates.
        for (const aiVector3D& uv : std::span(part.mTextureCoords[0], part.mNumVertices))
            uvs.emplace_back(uv.x, uv.y);
    }
    model.attributes.uvs = std::move(uvs);
    model.attributes.tags = std::move(tags);
    model.materials = CombineMaterialImages(std::move(images));
}
} // namespace

Model LoadFBX(const std::string& path)
{
    // Owns the scene, so it has to live until the model is filled.
    Assimp::Importer importer;
    const std::optional<std::string> bytes = ZR::ReadWholeFile(path);
    const aiScene* scene =
        bytes ? importer.ReadFileFromMemory(bytes->data(), bytes->size(), aiProcess_Triangulate, "fbx") : nullptr;
    if (!scene)
        throw std::runtime_error("Error reading FBX file: " + GetMeshName(path));

    Model model;
    const std::span parts(scene->mMeshes, scene->mNumMeshes);
    for (const aiMesh* part : parts)
        AppendPart(*part, model.attributes);

    // all_of is true for an empty list, hence the separate test for a file without parts.
    if (!parts.empty() && std::ranges::all_of(parts, [](const aiMesh* part) { return part->HasTextureCoords(0); }))
    {
        Print(LogInfo, "Mesh materials found.");
        AddTextures(*scene, model);
    }
    return model;
}
} // namespace MeshFiles
