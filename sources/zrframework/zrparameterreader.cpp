/*
 * Converts between the text of typed values and the values themselves, in both directions. Vectors
 * and matrices are split into words at white space and parsed float by float, and writing joins
 * them again in the same order. `As` picks the reader by the requested type. Numbers go through
 * `from_chars` and `to_chars`, which ignore the locale, so a decimal comma set by the host cannot
 * change a document.
 */
#include "zrframework/zrparameterreader.h"

#include "zrframework/zrverify.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <tuple>

namespace ZR
{
namespace
{
// The characters that `isspace` accepts in the "C" locale.
constexpr std::string_view k_whiteSpace = " \t\n\v\f\r";
// Anything finer is lost on a round trip: 0.0000001 is written as "0.000000" and read as 0.
constexpr int k_decimals = 6;

bool RemovePrefix(std::string_view& text, std::string_view prefix)
{
    const bool present = text.starts_with(prefix);
    if (present)
        text.remove_prefix(prefix.size());
    return present;
}

/// As `atof` in the "C" locale, whichever locale the host has set.
float ParseFloat(std::string_view text)
{
    // For blank text the search gives `npos`, and `min` turns that into removing everything.
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(k_whiteSpace)));
    // `from_chars` takes neither a plus sign nor "0x", and in "-0x1.8p1" the sign stands before
    // the prefix, so both are removed by hand. That text leaves "1.8p1", which is 1.5 * 2 = 3, and
    // the result is -3.
    const bool negative = RemovePrefix(text, "-");
    if (!negative)
        RemovePrefix(text, "+");
    const bool hexadecimal = RemovePrefix(text, "0x") || RemovePrefix(text, "0X");

    // Stays 0 if nothing can be parsed, as `from_chars` then leaves its output alone. Text after a
    // number is ignored: "2.5m" gives 2.5.
    double magnitude = 0;
    // `from_chars` would accept a minus sign of its own and read "+-5" as -5; here a second sign
    // gives 0.
    if (!text.starts_with('-'))
        std::from_chars(text.data(), text.data() + text.size(), magnitude,
                        hexadecimal ? std::chars_format::hex : std::chars_format::general);
    return static_cast<float>(negative ? -magnitude : magnitude);
}

template <typename T>
auto Components(T& value)
{
    return std::span(glm::value_ptr(value), sizeof(T) / sizeof(float));
}

// Writes each component, since `As` passes in an uninitialised value: "1 2" read as a vec3 is (1,
// 2, 0).
void ParseFloats(const std::vector<std::string>& words, std::span<float> components)
{
    for (size_t i = 0; i < components.size(); ++i)
        components[i] = i < words.size() ? ParseFloat(words[i]) : 0;
}

std::string Join(std::span<const float> components)
{
    std::string text;
    for (float component : components)
        text += (text.empty() ? "" : " ") + ParameterToString(component);
    return text;
}
} // namespace

void ParameterReader::GetBool(bool& value) const
{
    // Case counts: "true" fails the check and gives false.
    value = m_string == "True" || m_string == "1";
    QZCHECK(m_string == "True" || m_string == "False" || m_string == "0" || m_string == "1",
            "Wrong string value for Bool variable. Got %s, expected \"True\" or \"False\"", m_string.c_str());
}

void ParameterReader::GetInt(int& value) const
{
    using Limits = std::numeric_limits<int>;
    // `strtoll` saturates at its own limits and the clamp at those of int, so "3000000000" becomes
    // 2147483647. Parsing stops at the first character that is no decimal digit: "2.9" gives 2 and
    // "0x10" gives 0.
    value = static_cast<int>(
        std::clamp<long long>(std::strtoll(m_string.c_str(), nullptr, 10), Limits::min(), Limits::max()));
}

void ParameterReader::GetFloat(float& value) const { value = ParseFloat(m_string); }

void ParameterReader::GetVec2(glm::vec2& value) const { ParseFloats(Split(), Components(value)); }

void ParameterReader::GetVec3(glm::vec3& value) const { ParseFloats(Split(), Components(value)); }

void ParameterReader::GetVec4(glm::vec4& value) const { ParseFloats(Split(), Components(value)); }

void ParameterReader::GetQuat(glm::quat& value) const
{
    // Goes through an array because the order of a quaternion's members in memory need not be w
    // first, as it is in the text.
    std::array<float, 4> wxyz;
    ParseFloats(Split(), wxyz);
    value = glm::quat(wxyz[0], wxyz[1], wxyz[2], wxyz[3]);
}

void ParameterReader::GetMat3(glm::mat3& value) const { ParseFloats(Split(), Components(value)); }

void ParameterReader::GetMat4(glm::mat4& value) const { ParseFloats(Split(), Components(value)); }

void ParameterReader::GetString(std::string& value) const { value = m_string; }

template <typename T>
T ParameterReader::As() const
{
    using R = ParameterReader;
    // `std::get` selects by the pointer's exact type, so each value type may occur here once. A
    // new type needs an entry here and an instantiation below.
    static constexpr std::tuple k_readers{&R::GetBool, &R::GetInt,  &R::GetFloat, &R::GetVec2, &R::GetVec3,
                                          &R::GetVec4, &R::GetQuat, &R::GetMat3,  &R::GetMat4, &R::GetString};
    T value;
    (this->*std::get<void (R::*)(T&) const>(k_readers))(value);
    return value;
}

// The template's body is visible only here; other files can link to just these instantiations.
template bool ParameterReader::As() const;
template int ParameterReader::As() const;
template float ParameterReader::As() const;
template glm::vec2 ParameterReader::As() const;
template glm::vec3 ParameterReader::As() const;
template glm::vec4 ParameterReader::As() const;
template glm::quat ParameterReader::As() const;
template glm::mat3 ParameterReader::As() const;
template glm::mat4 ParameterReader::As() const;
template std::string ParameterReader::As() const;

int ParameterReader::GetComponentCount() const { return static_cast<int>(Split().size()); }

std::vector<std::string> ParameterReader::Split() const
{
    std::vector<std::string> words;
    for (size_t start = m_string.find_first_not_of(k_whiteSpace); start != std::string::npos;)
    {
        const size_t end = m_string.find_first_of(k_whiteSpace, start);
        // For the last word `end` is `npos`; `substr` cuts the huge length to the end of the text,
        // and the next search from `npos` ends the loop.
        words.push_back(m_string.substr(start, end - start));
        start = m_string.find_first_not_of(k_whiteSpace, end);
    }
    return words;
}

std::string ParameterToString(bool value) { return value ? "True" : "False"; }

std::string ParameterToString(int value) { return std::to_string(value); }

std::string ParameterToString(float value)
{
    // With sign, point and six decimals that makes 47 characters, so `to_chars` has room for any
    // finite value.
    std::array<char, 64> text; // The largest float has 39 digits.
    return {text.data(),
            std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, k_decimals).ptr};
}

std::string ParameterToString(const glm::vec2& value) { return Join(Components(value)); }

std::string ParameterToString(const glm::vec3& value) { return Join(Components(value)); }

std::string ParameterToString(const glm::vec4& value) { return Join(Components(value)); }

std::string ParameterToString(const glm::quat& value) { return Join(std::array{value.w, value.x, value.y, value.z}); }

std::string ParameterToString(const glm::mat3& value) { return Join(Components(value)); }

std::string ParameterToString(const glm::mat4& value) { return Join(Components(value)); }
} // namespace ZR
