#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <map>
#include <string>
#include <variant>

namespace pugi
{
class xml_node;
}

/// The value of an element `<parameter name type value/>` of "Toolchain.xml". Empty if the type is unknown.
struct ToolParameter
{
    bool IsEmpty() const { return value.index() == 0; }

    /// Zero, or the empty text, if it is of another type.
    template <class T>
    T As() const
    {
        return std::holds_alternative<T>(value) ? std::get<T>(value) : T{};
    }

    std::variant<std::monostate, int, float, std::string, glm::vec2, glm::vec3, glm::vec4, glm::quat, glm::mat3,
                 glm::mat4>
        value;
};

using ToolParameterMap = std::map<std::string, ToolParameter>;

ToolParameter CreateToolParameter(const pugi::xml_node& parameter);
/// Of the element's children; a later one replaces an earlier one of its name.
ToolParameterMap ReadToolParameters(const pugi::xml_node& element);
/// An empty one if the name is absent.
const ToolParameter& GetToolParameter(const ToolParameterMap& parameters, const std::string& name);
bool HasToolParameter(const ToolParameterMap& parameters, const std::string& name);
