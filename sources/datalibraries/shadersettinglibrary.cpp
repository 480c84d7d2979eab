/*
 * Copies a project's look from its database into a named record, and writes such a record into
 * another project. Saved render keys carry the experiment they came from, so loading strips it and
 * scopes each key to the current experiment.
 */
#include "datalibraries/shadersettinglibrary.h"

#include "projectfileio/project.h"

uint32_t k_shaderSettingLibraryVersion = 2;

namespace
{
constexpr const char* k_activeRenderer = "activeRenderer";
constexpr const char* k_palette = "palette";
constexpr const char* k_renders = "renders::";
constexpr const char* k_colorSwitch = "colorSwitch::";

/// The key without its experiment, whose name may itself hold the word "renders".
std::string_view WithoutExperiment(std::string_view key)
{
    // "Trenders::renders::gain" is cut at index 8, where "::renders::" starts, and two characters
    // later "renders::gain" remains. A key without that separator is returned whole.
    const size_t separator = key.find(std::string("::") + k_renders);
    return separator == key.npos ? key : key.substr(separator + 2);
}
} // namespace

void ShaderSettingRecord::Serialise(ZRSerialisation::Serialiser& s)
{
    s(version, name, activeRenderer, palette, renders);
    // The version has to be serialised before this test, because on reading it tells whether the
    // field follows. A version 1 record ends after its renders.
    if (HasColorSwitch())
        s(colorSwitch);
}

bool ShaderSettingLibrary::AddShaderSetting(const std::string& name, ProjectIO::Project& project)
{
    const ProjectIO::DBAccessor database = project.GetDBAccessor();
    ShaderSettingRecord record;
    record.name = name;
    record.activeRenderer = database.GetString(database.ScopedKey(k_activeRenderer));
    record.palette = database.GetInt(k_palette, 0);
    database.GetStringsWithPrefix(database.ScopedKey(k_renders), record.renders);
    record.colorSwitch = database.GetIntList(database.ScopedKey(k_colorSwitch));
    m_records.Append(std::move(record));
    return true;
}

void ShaderSettingLibrary::LoadShaderSetting(const std::string& name, ProjectIO::Project& project)
{
    const ShaderSettingRecord* record = m_records.Find(name);
    if (!record)
        return;

    ProjectIO::DBAccessor database = project.GetDBAccessor();
    // The values are gathered in one batch and handed over by a single `Write`. Nothing is
    // removed, so render keys that the record lacks stay in the project.
    ProjectIO::DBBatch look;
    look.PutRecord(database.ScopedKey(k_activeRenderer), record->activeRenderer);
    look.PutRecord(database.ScopedKey(k_palette), record->palette);
    for (const auto& [key, value] : record->renders)
        look.PutRecord(database.ScopedKey(WithoutExperiment(key)), value);
    if (record->HasColorSwitch())
        look.PutRecord(database.ScopedKey(k_colorSwitch), record->colorSwitch);
    if (!database.Write(look))
        QZERROR("The shader setting \"%s\" could not be stored in the project.", name.c_str());
}
