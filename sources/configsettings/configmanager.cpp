/*
 * Keeps the variables in memory and the user's file in step. Loading, saving and resetting go
 * through a UserFiles object, which holds the file mutex for as long as it lives. Getters and
 * setters reach the variables through Variables(), which reads the file on first use. A setter
 * changes the memory, saves, and then calls the callback, which has a mutex of its own.
 */
#include "configsettings/configmanager.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <atomic>
#include <mutex>

VariableConfigurations ConfigManager::m_variables;
VariableConfigurations ConfigManager::m_constants;
std::function<void()> ConfigManager::m_variableChangedCallback;

namespace
{
using ZR::FileSystem;

constexpr ZR::Location::Type k_folder = ZR::Location::LocalAppData;
constexpr const char* k_configFile = "config.xml";
constexpr const char* k_unfinishedFile = "config.tmp";
constexpr const char* k_damagedFile = "config.damaged.xml";
constexpr const char* k_transferFile = "temp_config.xml";
constexpr const char* k_defaultsFile = "DefaultVarConfig.xml";
constexpr const char* k_constantsFile = "ConstantsConfig.xml";

// Not recursive: code that holds it must not call a typed getter, because one that finds nothing
// calls ResetVariable, which takes this mutex again.
std::mutex s_fileMutex;
std::mutex s_callbackMutex;
std::atomic<bool> s_persistent = true;
std::atomic<bool> s_userFileRead = false;

/// Not valid if there is none yet.
ZR::FileHandle OpenUserFile()
{
    if (!FileSystem::IsFile(k_configFile, k_folder))
        return {};
    return FileSystem::OpenFile(k_configFile, ZR::IFile::FILE_READ, k_folder);
}

/// The user's files, held by one thread at a time.
class UserFiles
{
public:
    /// False if there is no "config.xml" or it cannot be read.
    bool Read()
    {
        const bool exists = FileSystem::IsFile(k_configFile, k_folder);
        const bool isRead = exists && ConfigManager::m_variables.Load(OpenUserFile());
        if (exists && !isRead && s_persistent)
        {
            // Moved, not copied: a file that cannot be read cannot be copied either, and must not be written over.
            Print(LogWarning, "The settings in \"%s\" cannot be read; keeping the file as \"%s\"", k_configFile,
                  k_damagedFile);
            FileSystem::Rename(k_configFile, k_damagedFile, k_folder);
        }
        // Set even if nothing could be read. Otherwise each later access would try the file again.
        s_userFileRead = true;
        return isRead;
    }

    /// A program that uses settings without ever loading them must not save over the user's. What it set still wins.
    void ReadOnce()
    {
        // Tested again under the lock, since two threads can both pass the unlocked test in
        // Variables().
        if (s_userFileRead)
            return;
        // Loaded again on top of the file: a variable that is 3 in memory and 5 in the file ends
        // up as 3.
        const std::string alreadySet = ConfigManager::m_variables.ToXml();
        Read();
        ConfigManager::m_variables.Load(ZR::FileHandle::ViewOf(alreadySet));
    }

    void Write()
    {
        if (!s_persistent)
            return;

        // Menus store unchanged values all the time, and comparing is far cheaper than waiting for the disk.
        const fs::path path = FileSystem::GetAbsolutePath(k_configFile, k_folder);
        // The text lists the variables in a fixed order, by type and key, so equal settings give
        // equal text and the comparison below holds.
        const std::string xml = ConfigManager::m_variables.ToXml();
        if (ZR::ReadWholeFile(path) != xml)
            ZR::ReplacePrivateFile(path, xml, path.parent_path() / k_unfinishedFile);
    }

    void RestoreDefaults()
    {
        // Load keeps what the defaults do not name, so variables without a default survive a
        // reset.
        ConfigManager::m_variables.Load(FileSystem::OpenFile(k_defaultsFile));
        Write();
    }

private:
    // Taken on construction. A temporary such as `UserFiles().ReadOnce()` therefore holds it until
    // the end of its statement.
    std::lock_guard<std::mutex> m_lock{s_fileMutex};
};

VariableConfigurations& Variables()
{
    if (!s_userFileRead)
        UserFiles().ReadOnce();
    return ConfigManager::m_variables;
}

void SaveAndNotify()
{
    // Its lock is released on return, so the callback may use the settings. A set made inside the
    // callback calls it again, so it must not set unconditionally.
    ConfigManager::SaveConfig();

    std::unique_lock lock(s_callbackMutex);
    // Copied under the lock and called outside it. The old callback can therefore still run once
    // after another thread has replaced it.
    const std::function<void()> callback = ConfigManager::m_variableChangedCallback;
    lock.unlock();
    if (callback)
        callback();
}
} // namespace

void ConfigManager::Init() { SetVariableChangedCallback({}); }

void ConfigManager::LoadConfig()
{
    // One object covers both steps, so no other thread can save between a failed read and the
    // restored defaults.
    UserFiles files;
    if (!files.Read())
        files.RestoreDefaults();
    m_constants.Load(FileSystem::OpenFile(k_constantsFile));
}

void ConfigManager::SaveConfig()
{
    UserFiles files;
    files.ReadOnce();
    files.Write();
}

void ConfigManager::ResetConfig()
{
    UserFiles files;
    files.ReadOnce();
    files.RestoreDefaults();
}

void ConfigManager::ResetVariable(const char* name)
{
    UserFiles files;
    files.ReadOnce();
    // If the defaults lack the name, the memory stays as it was. Getters come here too when a
    // variable is missing.
    m_variables.ResetVariable(FileSystem::OpenFile(k_defaultsFile), name);
    files.Write();
}

boost::filesystem::path ConfigManager::CreateTempConfig()
{
    const std::lock_guard lock(s_fileMutex);
    // The copy takes over the permissions of the file it replaces.
    const fs::path copy = FileSystem::GetAbsolutePath(k_transferFile, k_folder);
    if (FileSystem::IsFile(k_configFile, k_folder))
        ZR::MakePrivate(copy);
    FileSystem::Copy(k_configFile, k_folder, k_transferFile, k_folder);
    // Returned even if there was no "config.xml" to copy.
    return copy;
}

void ConfigManager::CopyTempToConfig()
{
    const std::lock_guard lock(s_fileMutex);
    // Only the file changes. Call LoadConfig before the next set, since a set saves the variables
    // in memory over the copied file.
    if (s_persistent)
        FileSystem::Copy(k_transferFile, k_folder, k_configFile, k_folder);
}

void ConfigManager::SetVariableChangedCallback(const std::function<void()>& callback)
{
    // Declared before the lock and so destroyed after it: the old callback, swapped in here, is
    // released with the mutex free.
    std::function<void()> replacement = callback;
    const std::lock_guard lock(s_callbackMutex);
    m_variableChangedCallback.swap(replacement);
}

std::string ConfigManager::GetEarlyStringVariable(const char* name, const std::string& fallback)
{
    // Once the file has been read, it has nothing to add, so a missing variable gives the fallback
    // at once.
    if (std::optional<std::string> value = m_variables.Find<std::string>(name); value || s_userFileRead)
        return value.value_or(fallback);

    // A separate object, so that neither the shared variables nor the flag that they are loaded is
    // touched.
    VariableConfigurations onDisk;
    onDisk.Load(OpenUserFile());
    return onDisk.Find<std::string>(name).value_or(fallback);
}

void ConfigManager::SetPersistent(bool persistent) { s_persistent = persistent; }

bool ConfigManager::GetBoolVariable(const char* name) { return Variables().GetBool(name); }

void ConfigManager::SetBoolVariable(const char* name, bool value)
{
    Variables().SetBool(name, value);
    SaveAndNotify();
}

int ConfigManager::GetIntVariable(const char* name) { return Variables().GetInt(name); }

void ConfigManager::SetIntVariable(const char* name, int value)
{
    Variables().SetInt(name, value);
    SaveAndNotify();
}

float ConfigManager::GetFloatVariable(const char* name) { return Variables().GetFloat(name); }

void ConfigManager::SetFloatVariable(const char* name, float value)
{
    Variables().SetFloat(name, value);
    SaveAndNotify();
}

glm::vec2 ConfigManager::GetVec2Variable(const char* name) { return Variables().GetVec2(name); }

void ConfigManager::SetVec2Variable(const char* name, const glm::vec2& value)
{
    Variables().SetVec2(name, value);
    SaveAndNotify();
}

glm::vec3 ConfigManager::GetVec3Variable(const char* name) { return Variables().GetVec3(name); }

void ConfigManager::SetVec3Variable(const char* name, const glm::vec3& value)
{
    Variables().SetVec3(name, value);
    SaveAndNotify();
}

std::string ConfigManager::GetStringVariable(const char* name) { return Variables().GetString(name); }

void ConfigManager::SetStringVariable(const char* name, const std::string& value)
{
    Variables().SetString(name, value);
    SaveAndNotify();
}
