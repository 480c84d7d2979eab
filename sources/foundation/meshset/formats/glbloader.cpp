/*
 * Turns a GLB file into one mesh with optional colours, uvs, layer tags and images. LoadGLB checks
 * the nesting of the JSON, has tinygltf parse the file, and passes the result to ToModel, which
 * appends the first primitive of each mesh in turn. References between objects go through At and
 * vertex data through Elements, so a bad index or range throws instead of reading outside a
 * buffer. LoadGLB catches what is thrown and adds the name of the file.
 */
#include "foundation/meshset/formats/glbjson.h"
#include "foundation/meshset/formats/materialimages.h"
#include "foundation/meshset/formats/meshfiles.h"
#include "zrframework/zrbounds.h"
#include "zrframework/zrlog.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace MeshFiles
{
namespace
{
// Scanning in blocks keeps the memory used independent of the length that the file claims.
constexpr size_t k_scanBlockSize = 1 << 16;

void Require(bool condition, const char* fault)
{
    if (!condition)
        throw std::runtime_error(fault);
}

/// Throws if the JSON chunk of a GLB file nests too deeply. Any other fault is left for tinygltf to report.
void RequireShallowJson(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    GlbHeader header;
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) || !header.HasJson())
        return;

    // Lives across the blocks, as a string or an escape may begin in one block and end in the
    // next.
    JsonNesting nesting;
    std::string block(k_scanBlockSize, '\0');
    for (uint64_t left = header.jsonLength; left > 0;)
    {
        file.read(block.data(), std::streamsize(std::min<uint64_t>(left, block.size())));
        const auto count = size_t(file.gcount());
        // The file is shorter than its header says. Without this return, `left` would stop
        // shrinking and the loop would not end.
        if (count == 0)
            return;
        Require(nesting.Feed(std::string_view(block.data(), count)), "its JSON nests too deeply");
        left -= count;
    }
}

template <class T>
const T& At(const std::vector<T>& list, int index)
{
    // The format's "none" is -1 in tinygltf, so a required reference that is absent throws here
    // too.
    Require(index >= 0 && size_t(index) < list.size(), "it refers to an object that is not there");
    return list[index];
}

/// The elements of an accessor, which have been checked to lie within their buffer.
class Elements
{
public:
    // Keeps a pointer into the buffer of `file`, which must therefore outlive this object and stay
    // unchanged.
    Elements(const tinygltf::Model& file, int accessorIndex, int type)
    {
        const tinygltf::Accessor& accessor = At(file.accessors, accessorIndex);
        const tinygltf::BufferView& view = At(file.bufferViews, accessor.bufferView);
        const std::vector<uint8_t>& buffer = At(file.buffers, view.buffer).data;
        const int componentBytes = tinygltf::GetComponentSizeInBytes(accessor.componentType);
        // An unknown component type has a size of -1. Sparse accessors keep replacement values
        // elsewhere, which Get would not see.
        Require(accessor.type == type && componentBytes > 0 && !accessor.sparse.isSparse,
                "an accessor is of an unsupported kind");

        const size_t elementBytes = size_t(componentBytes) * tinygltf::GetNumComponentsInType(type);
        m_componentType = accessor.componentType;
        m_count = accessor.count;
        // A stride of 0 means that the elements are packed without gaps.
        m_stride = view.byteStride != 0 ? view.byteStride : elementBytes;
        // The order matters: a count of 0 would wrap in `m_count - 1`, and the subtraction of
        // offsets is valid only once the first element is known to fit. The last element needs no
        // padding after it: 3 elements of 12 bytes at a stride of 16 need 12 + 2 * 16 = 44 bytes,
        // not 48.
        Require(ZR::RangeFits(view.byteOffset, view.byteLength, buffer.size()) && m_count > 0 &&
                    ZR::RangeFits(accessor.byteOffset, elementBytes, view.byteLength) &&
                    ZR::CountFits(m_count - 1, m_stride, view.byteLength - accessor.byteOffset - elementBytes),
                "an accessor reaches outside its buffer");
        m_first = buffer.data() + view.byteOffset + accessor.byteOffset;
    }

    size_t GetCount() const { return m_count; }
    int GetComponentType() const { return m_componentType; }

    template <class T>
    T Get(size_t i) const
    {
        T value;
        // Copied because the address need not be aligned for T. The caller must keep i below the
        // count and choose a T no larger than the checked element, which is why component types
        // are tested before reading.
        std::memcpy(&value, m_first + i * m_stride, sizeof value);
        return value;
    }

private:
    const uint8_t* m_first;
    size_t m_count;
    size_t m_stride;
    int m_componentType;
};

uint32_t ReadIndex(const Elements& indices, size_t i)
{
    // Signed and float components fall through to the throw, as their bytes would be misread as
    // indices.
    switch (indices.GetComponentType())
    {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return indices.Get<uint8_t>(i);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return indices.Get<uint16_t>(i);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        return indices.Get<uint32_t>(i);
    }
    throw std::runtime_error("the indices are not unsigned integers");
}

/// Integers are fractions of their range.
template <int N>
glm::vec<N, float> ReadFractions(const Elements& elements, size_t i)
{
    using Result = glm::vec<N, float>;
    switch (elements.GetComponentType())
    {
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return elements.Get<Result>(i);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        // The largest integer maps to exactly 1, and a byte of 51 gives 51 / 255 = 0.2.
        return Result(elements.Get<glm::vec<N, uint8_t>>(i)) / 255.0f;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return Result(elements.Get<glm::vec<N, uint16_t>>(i)) / 65535.0f;
    }
    throw std::runtime_error("an attribute has an unsupported component type");
}

/// The accessor of an attribute, or -1.
int FindAttribute(const tinygltf::Primitive& primitive, const char* name)
{
    const auto attribute = primitive.attributes.find(name);
    return attribute != primitive.attributes.end() ? attribute->second : -1;
}

/// The image of the primitive's base colour, or -1.
int FindImage(const tinygltf::Model& file, const tinygltf::Primitive& primitive)
{
    // No material, no base colour texture and a texture without an image all give -1, while an
    // index past the end of its list throws.
    if (primitive.material < 0)
        return -1;
    const int texture = At(file.materials, primitive.material).pbrMetallicRoughness.baseColorTexture.index;
    return texture < 0 ? -1 : At(file.textures, texture).source;
}

void AppendTriangles(const tinygltf::Model& file, const tinygltf::Primitive& primitive, MeshAttributes& mesh)
{
    Require(primitive.indices >= 0 && primitive.mode == TINYGLTF_MODE_TRIANGLES, "a mesh is not indexed triangles");
    // If the attribute is missing, the -1 from FindAttribute makes the constructor throw.
    const Elements positions(file, FindAttribute(primitive, "POSITION"), TINYGLTF_TYPE_VEC3);
    const Elements indices(file, primitive.indices, TINYGLTF_TYPE_SCALAR);
    Require(positions.GetComponentType() == TINYGLTF_COMPONENT_TYPE_FLOAT, "the positions are not floats");
    Require(indices.GetCount() % 3 == 0, "the indices end within a triangle");

    // Taken before this primitive's positions are added, because its indices start again from 0.
    const auto base = uint32_t(mesh.positions.size());
    for (size_t i = 0; i < positions.GetCount(); ++i)
        mesh.positions.push_back(positions.Get<glm::vec3>(i));
    for (size_t i = 0; i < indices.GetCount(); ++i)
    {
        const uint32_t index = ReadIndex(indices, i);
        // Compared with this primitive's own count, so a triangle cannot reach into the vertices
        // of another one.
        Require(index < positions.GetCount(), "a triangle names a vertex that is not there");
        mesh.indices.push_back(base + index);
    }
}

void AppendColors(const tinygltf::Model& file, const tinygltf::Primitive& primitive, MeshAttributes& mesh)
{
    const int accessor = FindAttribute(primitive, "COLOR_0");
    // Colours with alpha are VEC4 and are passed over like missing ones. The list then falls
    // behind the positions, which ToModel notices by its size.
    if (accessor == -1 || At(file.accessors, accessor).type != TINYGLTF_TYPE_VEC3)
        return;

    const Elements colors(file, accessor, TINYGLTF_TYPE_VEC3);
    for (size_t i = 0; i < colors.GetCount(); ++i)
    {
        const glm::vec3 color = ReadFractions<3>(colors, i);
        mesh.colors.emplace_back(ToColorByte(color.r), ToColorByte(color.g), ToColorByte(color.b));
    }
}

/// The format has v = 0 at the top of an image.
void AppendUVs(const tinygltf::Model& file, const tinygltf::Primitive& primitive, MeshAttributes& mesh)
{
    if (const int accessor = FindAttribute(primitive, "TEXCOORD_0"); accessor != -1)
    {
        const Elements uvs(file, accessor, TINYGLTF_TYPE_VEC2);
        for (size_t i = 0; i < uvs.GetCount(); ++i)
        {
            const glm::vec2 uv = ReadFractions<2>(uvs, i);
            // Model puts v = 0 at the bottom, so 0.25 from the top becomes 0.75.
            mesh.uvs.emplace_back(uv.x, 1 - uv.y);
        }
    }
    // Keeps one uv per vertex for the primitives that follow, also when this one has none or too
    // few. The filler is the format's (0, 0) after the flip.
    mesh.uvs.resize(mesh.positions.size(), {0, 1});
}

/// Invalid for an image that was not decoded.
Raster ToRaster(const tinygltf::Image& image)
{
    if (image.width <= 0 || image.height <= 0 || image.component < 1 || image.component > 4)
        return {};
    const Raster::DataType type = ProjectIO::DataTypeAndChannelToRasterType(
        image.bits == 8 ? ProjectIO::UINT8 : ProjectIO::UINT16, ProjectIO::Channels(image.component));
    const size_t rowBytes = Raster::GetBytesPerVoxel(type) * image.width;
    // The size of the pixel data is checked against the dimensions before copying: 4 by 2 pixels
    // of four 8-bit channels have rows of 16 bytes and need 32.
    if (!ZR::CountFits(image.height, rowBytes, image.image.size()))
        return {};

    Raster raster = Raster::ConstructUninitialized(type, {image.width, image.height, 1});
    for (int y = 0; y < image.height; ++y)
        std::memcpy(raster.GetScanLinePtr(y, 0), &image.image[y * rowBytes], rowBytes);
    return raster;
}

/// Every image if each mesh names one, and otherwise the first texture's for the whole model.
Raster LoadMaterials(const tinygltf::Model& file, bool isEveryMeshTextured)
{
    std::vector<Raster> images;
    // The tags are indices into file.images, so unused and undecoded images keep their places too;
    // dropping one would shift the slices after it.
    if (isEveryMeshTextured)
        std::ranges::transform(file.images, std::back_inserter(images), ToRaster);
    else if (file.textures.front().source >= 0)
        images.push_back(ToRaster(At(file.images, file.textures.front().source)));
    return CombineMaterialImages(std::move(images));
}

Model ToModel(const tinygltf::Model& file)
{
    Model model;
    MeshAttributes& mesh = model.attributes;
    bool isEveryMeshTextured = true;
    for (const tinygltf::Mesh& part : file.meshes)
    {
        // Throws for a mesh without primitives.
        const tinygltf::Primitive& primitive = At(part.primitives, 0);
        AppendTriangles(file, primitive, mesh);
        AppendColors(file, primitive, mesh);
        if (!file.textures.empty())
            AppendUVs(file, primitive, mesh);

        const int image = FindImage(file, primitive);
        // resize fills just the new vertices: 4 of image 0 followed by 3 of image 2 give 0 0 0 0 2
        // 2 2.
        mesh.tags.resize(mesh.positions.size(), ToLayerTag(image));
        isEveryMeshTextured &= image >= 0;
    }

    // Colours are kept only if there is one for each vertex, since a shorter list could not be
    // matched to the positions.
    if (mesh.colors.size() != mesh.positions.size())
        mesh.colors.clear();
    // Without tags the whole model uses the single image that LoadMaterials then picks.
    if (!isEveryMeshTextured)
        mesh.tags.clear();
    if (!file.textures.empty())
        model.materials = LoadMaterials(file, isEveryMeshTextured);
    return model;
}
} // namespace

Model LoadGLB(const std::string& path)
{
    try
    {
        // Has to come before the load, because a stack overflow cannot be caught like an
        // exception.
        RequireShallowJson(path);
        tinygltf::Model file;
        std::string error, warning;
        const bool isRead = tinygltf::TinyGLTF().LoadBinaryFromFile(&file, &error, &warning, path);
        Require(isRead, error.c_str());
        if (!warning.empty())
            Print(LogInfo, "Warn: %s\n", warning.c_str());
        return ToModel(file);
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error("Failed reading GLB file: " + GetMeshName(path) + " ; " + error.what());
    }
}
} // namespace MeshFiles
