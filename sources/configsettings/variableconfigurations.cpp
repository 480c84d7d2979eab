/*
 * Holds settings in one map per type, keyed by a hash of the name, and converts them to and from
 * XML. ForEachType ties each map to its element name, and both loading and saving go through it.
 * Loading ends in Set for each element, and Get falls back on ConfigManager for a missing
 * variable, which leads back to Set. The mutex is held inside Find, Set and ToXml, and not across
 * calls to ConfigManager.
 */
#include "configsettings/variableconfigurations.h"

#include "configsettings/configmanager.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrparameterreader.h"

#include <pugixml.hpp>
#include <xxhash.h>

#include <array>
#include <sstream>
#include <string_view>

namespace
{
// Keys stay in memory; the XML carries the full names.
constexpr uint32_t k_nameSeed = 0x1234567;
constexpr const char* k_rootName = "config";

/// The element name of each of the typed maps, in their order.
constexpr std::array k_typeWords = {"bool", "int", "float", "vec2", "vec3", "vec4", "quat", "mat3", "mat4", "string"};

// Visits the maps from left to right, which keeps each word with its map. The assertion compares
// the counts only, so a new type needs its word at the same position in the list.
template <typename Maps, typename Visitor>
void ForEachType(Maps& maps, Visitor visit)
{
    static_assert(std::tuple_size_v<Maps> == k_typeWords.size());
    auto word = k_typeWords.begin();
    std::apply([&](auto&... map) { (visit(*word++, map), ...); }, maps);
}

/// Hosts pass names through unchecked.
const char* OrEmpty(const char* name) { return name ? name : ""; }

uint32_t KeyOf(std::string_view name) { return XXH32(name.data(), name.size(), k_nameSeed); }

/// The root element, or a null node unless the whole file parses.
pugi::xml_node ReadRoot(const ZR::FileHandle& file, pugi::xml_document& document)
{
    // May go out of scope on return, since `load_buffer` copies it. The document has to outlive
    // the node, which only points into it, and so belongs to the caller.
    std::string text;
    if (!file.Valid() || !file.ReadAll(text) || !document.load_buffer(text.data(), text.size()))
        return {};
    // A file with another root element gives a null node as well.
    return document.child(k_rootName);
}
} // namespace

template <typename T>
std::optional<T> VariableConfigurations::Find(const char* name) const
{
    const Key key = KeyOf(OrEmpty(name));
    const std::lock_guard lock(m_mutex);
    const auto& values = std::get<std::map<Key, T>>(m_values);
    const auto found = values.find(key);
    return found != values.end() ? std::optional(found->second) : std::nullopt;
}

// The template is defined in this file, so other files can link only to the types listed here. The
// vec4, quat and matrix maps are loaded and saved but have no such entry.
template std::optional<bool> VariableConfigurations::Find(const char*) const;
template std::optional<int> VariableConfigurations::Find(const char*) const;
template std::optional<float> VariableConfigurations::Find(const char*) const;
template std::optional<glm::vec2> VariableConfigurations::Find(const char*) const;
template std::optional<glm::vec3> VariableConfigurations::Find(const char*) const;
template std::optional<std::string> VariableConfigurations::Find(const char*) const;

template <typename T>
T VariableConfigurations::Get(const char* name)
{
    if (std::optional<T> value = Find<T>(name))
        return *std::move(value);

    QZWARNING("Trying to get a variable \"%s\" that does not exist!!! Trying to reset it", OrEmpty(name));
    // Called without the mutex, because the reset comes back to Set. It fills
    // `ConfigManager::m_variables`, so it is the second lookup on that object that can succeed. A
    // default stored under another type does not help either.
    ConfigManager::ResetVariable(name);
    if (std::optional<T> value = Find<T>(name))
        return *std::move(value);

    QZWARNING("Reset of settings didn't help. Stopping");
    return T{};
}

template <typename T>
void VariableConfigurations::Set(const char* name, const T& value)
{
    const Key key = KeyOf(OrEmpty(name));
    const std::lock_guard lock(m_mutex);
    // Value and name change under one lock, so ToXml finds a name for each key it meets.
    std::get<std::map<Key, T>>(m_values).insert_or_assign(key, value);
    m_variableNames[key] = OrEmpty(name);
}

bool VariableConfigurations::GetBool(const char* name) { return Get<bool>(name); }

void VariableConfigurations::SetBool(const char* name, const bool& value) { Set(name, value); }

int VariableConfigurations::GetInt(const char* name) { return Get<int>(name); }

void VariableConfigurations::SetInt(const char* name, const int& value) { Set(name, value); }

float VariableConfigurations::GetFloat(const char* name) { return Get<float>(name); }

void VariableConfigurations::SetFloat(const char* name, const float& value) { Set(name, value); }

glm::vec2 VariableConfigurations::GetVec2(const char* name) { return Get<glm::vec2>(name); }

void VariableConfigurations::SetVec2(const char* name, const glm::vec2& value) { Set(name, value); }

glm::vec3 VariableConfigurations::GetVec3(const char* name) { return Get<glm::vec3>(name); }

void VariableConfigurations::SetVec3(const char* name, const glm::vec3& value) { Set(name, value); }

std::string VariableConfigurations::GetString(const char* name) { return Get<std::string>(name); }

void VariableConfigurations::SetString(const char* name, const std::string& value) { Set(name, value); }

bool VariableConfigurations::Load(ZR::FileHandle file)
{
    pugi::xml_document document;
    const pugi::xml_node root = ReadRoot(file, document);
    // A null root has no children, so a file that does not parse changes nothing.
    for (const pugi::xml_node& element : root.children())
        LoadElement(element);
    return !root.empty();
}

void VariableConfigurations::LoadElement(const pugi::xml_node& element)
{
    const ZR::ParameterReader reader(element.attribute("value").value());
    // This walks the tuple and not the contents of the maps, so it needs no lock; Set takes it for
    // the one map that matches. An element whose name is not a type word is ignored.
    ForEachType(m_values, [&]<typename T>(std::string_view word, const std::map<Key, T>&) {
        if (word == element.name())
            Set(element.attribute("name").value(), reader.As<T>());
    });
}

bool VariableConfigurations::ResetVariable(ZR::FileHandle file, const char* name)
{
    pugi::xml_document document;
    const pugi::xml_node element = ReadRoot(file, document).find_child_by_attribute("name", OrEmpty(name));
    // If nothing was found, the null element's name is empty and matches no type, so nothing is
    // set.
    LoadElement(element);
    return !element.empty();
}

bool VariableConfigurations::Save(ZR::FileHandle file) const
{
    return file.Valid() && file.WriteString(ToXml()) && file.FlushChecked();
}

std::string VariableConfigurations::ToXml() const
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(k_rootName);

    // Held until the end, so the text shows one moment and not half of a change.
    const std::lock_guard lock(m_mutex);
    ForEachType(m_values, [&](const char* word, const auto& values) {
        for (const auto& [key, value] : values)
        {
            pugi::xml_node element = root.append_child(word);
            // `at` adds no entry, as a const method requires. The document copies both strings, so
            // the temporary text of the value may go.
            element.append_attribute("name") = m_variableNames.at(key).c_str();
            element.append_attribute("value") = ZR::ParameterToString(value).c_str();
        }
    });

    std::ostringstream text;
    document.save(text, "\t", pugi::format_indent);
    return std::move(text).str();
}
