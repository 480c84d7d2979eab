/*
 * Turns parameter elements into typed values: the "type" attribute selects a reader, which parses
 * the "value" text into the matching alternative of the variant.
 */
#include "toolchain/toolfactory/toolparameters.h"

#include "zrframework/zrparameterreader.h"

#include <pugixml.hpp>

namespace
{
template <class T>
ToolParameter Read(const char* text)
{
    return {ZR::ParameterReader(text).As<T>()};
}
} // namespace

ToolParameter CreateToolParameter(const pugi::xml_node& parameter)
{
    // Built once. The keys are views of string literals, so they stay valid for the whole run.
    static const std::map<std::string_view, ToolParameter (*)(const char*)> readers = {
        {"int", Read<int>},        {"float", Read<float>},    {"string", Read<std::string>},
        {"vec2", Read<glm::vec2>}, {"vec3", Read<glm::vec3>}, {"vec4", Read<glm::vec4>},
        {"quat", Read<glm::quat>}, {"mat3", Read<glm::mat3>}, {"mat4", Read<glm::mat4>}};

    const auto reader = readers.find(parameter.attribute("type").value());
    return reader != readers.end() ? reader->second(parameter.attribute("value").value()) : ToolParameter();
}

ToolParameterMap ReadToolParameters(const pugi::xml_node& element)
{
    ToolParameterMap parameters;
    for (const pugi::xml_node parameter : element.children("parameter"))
        parameters[parameter.attribute("name").value()] = CreateToolParameter(parameter);
    return parameters;
}

const ToolParameter& GetToolParameter(const ToolParameterMap& parameters, const std::string& name)
{
    // Static, because the function returns a reference that must outlive the call. A found value
    // is instead valid only as long as its entry in the caller's map.
    static const ToolParameter absent;
    const auto found = parameters.find(name);
    return found != parameters.end() ? found->second : absent;
}

// Also true for a parameter of unknown type, which is stored empty.
bool HasToolParameter(const ToolParameterMap& parameters, const std::string& name) { return parameters.contains(name); }
