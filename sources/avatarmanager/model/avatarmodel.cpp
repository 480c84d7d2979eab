/*
 * Parses a binary glTF file from memory and refuses it if what is to be drawn does not hold
 * together. `LoadModel` tests how deeply the JSON nests, has tinygltf parse the bytes with file
 * access refused, and then lets `Check` walk the textures and the node trees of the chosen scene.
 * A check that fails throws `Fault`, which `LoadModel` turns into null and a reason. Later steps
 * index directly what an earlier check has passed, so the order of the checks matters.
 * `GetViewBytes` prepares a loaded model's data for the GPU.
 */
#include "avatarmanager/model/avatarmodel.h"

#include "foundation/meshset/formats/glbjson.h"
#include "zrframework/zrbounds.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace Avatar
{
namespace
{
constexpr int k_modes[] = {TINYGLTF_MODE_POINTS,    TINYGLTF_MODE_LINE,           TINYGLTF_MODE_LINE_LOOP,
                           TINYGLTF_MODE_TRIANGLES, TINYGLTF_MODE_TRIANGLE_STRIP, TINYGLTF_MODE_TRIANGLE_FAN};

struct Fault : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Arguments are evaluated before the call, so a condition that relies on another must follow it
// after `&&` or in a later `Require`.
void Require(bool condition, const char* fault)
{
    if (!condition)
        throw Fault(fault);
}

template <class T>
const T& At(const std::vector<T>& list, int index)
{
    // tinygltf marks an absent reference with -1, so a missing material, view or image source
    // fails here as well.
    Require(index >= 0 && size_t(index) < list.size(), "it refers to an object that is not there");
    return list[index];
}

/// Every file the loader asks for is refused, so a model can only hold what it embeds.
tinygltf::FsCallbacks NoFiles()
{
    return {
        [](const std::string&, void*) { return false; },
        [](const std::string& path, void*) { return path; },
        [](std::vector<unsigned char>*, std::string* error, const std::string& path, void*) {
            *error = "it refers to the file " + path;
            return false;
        },
        [](std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; },
        nullptr,
    };
}

/// 0 for an accessor of an unknown kind.
size_t GetElementBytes(const tinygltf::Accessor& accessor)
{
    // A vec3 of floats has 3 * 4 = 12 bytes. Matrix types count 0 components, so they end up as 0
    // and are refused.
    const int componentBytes = tinygltf::GetComponentSizeInBytes(accessor.componentType);
    return componentBytes > 0 ? size_t(componentBytes) * GetComponentCount(accessor.type) : 0;
}

const tinygltf::BufferView& CheckView(const tinygltf::Model& file, int index)
{
    const tinygltf::BufferView& view = At(file.bufferViews, index);
    Require(ZR::RangeFits(view.byteOffset, view.byteLength, At(file.buffers, view.buffer).data.size()),
            "a buffer view reaches outside its buffer");
    return view;
}

/// A run of `count` items of `bytes` each, at `offset` in a view.
void CheckRun(const tinygltf::Model& file, int view, size_t offset, size_t count, size_t bytes)
{
    const size_t length = CheckView(file, view).byteLength;
    // The offset is compared first, because `length - offset` is unsigned and would wrap. With a
    // length of 100 and an offset of 40, 4 items of 12 bytes have 60 bytes to fit in.
    Require(offset <= length && ZR::CountFits(count, bytes, length - offset), "sparse values reach outside their view");
}

// Copies with `memcpy`, as a file may place an index at an address that is not aligned for its
// type. The caller must have checked that the bytes are there.
uint32_t ReadIndex(const uint8_t* at, int componentType)
{
    switch (componentType)
    {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *at;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t index;
        std::memcpy(&index, at, sizeof index);
        return index;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t index;
        std::memcpy(&index, at, sizeof index);
        return index;
    }
    }
    throw Fault("indices are not unsigned integers");
}

void CheckSparse(const tinygltf::Model& file, const tinygltf::Accessor& accessor)
{
    const auto& sparse = accessor.sparse;
    const int indexBytes = tinygltf::GetComponentSizeInBytes(sparse.indices.componentType);
    // Negative numbers have to go before `CheckRun`, whose `size_t` parameters would turn -1 into
    // a huge number.
    Require(sparse.count >= 0 && sparse.indices.byteOffset >= 0 && sparse.values.byteOffset >= 0 && indexBytes > 0,
            "a sparse accessor is malformed");
    CheckRun(file, sparse.indices.bufferView, sparse.indices.byteOffset, sparse.count, indexBytes);
    CheckRun(file, sparse.values.bufferView, sparse.values.byteOffset, sparse.count, GetElementBytes(accessor));

    const tinygltf::BufferView& indices = file.bufferViews[sparse.indices.bufferView];
    const uint8_t* first = file.buffers[indices.buffer].data.data() + indices.byteOffset + sparse.indices.byteOffset;
    const size_t elements = CheckView(file, accessor.bufferView).byteLength / GetElementBytes(accessor);
    for (int j = 0; j < sparse.count; ++j)
        Require(ReadIndex(first + size_t(j) * indexBytes, sparse.indices.componentType) < elements,
                "a sparse index is out of range");
}

/// The number of elements it has; it lies within its view.
size_t CheckAccessor(const tinygltf::Model& file, int index)
{
    const tinygltf::Accessor& accessor = At(file.accessors, index);
    const size_t elementBytes = GetElementBytes(accessor);
    Require(elementBytes > 0 && accessor.count > 0, "an accessor is of an unsupported kind");

    const tinygltf::BufferView& view = CheckView(file, accessor.bufferView);
    const size_t stride = view.byteStride != 0 ? view.byteStride : elementBytes;
    // The last element has to end within the view: with offset 4, stride 16 and 10 elements of 12
    // bytes that is 4 + 9 * 16 + 12 = 160 bytes. `RangeFits` goes first so that the subtraction
    // does not wrap, and a count above 0 keeps `count - 1` from doing so.
    Require(stride >= elementBytes && ZR::RangeFits(accessor.byteOffset, elementBytes, view.byteLength) &&
                ZR::CountFits(accessor.count - 1, stride, view.byteLength - accessor.byteOffset - elementBytes),
            "an accessor reaches outside its buffer");
    if (accessor.sparse.isSparse)
        CheckSparse(file, accessor);
    return accessor.count;
}

void CheckIndices(const tinygltf::Model& file, int accessorIndex, size_t vertexCount)
{
    CheckAccessor(file, accessorIndex);
    const tinygltf::Accessor& accessor = file.accessors[accessorIndex];
    // The loop below reads the buffer as it is in the file, without sparse replacements, so sparse
    // indices are refused.
    Require(accessor.type == TINYGLTF_TYPE_SCALAR && !accessor.sparse.isSparse, "the indices are not plain scalars");
    const tinygltf::BufferView& view = file.bufferViews[accessor.bufferView];
    const uint8_t* first = file.buffers[view.buffer].data.data() + view.byteOffset + accessor.byteOffset;
    const size_t stride = view.byteStride != 0 ? view.byteStride : GetElementBytes(accessor);
    for (size_t i = 0; i < accessor.count; ++i)
        Require(ReadIndex(first + i * stride, accessor.componentType) < vertexCount, "an index is out of range");
}

void CheckPrimitive(const tinygltf::Model& file, const tinygltf::Primitive& primitive)
{
    Require(std::ranges::find(k_modes, primitive.mode) != std::end(k_modes), "a primitive has an unknown mode");
    Require(primitive.attributes.contains("POSITION"), "a primitive has no positions");
    // The shortest attribute sets the limit: 100 positions and 80 texture coordinates make 80
    // vertices. Positions are required above, so the loop runs at least once and replaces
    // `SIZE_MAX`.
    size_t vertexCount = SIZE_MAX;
    for (const auto& [name, accessor] : primitive.attributes)
        vertexCount = std::min(vertexCount, CheckAccessor(file, accessor));
    for (const auto& target : primitive.targets)
    {
        const auto position = target.find("POSITION");
        Require(position != target.end(), "a morph target has no positions");
        Require(CheckAccessor(file, position->second) >= vertexCount, "a morph target has too few positions");
    }
    CheckIndices(file, primitive.indices, vertexCount);

    const tinygltf::Material& material = At(file.materials, primitive.material);
    // These may be absent, unlike the material itself; a negative index means that there is no
    // such texture.
    for (const int texture : {material.pbrMetallicRoughness.baseColorTexture.index, material.normalTexture.index})
    {
        if (texture >= 0)
            At(file.textures, texture);
    }
}

void CheckImage(const tinygltf::Image& image)
{
    Require(image.width > 0 && image.height > 0 && image.component >= 1 && image.component <= 4 &&
                (image.bits == 8 || image.bits == 16),
            "an image is of an unsupported kind");
    // The wide type comes first so that the product is not computed in `int`. An image of 2 by 2
    // pixels with 4 components of 8 bits needs 16 bytes.
    Require(image.image.size() == size_t(image.width) * image.height * image.component * (image.bits / 8),
            "an image has no pixels");
}

/// Each node once in all, so that drawing ends.
void CheckTree(const tinygltf::Model& file, int node, std::set<int>& seen)
{
    // Ends a cycle: if node 0 has child 1 and node 1 has child 0, the second visit to 0 throws. A
    // node shared by two parents is refused too.
    Require(seen.insert(node).second, "a node is reached twice");
    const tinygltf::Node& n = At(file.nodes, node);
    Require(n.matrix.empty() || n.matrix.size() == 16, "a node's matrix is malformed");
    Require(n.rotation.empty() || n.rotation.size() == 4, "a node's rotation is malformed");
    Require(n.translation.empty() || n.translation.size() == 3, "a node's translation is malformed");
    Require(n.scale.empty() || n.scale.size() == 3, "a node's scale is malformed");
    if (n.mesh >= 0)
    {
        const tinygltf::Mesh& mesh = At(file.meshes, n.mesh);
        Require(!mesh.primitives.empty(), "a mesh has no primitives");
        // Of a mesh's primitives the first is checked, so that is the one that may be drawn.
        CheckPrimitive(file, mesh.primitives.front());
    }
    for (const int child : n.children)
        CheckTree(file, child, seen);
}

void Check(const Model& model)
{
    const tinygltf::Model& file = model.file;
    for (const tinygltf::Texture& texture : file.textures)
        CheckImage(At(file.images, texture.source));
    // One set for all roots, so a node may not appear under two of them either.
    std::set<int> seen;
    for (const int root : At(file.scenes, model.scene).nodes)
        CheckTree(file, root, seen);
}
} // namespace

int GetComponentCount(int type)
{
    switch (type)
    {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    }
    return 0;
}

std::string GetCacheName(const std::string& url, int version)
{
    // Cuts at both kinds of slash. "a/me.glb" with version 3 gives "me.3.glb"; a name without a
    // dot, "me", gives "me3.glb".
    const size_t slash = url.find_last_of("/\\");
    std::string last = slash == std::string::npos ? url : url.substr(slash + 1);
    if (const size_t dot = last.rfind('.'); dot != std::string::npos)
        last.resize(dot + 1);
    return last + std::to_string(version) + ".glb";
}

std::unique_ptr<Model> LoadModel(const std::string& bytes, std::string& error, std::string& warning)
{
    if (!MeshFiles::HasShallowJson(bytes))
    {
        error = "its JSON nests too deeply";
        return nullptr;
    }
    auto model = std::make_unique<Model>();
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks(NoFiles());
    if (!loader.LoadBinaryFromMemory(&model->file, &error, &warning, reinterpret_cast<const uint8_t*>(bytes.data()),
                                     unsigned(bytes.size()), ""))
        return nullptr;
    // tinygltf gives -1 if the file names no default scene; the first is then taken. A file
    // without scenes fails in `Check`.
    model->scene = std::max(model->file.defaultScene, 0);
    try
    {
        Check(*model);
    }
    catch (const Fault& fault)
    {
        error = fault.what();
        return nullptr;
    }
    return model;
}

std::vector<uint8_t> GetViewBytes(const Model& model, int viewIndex)
{
    const tinygltf::Model& file = model.file;
    const tinygltf::BufferView& view = file.bufferViews[viewIndex];
    const uint8_t* first = file.buffers[view.buffer].data.data() + view.byteOffset;
    std::vector<uint8_t> bytes(first, first + view.byteLength);

    // Taken in file order, so where two accessors replace the same element the later one wins.
    for (const tinygltf::Accessor& accessor : file.accessors)
    {
        if (!accessor.sparse.isSparse || accessor.bufferView != viewIndex)
            continue;
        const auto& sparse = accessor.sparse;
        const size_t elementBytes = GetElementBytes(accessor);
        const int indexBytes = tinygltf::GetComponentSizeInBytes(sparse.indices.componentType);
        const auto start = [&](int viewOfRun, int offset) {
            const tinygltf::BufferView& run = file.bufferViews[viewOfRun];
            return file.buffers[run.buffer].data.data() + run.byteOffset + offset;
        };
        const uint8_t* indices = start(sparse.indices.bufferView, sparse.indices.byteOffset);
        const uint8_t* values = start(sparse.values.bufferView, sparse.values.byteOffset);
        for (int j = 0; j < sparse.count; ++j)
        {
            // Indices and values are packed without a stride: with 2-byte indices and 12-byte
            // elements, item 3 has its index at byte 6 and its value at byte 36.
            const uint32_t at = ReadIndex(indices + size_t(j) * indexBytes, sparse.indices.componentType);
            std::memcpy(bytes.data() + at * elementBytes, values + j * elementBytes, elementBytes);
        }
    }
    return bytes;
}
} // namespace Avatar
