#pragma once

#include "datalibraries/storage/recordlist.h"

/// The named texts that the teleprompter shows, in order. For one thread at a time. A name that is not listed, or that
/// leads out of the folder, changes nothing; a change that cannot be saved throws.
class TeleprompterScriptLibrary
{
public:
    /// Looks at the script files only if there is no records file.
    void ReloadLibrary();

    std::vector<boost::filesystem::path> GetScriptNames() const;
    bool HasScript(const std::string& name) const { return m_records.Find(name) != nullptr; }
    /// Throws as `ZRSerialisation` does if its file is missing or damaged.
    std::string GetScript(const std::string& name) const;

    /// These two refuse a name that is taken.
    bool CreateScript(const std::string& name, const char* text);
    void RenameScript(const std::string& oldName, const std::string& newName);
    void ReplaceScriptText(const std::string& name, const char* text);
    void RemoveScript(const std::string& name);
    void IncreasePosition(const std::string& name) { m_isDirty |= m_records.Move(name, +1); }
    void DecreasePosition(const std::string& name) { m_isDirty |= m_records.Move(name, -1); }

    /// Set by every change; whoever shows the list clears it.
    bool GetIsDirty() const { return m_isDirty; }
    void SetIsDirty(bool isDirty) { m_isDirty = isDirty; }

private:
    struct Record
    {
        void Serialise(ZRSerialisation::Serialiser& s) { s(name, path, reserved); }

        std::string path;
        std::string name;
        std::string reserved;
    };

    RecordList<Record> m_records{"scripts/ScriptRecords.bin"};
    bool m_isDirty = false;
};
