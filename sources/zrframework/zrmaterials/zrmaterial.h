#pragma once

#include "zrframework/zrmaterials/zrparameter.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <map>

namespace pugi
{
class xml_node;
}

namespace ZR
{
class Material;
class MaterialInstance;
using MaterialPtr = std::shared_ptr<Material>;
using MaterialInstancePtr = std::shared_ptr<MaterialInstance>;

/// A program with a table of its uniforms as typed parameters. Made by `MaterialManager`. Frame thread only.
class Material : public std::enable_shared_from_this<Material>
{
public:
    Material(std::string name, Program* program);

    /// An instance without textures, all of whose values are zero.
    MaterialInstancePtr CreateInstance(const std::string& name);

    /// Null or -1 if the program has no such uniform. An array is found as "name" and as "name[0]".
    const Parameter* FindParameter(std::string_view name) const;
    int GetParameterIndex(std::string_view name) const;
    const Parameter* GetParameter(int index) const { return &m_parameters.at(size_t(index)); }
    const std::vector<Parameter>& GetParameters() const { return m_parameters; }

    /// Takes defaults and global flags from the element's "parameter" children.
    void ReadParameters(const pugi::xml_node& element);

    const std::string& GetName() const { return m_name; }
    Program* GetProgram() const { return m_program; }
    /// What the description gave, laid out as an instance's values.
    const std::vector<Parameter::Slot>& GetDefaults() const { return m_defaults; }

private:
    std::string m_name;
    std::vector<Parameter> m_parameters;
    std::vector<Parameter::Slot> m_defaults;
    std::map<std::string, int, std::less<>> m_parameterIndex;
    Program* m_program;
};

/// One set of values and textures for a material.
class MaterialInstance
{
public:
    MaterialInstance(std::string name, MaterialPtr material);

    /// Makes the program current, uploads every parameter and binds the textures.
    void Bind() const;
    void UnbindTextures() const;

    /// Sets a parameter, a global one for all materials. A name that the material lacks is skipped.
    void Set(std::string_view name, int value);
    void Set(std::string_view name, float value);
    void Set(std::string_view name, const glm::vec2& value);
    void Set(std::string_view name, const glm::vec3& value);
    void Set(std::string_view name, const glm::vec4& value);
    void Set(std::string_view name, const glm::mat3& value);
    void Set(std::string_view name, const glm::mat4& value);

    int GetParameterIndex(std::string_view name) const { return m_material->GetParameterIndex(name); }
    Parameter::Slot* GetValues() { return m_values.data(); }
    const std::string& GetName() const { return m_name; }
    const MaterialPtr& GetMaterial() const { return m_material; }
    Program* GetProgram() const { return m_material->GetProgram(); }

    /// Texture i goes on unit i.
    std::vector<TexturePtr> m_textures;

private:
    template <class Setter, class T>
    void SetByName(std::string_view name, Setter setter, const T& value);

    std::string m_name;
    MaterialPtr m_material;
    std::vector<Parameter::Slot> m_values;
};
} // namespace ZR
