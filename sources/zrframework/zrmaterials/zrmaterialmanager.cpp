/*
 * Builds materials from a program or an XML element and keeps one array of slots for the globals.
 * While a material reads its parameters, it calls back into `RegisterGlobal`, which redirects the
 * parameter to a shared offset.
 */
#include "zrframework/zrmaterials/zrmaterialmanager.h"

#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshadermanager.h"

#include <pugixml.hpp>

namespace ZR
{
MaterialManager* MaterialManager::GetInstance()
{
    static MaterialManager instance;
    return &instance;
}

MaterialPtr MaterialManager::CreateMaterial(const std::string& name, Program* program)
{
    // `Material` uses `shared_from_this`, so it must be born in a `shared_ptr`. Its constructor
    // dereferences `program`, which may not be null.
    return std::make_shared<Material>(name, program);
}

MaterialPtr MaterialManager::CreateMaterialFromXml(const pugi::xml_node& element)
{
    const pugi::xml_node shader = element.child("shader");
    Program* program =
        ShaderManager::GetInstance()->GetProgram(shader.attribute("fs").value(), shader.attribute("vs").value());

    MaterialPtr material = CreateMaterial(element.attribute("name").value(), program);
    material->ReadParameters(element);
    return material;
}

void MaterialManager::RegisterGlobal(const std::string& name, Parameter& parameter)
{
    if (const Parameter* global = FindGlobal(name))
    {
        if (global->GetType() == parameter.GetType())
            parameter.MakeGlobal(global->GetOffset());
        else
            QZERROR("The global parameter '%s' already has another type", name.c_str());
        return;
    }

    // With 4 slots in use, a new mat4 gets offset 4 and the array grows to 20, the new slots being
    // zero. The copy in the map is made last, so that it carries the global offset.
    parameter.MakeGlobal(uint32_t(m_globalValues.size()));
    m_globalValues.resize(m_globalValues.size() + parameter.GetSlotCount());
    m_globals.emplace(name, parameter);
}

const Parameter* MaterialManager::FindGlobal(std::string_view name) const
{
    const auto found = m_globals.find(name);
    return found == m_globals.end() ? nullptr : &found->second;
}
} // namespace ZR
