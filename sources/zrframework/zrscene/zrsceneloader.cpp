#include "zrframework/zrscene/zrsceneloader.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrscene/zrmesh.h"
#include "zrframework/zrserialisation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>

namespace ZR
{
using ZRSerialisation::Serialiser;

namespace
{
constexpr int k_mostShortIndices = 65535;

template <class T>
void ReadBlock(Serialiser& s, std::vector<T>& block, uint64_t count)
{
    s.RequireRemaining(count, sizeof(T));
    block.resize(count);
    if (count > 0)
        s.ReadBytes(block.data(), count * sizeof(T));
}

std::shared_ptr<Mesh> ReadMesh(Serialiser& s)
{
    auto mesh = std::make_shared<Mesh>();
    int32_t indexCount = 0;
    s(mesh->m_positionOffset, mesh->m_alphaOffset, mesh->m_colorOffset, mesh->m_normalOffset, mesh->m_uvOffset,
      mesh->m_uv2Offset, mesh->m_verticesCount, indexCount, mesh->m_stride);
    if (std::min({mesh->m_verticesCount, indexCount, mesh->m_stride}) < 0)
        throw std::runtime_error("A mesh of the model has a negative size");

    if (indexCount <= k_mostShortIndices)
        ReadBlock(s, mesh->m_rawShortIndices, indexCount);
    else
        ReadBlock(s, mesh->m_rawIntIndices, indexCount);
    ReadBlock(s, mesh->m_rawVertices, uint64_t(mesh->m_verticesCount) * mesh->m_stride);
    return mesh;
}

std::string ReadReference(const pugi::xml_attribute& attribute)
{
    std::string id = attribute.value();
    return id.erase(0, id.find_first_not_of('#'));
}

/// The first number that does not start with a digit is 0, and so are all after it.
template <size_t Count>
std::array<float, Count> ReadNumbers(const pugi::xml_node& element)
{
    std::array<float, Count> numbers{};
    std::string_view text = element.child_value();
    for (float& number : numbers)
    {
        text.remove_prefix(std::min(text.find_first_not_of(" \t\n\r"), text.size()));
        const bool negative = text.starts_with('-');
        text.remove_prefix(negative || text.starts_with('+') ? 1 : 0);
        if (text.empty() || text[0] < '0' || text[0] > '9')
            break;
        text.remove_prefix(std::from_chars(text.data(), text.data() + text.size(), number).ptr - text.data());
        number = negative ? -number : number;
    }
    return numbers;
}

glm::mat4 ReadTransform(const pugi::xml_node& element)
{
    if (const pugi::xml_node matrix = element.child("matrix"))
        return glm::transpose(glm::make_mat4(ReadNumbers<16>(matrix).data()));

    glm::mat4 transform =
        glm::translate(glm::mat4(1.0f), glm::make_vec3(ReadNumbers<3>(element.child("translate")).data()));
    const auto [x, y, z, degrees] = ReadNumbers<4>(element.child("rotate"));
    if (const glm::vec3 axis(x, y, z); glm::length(axis) > glm::epsilon<float>())
        transform = glm::rotate(transform, glm::radians(degrees), axis);
    if (const pugi::xml_node scale = element.child("scale"))
        transform = glm::scale(transform, glm::make_vec3(ReadNumbers<3>(scale).data()));
    return transform;
}
} // namespace

static void Serialise(Serialiser& s, MaterialChannel& channel)
{
    s(channel.color, channel.value, channel.texture, channel.kind);
}

static void Serialise(Serialiser& s, MaterialDescription& effect)
{
    s(effect.ambient, effect.diffuse, effect.emission, effect.indexOfRefraction, effect.reflective, effect.reflectivity,
      effect.shininess, effect.specular, effect.transparency, effect.transparent, effect.shading);
}

static void Serialise(Serialiser& s, MeshEntry& entry)
{
    entry.mesh = ReadMesh(s);
    s(entry.materialSymbol);
}

std::unique_ptr<SceneNode> SceneLoader::Load(const std::string& path, bool instanced)
{
    auto root = std::make_unique<SceneNode>("root", instanced);
    FileHandle file = FileSystem::OpenFile(path);
    if (!file.Valid())
    {
        QZERROR("Missing file: %s", path.c_str());
        return root;
    }

    std::string scene;
    try
    {
        ReadTables(file);
        ZRSerialisation::Read(file, scene);
    }
    catch (const std::length_error& negativeCount)
    {
        throw std::runtime_error(negativeCount.what());
    }

    pugi::xml_document document;
    document.load_buffer(scene.data(), scene.size());
    ReadScene(document.document_element(), *root);
    return root;
}

void SceneLoader::ReadTables(FileHandle& file)
{
    Serialiser(file, Serialiser::Reading)(m_names, m_effects, m_materials, m_geometries);
}

void SceneLoader::ReadScene(const pugi::xml_node& collada, SceneNode& root)
{
    const std::string id = ReadReference(collada.child("scene").child("instance_visual_scene").attribute("url"));
    for (const pugi::xml_node& scene : collada.child("library_visual_scenes").children("visual_scene"))
        if (id == scene.attribute("id").value())
            for (const pugi::xml_node& element : scene.children("node"))
                ReadNode(element, root);
}

void SceneLoader::ReadNode(const pugi::xml_node& element, SceneNode& parent)
{
    const std::string automaticName = parent.m_name + "-" + std::to_string(parent.GetChildCount());
    parent.AddChild(
        std::make_unique<SceneNode>(element.attribute("name").as_string(automaticName.c_str()), parent.m_root));

    SceneNode& node = *parent.m_children.back();
    node.SetInstanced(parent.m_instanced);
    node.SetLocalMatrix(ReadTransform(element));
    if (const pugi::xml_node instance = element.child("instance_geometry"))
        ReadGeometry(instance, node);
    for (const pugi::xml_node& child : element.children("node"))
        ReadNode(child, node);
}

void SceneLoader::ReadGeometry(const pugi::xml_node& instance, SceneNode& node)
{
    const auto geometry = m_geometries.find(ReadReference(instance.attribute("url")));
    if (geometry == m_geometries.end())
        return;

    std::map<std::string, std::string> materialIds;
    const pugi::xml_node bindings = instance.child("bind_material").child("technique_common");
    for (const pugi::xml_node& binding : bindings.children("instance_material"))
        materialIds[binding.attribute("symbol").value()] = ReadReference(binding.attribute("target"));

    for (const auto& [mesh, symbol] : geometry->second)
    {
        RenderProxy& proxy = node.m_proxies.emplace_back();
        proxy.SetMesh(mesh);
        if (!m_materialFactory || !materialIds.contains(symbol))
            continue;
        MaterialDescription description = DescribeMaterial(materialIds[symbol]);
        description.instanced = node.m_instanced;
        proxy.SetMaterial(m_materialFactory->CreateMaterial(description, symbol));
    }
}

MaterialDescription SceneLoader::DescribeMaterial(const std::string& materialId) const
{
    const auto material = m_materials.find(materialId);
    const auto effect = m_effects.find(material == m_materials.end() ? "" : material->second);
    return effect == m_effects.end() ? MaterialDescription() : effect->second;
}
} // namespace ZR
