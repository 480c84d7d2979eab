#pragma once

#include "datalibraries/storage/recordlist.h"

#include <cstdint>
#include <utility>

namespace ProjectIO
{
class Project;
}

/// The version of new records. The host may change it.
extern uint32_t k_shaderSettingLibraryVersion;

#ifndef SWIG
/// A project's look, as its database holds it.
struct ShaderSettingRecord
{
    bool HasColorSwitch() const { return version > 1; }
    void Serialise(ZRSerialisation::Serialiser& s);

    uint32_t version = k_shaderSettingLibraryVersion;
    std::string name;
    std::string activeRenderer;
    int32_t palette = 0;
    /// Complete keys, which begin with the experiment that they came from, and their values.
    std::vector<std::pair<std::string, std::string>> renders;
    std::vector<int32_t> colorSwitch;
};
#endif

/// Looks saved from one project for use on others, in order. A name stands for the first look that has it. For one
/// thread at a time. A change that cannot be saved throws.
class ShaderSettingLibrary
{
public:
    void ReloadLibrary() { m_records.Reload(); }

    std::vector<std::string> GetShaderSettingNames() const { return m_records.GetNames<std::string>(); }
    bool HasShaderSetting(const std::string& name) const { return m_records.Find(name) != nullptr; }

    /// These two act on the project's current experiment.
    bool AddShaderSetting(const std::string& name, ProjectIO::Project& project);
    void LoadShaderSetting(const std::string& name, ProjectIO::Project& project);

    void RemoveShaderSetting(const std::string& name) { m_records.Remove(name); }
    void IncreasePosition(const std::string& name) { m_records.Move(name, +1); }
    void DecreasePosition(const std::string& name) { m_records.Move(name, -1); }

private:
    RecordList<ShaderSettingRecord> m_records{"shaderSettings/ShaderSettingRecords.bin"};
};
