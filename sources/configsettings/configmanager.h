#pragma once

#include "configsettings/variableconfigurations.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>

/// The user's settings: kept in "config.xml", with defaults from "DefaultVarConfig.xml" in the data archive.
///
/// Thread-safe. Every set is on disk before it returns; a save that fails is logged and leaves the old file whole.
class ConfigManager
{
public:
    /// Clears the variable-changed callback; loads nothing.
    static void Init();

    /// Loads the settings, creating them from the defaults on a first start, and the constants.
    static void LoadConfig();
    static void SaveConfig();

    /// Restores the variables that have a default, and saves.
    static void ResetConfig();
    static void ResetVariable(const char* name);

    /// Copies "config.xml" to "temp_config.xml" and returns the path of the copy.
    static boost::filesystem::path CreateTempConfig();

    /// Copies "temp_config.xml" back. It takes effect at the next `LoadConfig`.
    static void CopyTempToConfig();

    /// Called after each set, on the thread that made it, with no lock held.
    static void SetVariableChangedCallback(const std::function<void()>& callback);

    static bool GetBoolVariable(const char* name);
    static int GetIntVariable(const char* name);
    static float GetFloatVariable(const char* name);
    static glm::vec2 GetVec2Variable(const char* name);
    static glm::vec3 GetVec3Variable(const char* name);
    static std::string GetStringVariable(const char* name);

    static void SetBoolVariable(const char* name, bool value);
    static void SetIntVariable(const char* name, int value);
    static void SetFloatVariable(const char* name, float value);
    static void SetVec2Variable(const char* name, const glm::vec2& value);
    static void SetVec3Variable(const char* name, const glm::vec3& value);
    static void SetStringVariable(const char* name, const std::string& value);

#ifndef SWIG
    /// A setting that must be known before the data archive, and with it the defaults, can be read. Looks in
    /// "config.xml" if the settings are not loaded yet; writes and logs nothing.
    static std::string GetEarlyStringVariable(const char* name, const std::string& fallback);

    /// While off, changes stay in memory and "config.xml" is left as it is. On at first.
    static void SetPersistent(bool persistent);
#endif

    static VariableConfigurations m_variables;
    static VariableConfigurations m_constants;

    /// Change it through `SetVariableChangedCallback`, which is safe against sets on other threads.
    static std::function<void()> m_variableChangedCallback;
};
