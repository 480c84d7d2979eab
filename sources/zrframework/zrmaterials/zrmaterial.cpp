/*
 * Turns a program's uniforms into a table of typed parameters and keeps sets of values to upload
 * through it. `Material` builds the table once and fills its defaults from XML; a
 * `MaterialInstance` has its own slots in the same layout, so one `Parameter` serves both. Setters
 * write to memory, and `Bind` sends the values to the program. The offset of a global counts into
 * the array of `MaterialManager`, so an access has to choose the array first.
 */
#include "zrframework/zrmaterials/zrmaterial.h"

#include "zrframework/zrmaterials/zrmaterialmanager.h"
#include "zrframework/zrparameterreader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace ZR
{
namespace
{
using Slots = std::span<Parameter::Slot>;

/// What does not fit the slots is dropped.
template <class T>
void ParseInto(const ParameterReader& reader, Slots slots)
{
    const T value = reader.As<T>();
    // A vec4 given for a vec2 uniform copies min(16, 8) = 8 bytes; a float given for a vec3 writes
    // one slot and leaves two. Nothing is converted, so the document's type has to match the
    // uniform's.
    if (!slots.empty())
        std::memcpy(slots.data(), &value, std::min(sizeof(T), slots.size_bytes()));
}

const std::map<std::string_view, void (*)(const ParameterReader&, Slots)> k_parsers = {
    {"int", ParseInto<int>},         {"sampler2D", ParseInto<int>},  {"sampler3D", ParseInto<int>},
    {"samplerCube", ParseInto<int>}, {"float", ParseInto<float>},    {"vec2", ParseInto<glm::vec2>},
    {"vec3", ParseInto<glm::vec3>},  {"vec4", ParseInto<glm::vec4>}, {"mat3", ParseInto<glm::mat3>},
    {"mat4", ParseInto<glm::mat4>}};
} // namespace

Material::Material(std::string name, Program* program) : m_name(std::move(name)), m_program(program)
{
    uint32_t slotCount = 0;
    const char* uniformName = nullptr;
    program->BeginUniformIteration();
    while (const Program::UniformInfo* uniform = program->NextUniform(uniformName))
    {
        const std::string_view key = uniformName;
        m_parameterIndex.emplace(key, int(m_parameters.size()));
        // Only the last index is cut off, so "a[0].b[0]" is also found as "a[0].b".
        if (key.ends_with("[0]"))
            m_parameterIndex.emplace(key.substr(0, key.rfind('[')), int(m_parameters.size()));
        // The new parameter's offset is the sum before the addition: a vec3, a float and a mat4
        // get 0, 3 and 4, and 20 slots in all.
        slotCount += m_parameters.emplace_back(*uniform, slotCount).GetSlotCount();
    }
    m_defaults.resize(slotCount);
}

// Needs a material that a `shared_ptr` owns, as `MaterialManager` makes it; otherwise
// `shared_from_this` throws.
MaterialInstancePtr Material::CreateInstance(const std::string& name)
{
    return std::make_shared<MaterialInstance>(name, shared_from_this());
}

const Parameter* Material::FindParameter(std::string_view name) const
{
    const int index = GetParameterIndex(name);
    return index < 0 ? nullptr : GetParameter(index);
}

int Material::GetParameterIndex(std::string_view name) const
{
    const auto found = m_parameterIndex.find(name);
    return found == m_parameterIndex.end() ? -1 : found->second;
}

void Material::ReadParameters(const pugi::xml_node& element)
{
    for (const pugi::xml_node& child : element.children("parameter"))
    {
        const std::string name = child.attribute("name").value();
        const int index = GetParameterIndex(name);
        // A global's offset is no longer one into the defaults.
        if (index < 0 || m_parameters[index].IsGlobal())
            continue;

        Parameter& parameter = m_parameters[index];
        // The value is stored before `RegisterGlobal` replaces the offset used here. An unknown
        // type skips the value, but the global flag still counts.
        if (const auto parser = k_parsers.find(child.attribute("type").value()); parser != k_parsers.end())
            parser->second(ParameterReader(child.attribute("value").value()),
                           Slots(m_defaults).subspan(parameter.GetOffset(), parameter.GetSlotCount()));
        if (child.attribute("global").as_bool())
            MaterialManager::GetInstance()->RegisterGlobal(name, parameter);
    }
}

// The size is read through `m_material` because the argument has been moved from, so `m_material`
// must stay declared before `m_values`.
MaterialInstance::MaterialInstance(std::string name, MaterialPtr material)
    : m_name(std::move(name)), m_material(std::move(material)), m_values(m_material->GetDefaults().size())
{
}

void MaterialInstance::Bind() const
{
    // Has to come first, as `Apply` uploads to the program in use.
    GetProgram()->Use();
    const Parameter::Slot* globalValues = MaterialManager::GetInstance()->GetGlobalValues();
    for (const Parameter& parameter : m_material->GetParameters())
        parameter.Apply(m_values.data(), globalValues);

    for (size_t unit = 0; unit < m_textures.size(); ++unit)
        if (m_textures[unit])
            m_textures[unit]->Bind(int(unit));
}

void MaterialInstance::UnbindTextures() const
{
    // Backwards, which leaves unit 0 active.
    for (auto texture = m_textures.rbegin(); texture != m_textures.rend(); ++texture)
        if (*texture)
            (*texture)->Unbind();
}

// The offset is only valid in the array that the parameter belongs to. The program sees the new
// value at the next `Bind`.
template <class Setter, class T>
void MaterialInstance::SetByName(std::string_view name, Setter setter, const T& value)
{
    if (const Parameter* parameter = m_material->FindParameter(name))
        (parameter->*setter)(parameter->IsGlobal() ? MaterialManager::GetInstance()->GetGlobalValues() : GetValues(),
                             value);
}

// clang-format off
void MaterialInstance::Set(std::string_view name, int value) { SetByName(name, &Parameter::SetInt, value); }
// The argument's type picks the overload: `Set(name, 1)` ends in `SetInt`, which writes nothing to
// a float uniform, so that needs 1.0f.
void MaterialInstance::Set(std::string_view name, float value) { SetByName(name, &Parameter::SetFloat, value); }
void MaterialInstance::Set(std::string_view name, const glm::vec2& value) { SetByName(name, &Parameter::SetVec2, value); }
void MaterialInstance::Set(std::string_view name, const glm::vec3& value) { SetByName(name, &Parameter::SetVec3, value); }
void MaterialInstance::Set(std::string_view name, const glm::vec4& value) { SetByName(name, &Parameter::SetVec4, value); }
void MaterialInstance::Set(std::string_view name, const glm::mat3& value) { SetByName(name, &Parameter::SetMat3, value); }
void MaterialInstance::Set(std::string_view name, const glm::mat4& value) { SetByName(name, &Parameter::SetMat4, value); }
// clang-format on
} // namespace ZR
