#pragma once

#include "datalibraries/storage/recordlist.h"

#ifndef SWIG
struct PythonScriptRecord
{
    void Serialise(ZRSerialisation::Serialiser& s) { s(name, path); }

    std::string path;
    /// The script's file is "pythonScripts/<name>.py".
    std::string name;
};
#endif

/// The user's Python scripts, in order. For one thread at a time. A change that cannot be saved throws.
class PythonScriptLibrary
{
public:
    /// Looks at the script files only if there is no records file.
    void ReloadLibrary();

    std::vector<boost::filesystem::path> GetScriptNames() const;
    bool HasScript(const std::string& name) const { return m_records.Find(name) != nullptr; }

    /// Only lists it; the caller provides the file. False for a name that leads out of the folder.
    bool AddScript(const std::string& name, const std::string& path);
    /// Deletes its file too.
    void RemoveScript(const std::string& name);
    void IncreasePosition(const std::string& name) { m_isDirty |= m_records.Move(name, +1); }
    void DecreasePosition(const std::string& name) { m_isDirty |= m_records.Move(name, -1); }

    /// Set by every change; the host clears it.
    bool GetIsDirty() const { return m_isDirty; }
    void SetIsDirty(bool isDirty) { m_isDirty = isDirty; }

private:
    RecordList<PythonScriptRecord> m_records{"pythonScripts/PythonScriptRecords.bin"};
    bool m_isDirty = false;
};
