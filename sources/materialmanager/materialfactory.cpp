/*
 * Picks a material for each surface of a model file and makes an instance of it with the surface's
 * textures attached. LoadMaterialList fills a map from names to materials out of the XML list, and
 * CreateMaterial looks up in it the name that Choose returns. The list has to be loaded first:
 * with an empty map every lookup fails and the caller gets a null instance.
 */
#include "materialmanager/materialfactory.h"

#include "zrframework/zrfilesystem/zrresourcefile.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrmaterials/zrmaterialmanager.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <pugixml.hpp>

namespace
{
using ZR::MaterialChannel;

constexpr const char* k_materialList = "Materials.xml";
constexpr float k_glassTransparency = 0.8f;

struct Choice
{
    std::string material;
    std::vector<std::string> textures;
};

Choice Choose(const ZR::MaterialDescription& surface)
{
    if (surface.transparency.kind == MaterialChannel::Scalar && surface.transparency.value > k_glassTransparency)
        return {"GlassDisplay"};
    if (surface.diffuse.kind != MaterialChannel::TextureFile)
        return {"LitColor"};
    // Reached only with a diffuse texture, which is then dropped in favour of the ambient one.
    if (surface.ambient.kind == MaterialChannel::TextureFile)
        return {"UnlitTexture", {surface.ambient.texture}};
    if (surface.emission.kind == MaterialChannel::TextureFile)
        return {"LitTextureLightmap", {surface.diffuse.texture, surface.emission.texture}};
    return {"LitTexture", {surface.diffuse.texture}};
}

/// Models name the picture that a texture was made from.
std::string ToPvrName(const std::string& name)
{
    constexpr size_t k_extensionLength = 3;
    // The dot stays, so "brick.png" becomes "brick.pvr".
    return (name.size() < k_extensionLength ? name : name.substr(0, name.size() - k_extensionLength)) + "pvr";
}
} // namespace

void MaterialFactory::LoadMaterialList()
{
    Print(LogInfo, "Reading material list: %s", k_materialList);
    const std::optional<std::string> text = ZR::ReadResource(k_materialList);
    if (!text)
    {
        QZERROR("Missing file: %s", k_materialList);
        return;
    }

    pugi::xml_document document;
    // The materials before a fault are kept, so that most models still show.
    if (const pugi::xml_parse_result parsed = document.load_buffer(text->data(), text->size()); !parsed)
        QZERROR("%s at byte %td: %s", k_materialList, parsed.offset, parsed.description());
    // Without a "materials" element the loop does not run. Of two materials with one name, the
    // later replaces the earlier.
    for (const pugi::xml_node& element : document.child("materials").children("material"))
        m_materials[element.attribute("name").value()] =
            ZR::MaterialManager::GetInstance()->CreateMaterialFromXml(element);
}

ZR::MaterialInstancePtr MaterialFactory::CreateMaterial(const ZR::MaterialDescription& description, const std::string&)
{
    const Choice choice = Choose(description);
    const auto material = m_materials.find(choice.material);
    if (material == m_materials.end())
    {
        QZERROR("%s has no material '%s'", k_materialList, choice.material.c_str());
        return nullptr;
    }

    ZR::MaterialInstancePtr instance = material->second->CreateInstance("MaterialFactory" + choice.material);
    // The textures are appended in the order in which Choose lists them, diffuse before emission.
    for (const std::string& texture : choice.textures)
        instance->m_textures.push_back(ZR::TextureManager::GetInstance()->GetTexture(ToPvrName(texture), true));
    return instance;
}
