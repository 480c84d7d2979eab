#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace ZR
{
/// Reads the text form that all our documents give to typed values: "True" or "False", or numbers apart by white
/// space (a quaternion's w first, a matrix column by column). Unreadable or missing numbers are 0, surplus ones are
/// ignored, and the locale has no say.
class ParameterReader
{
public:
    explicit ParameterReader(std::string text) : m_string(std::move(text)) {}

    /// Also takes "1" and "0". Any other text fails an assertion and is false.
    void GetBool(bool& value) const;
    void GetInt(int& value) const;
    void GetFloat(float& value) const;
    void GetVec2(glm::vec2& value) const;
    void GetVec3(glm::vec3& value) const;
    void GetVec4(glm::vec4& value) const;
    void GetQuat(glm::quat& value) const;
    void GetMat3(glm::mat3& value) const;
    void GetMat4(glm::mat4& value) const;
    void GetString(std::string& value) const;

    /// The value as any of the ten types above.
    template <typename T>
    T As() const;

    int GetComponentCount() const;
    std::vector<std::string> Split() const;

private:
    std::string m_string;
};

/// The text that `ParameterReader` reads. Floats get six decimals.
std::string ParameterToString(bool value);
std::string ParameterToString(int value);
std::string ParameterToString(float value);
std::string ParameterToString(const glm::vec2& value);
std::string ParameterToString(const glm::vec3& value);
std::string ParameterToString(const glm::vec4& value);
std::string ParameterToString(const glm::quat& value);
std::string ParameterToString(const glm::mat3& value);
std::string ParameterToString(const glm::mat4& value);
inline std::string ParameterToString(const std::string& value) { return value; }
std::string ParameterToString(const char* value) = delete; // It would be taken for a bool.
} // namespace ZR
