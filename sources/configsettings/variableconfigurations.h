#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace pugi
{
class xml_node;
}
namespace ZR
{
class FileHandle;
}

/// Named, typed settings and their XML form (docs/settings.md). Thread-safe.
///
/// A variable is identified by its type and the hash of its name. Getting one that is missing has `ConfigManager`
/// restore it from the defaults; if that does not help, the result is the type's zero value, with a warning.
class VariableConfigurations
{
public:
    bool GetBool(const char* name);
    int GetInt(const char* name);
    float GetFloat(const char* name);
    glm::vec2 GetVec2(const char* name);
    glm::vec3 GetVec3(const char* name);
    std::string GetString(const char* name);

    void SetBool(const char* name, const bool& value);
    void SetInt(const char* name, const int& value);
    void SetFloat(const char* name, const float& value);
    void SetVec2(const char* name, const glm::vec2& value);
    void SetVec3(const char* name, const glm::vec3& value);
    void SetString(const char* name, const std::string& value);

    /// The variable if it is held; nothing is restored or logged. `T` is one of the six types above.
    template <typename T>
    std::optional<T> Find(const char* name) const;

    /// Overwrites the variables that the file holds and keeps the others. False if it is no configuration file.
    bool Load(ZR::FileHandle file);
    void LoadElement(const pugi::xml_node& element);

    /// Loads only the file's first element of that name, whatever its type. False if there is none.
    bool ResetVariable(ZR::FileHandle file, const char* name);

    /// False if the file did not take all of it.
    bool Save(ZR::FileHandle file) const;
    std::string ToXml() const;

private:
    using Key = uint32_t;
    template <typename... Types>
    using MapsOf = std::tuple<std::map<Key, Types>...>;

    template <typename T>
    T Get(const char* name);
    template <typename T>
    void Set(const char* name, const T& value);

    mutable std::mutex m_mutex;
    MapsOf<bool, int, float, glm::vec2, glm::vec3, glm::vec4, glm::quat, glm::mat3, glm::mat4, std::string> m_values;
    std::map<Key, std::string> m_variableNames;
};
