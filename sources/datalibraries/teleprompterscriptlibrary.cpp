/*
 * Keeps each script in a file of its own, with a list of records that decides which names exist
 * and in what order. `k_scripts` derives the file from the name. Creating and renaming deal with
 * the file first and the record second, and changes raise a flag for whoever shows the list.
 */
#include "datalibraries/teleprompterscriptlibrary.h"

#include "datalibraries/storage/scriptfolder.h"

namespace
{
constexpr ScriptFolder k_scripts{"scripts", ".txt"};

/// Despite its extension, the file holds a serialised string.
void WriteScript(const fs::path& file, const char* text)
{
    // A null text is stored as an empty script; building a string from a null pointer is
    // undefined.
    LibraryFiles::WriteRecord(file, std::string(text ? text : ""));
}
} // namespace

void TeleprompterScriptLibrary::ReloadLibrary()
{
    // Adding to the flag keeps an earlier change visible if this reload brings nothing new.
    m_isDirty |= m_records.Reload([] { return k_scripts.Discover<Record>(); });
}

std::vector<boost::filesystem::path> TeleprompterScriptLibrary::GetScriptNames() const
{
    return m_records.GetNames<fs::path>();
}

std::string TeleprompterScriptLibrary::GetScript(const std::string& name) const
{
    std::string text;
    ZRSerialisation::Read(LibraryFiles::Open(k_scripts.FileOf(name).value_or("")), text);
    return text;
}

bool TeleprompterScriptLibrary::CreateScript(const std::string& name, const char* text)
{
    const std::optional<fs::path> file = k_scripts.FileOf(name);
    // The disk is asked as well as the list, so a file without a record is not overwritten.
    if (!file || HasScript(name) || LibraryFiles::Exists(*file))
        return false;

    WriteScript(*file, text);
    m_records.Append({k_scripts.PathOf(name) + k_scripts.extension, name, ""});
    m_isDirty = true;
    return true;
}

void TeleprompterScriptLibrary::RenameScript(const std::string& oldName, const std::string& newName)
{
    const std::optional<fs::path> from = k_scripts.FileOf(oldName);
    const std::optional<fs::path> to = k_scripts.FileOf(newName);
    // The move stands last in the condition, so it runs only after the other checks have passed.
    if (!from || !to || !HasScript(oldName) || HasScript(newName) || !LibraryFiles::Move(*from, *to))
        return;

    try
    {
        m_isDirty |= m_records.Rename(oldName, newName);
    }
    catch (...)
    {
        // The record still has the old name, so the file goes back to it before the caller learns
        // of the failure.
        LibraryFiles::Move(*to, *from);
        throw;
    }
}

void TeleprompterScriptLibrary::ReplaceScriptText(const std::string& name, const char* text)
{
    const std::optional<fs::path> file = k_scripts.FileOf(name);
    if (!file || !HasScript(name))
        return;
    WriteScript(*file, text);
    m_isDirty = true;
}

void TeleprompterScriptLibrary::RemoveScript(const std::string& name)
{
    m_isDirty |= k_scripts.Remove(m_records, name);
}
