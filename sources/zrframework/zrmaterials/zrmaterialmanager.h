#pragma once

#include "zrframework/zrmaterials/zrmaterial.h"

namespace ZR
{
/// Makes materials, and holds the values of the parameters that they share. Frame thread only.
class MaterialManager
{
public:
    static MaterialManager* GetInstance();

    MaterialPtr CreateMaterial(const std::string& name, Program* program);
    /// From `<material name><shader fs vs/><parameter name type value global/>...</material>`.
    MaterialPtr CreateMaterialFromXml(const pugi::xml_node& element);

    /// Makes `parameter` take its value from the global of that name; it keeps its own location. A parameter whose
    /// type differs from the global's is logged and stays as it is.
    void RegisterGlobal(const std::string& name, Parameter& parameter);

    /// Null if no material has declared it. Its setters go with `GetGlobalValues`.
    const Parameter* FindGlobal(std::string_view name) const;
    /// Valid until the next registration.
    Parameter::Slot* GetGlobalValues() { return m_globalValues.data(); }

private:
    std::map<std::string, Parameter, std::less<>> m_globals;
    std::vector<Parameter::Slot> m_globalValues;
};
} // namespace ZR
