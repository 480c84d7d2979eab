/*
 * Keeps an ordered list of script records beside the script files themselves, and raises a dirty
 * flag on changes for the host to clear.
 */
#include "datalibraries/pythonscriptlibrary.h"

#include "datalibraries/storage/scriptfolder.h"

namespace
{
constexpr ScriptFolder k_scripts{"pythonScripts", ".py"};
}

void PythonScriptLibrary::ReloadLibrary()
{
    // `|=` keeps a flag that the host has not cleared yet, even if this reload changes nothing.
    m_isDirty |= m_records.Reload([] { return k_scripts.Discover<PythonScriptRecord>(); });
}

std::vector<boost::filesystem::path> PythonScriptLibrary::GetScriptNames() const
{
    return m_records.GetNames<fs::path>();
}

bool PythonScriptLibrary::AddScript(const std::string& name, const std::string& path)
{
    if (!k_scripts.FileOf(name))
        return false;
    // The braces follow the declaration order, path before name, whereas `Serialise` puts the name
    // first.
    m_records.Append({path, name});
    m_isDirty = true;
    return true;
}

void PythonScriptLibrary::RemoveScript(const std::string& name) { m_isDirty |= k_scripts.Remove(m_records, name); }
