#include "datalibraries/pythonscriptlibrary.h"

#include "datalibraries/storage/scriptfolder.h"

namespace
{
constexpr ScriptFolder k_scripts{"pythonScripts", ".py"};
}

void PythonScriptLibrary::ReloadLibrary()
{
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
    m_records.Append({path, name});
    m_isDirty = true;
    return true;
}

void PythonScriptLibrary::RemoveScript(const std::string& name)
{
    if (!m_records.Remove(name))
        return;
    m_isDirty = true;
    if (const std::optional<fs::path> file = k_scripts.FileOf(name))
        LibraryFiles::Delete(*file);
}
