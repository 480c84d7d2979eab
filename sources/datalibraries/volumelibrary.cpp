/*
 * Holds the catalogue in memory: entries by name, project hashes that point to names, and the
 * plain and synced folder lists. Its methods keep these in step with one another and, for a
 * rename, with the project's files on disk. Those that touch the shared state take one recursive
 * mutex, so they can call each other while holding it. Changes are saved at once unless the caller
 * passes false for `save`, as the loading code does while the catalogue is incomplete.
 */
#include "datalibraries/volumelibrary.h"

#include "common/csharpcallback.h"
#include "datalibraries/storage/libraryfiles.h"
#include "projectfileio/project.h"
#include "projectfileio/projectpaths.h"
#include "projectfileio/signing.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <algorithm>

using LibraryEntry = VolumeLibrary::LibraryEntry;

namespace
{
bool IsAtOrBelow(const std::string& displayPath, const std::string& folder)
{
    // The separator matters: "Heart\Left" lies below "Heart", but "Heart2" does not.
    return displayPath == folder || displayPath.starts_with(folder + '\\');
}

bool Contains(const std::vector<std::string>& folders, const std::string& folder)
{
    return std::ranges::find(folders, folder) != folders.end();
}

/// Voxels, masks, snapshot, backup and database go together: whichever stayed behind would be lost to the project.
bool MoveProjectFiles(const fs::path& from, const fs::path& to)
{
    using ProjectIO::ProjectPaths;
    // Nothing is moved if the source is no file or was opened, or if even one file of the target
    // project exists. No file of another project is overwritten that way.
    const ProjectPaths source(from);
    if (!LibraryFiles::IsFile(from) || ProjectIO::WasProjectFileOpened(from) ||
        !ProjectPaths(to).ListExisting().empty())
        return false;

    // Swaps the leading project name and keeps the rest. With `source.name` "Heart" and the target
    // "Lung.qzg", "Heart-a.b" becomes "Lung-a.b". This relies on each listed file name beginning
    // with `source.name`.
    const auto renamed = [&](const fs::path& file) {
        return to.parent_path() / (to.stem().string() + file.filename().string().substr(source.name.size()));
    };
    const std::vector<fs::path> files = source.ListExisting();
    // The search does the moving and stops at the first file that fails, so the files before
    // `stuck` are just those that have moved.
    const auto stuck =
        std::ranges::find_if_not(files, [&](const fs::path& file) { return LibraryFiles::Move(file, renamed(file)); });
    if (stuck == files.end())
        return true;

    // If the third of five files fails, the first two go back and the project keeps its old name.
    std::for_each(files.begin(), stuck, [&](const fs::path& file) { LibraryFiles::Move(renamed(file), file); });
    return false;
}

/// Where the project is afterwards; empty if it could not be renamed.
fs::path RenameProject(const fs::path& path, const std::string& name)
{
    if (!ZR::IsPlainFileName(name))
        return {};
    // Returning the old path counts as success: the caller renames the entry while the file stays
    // as it is.
    if (ZR::EqualsIgnoringCase(path.extension().string(), ".ims") || path.stem() == name)
        return path;
    const fs::path target = path.parent_path() / (name + path.extension().string());
    return MoveProjectFiles(path, target) ? target : fs::path();
}
} // namespace

std::string LibraryEntry::GetTypeString(Type type) { return type == DENSE ? "dense" : type == SPARSE ? "sparse" : ""; }

void VolumeLibrary::PutEntry(const LibraryEntry& entry, const std::string& hash, bool save)
{
    if (entry.name.empty())
        return;

    const std::scoped_lock lock(m_mutex);
    m_entries[entry.name] = entry;
    // Without a hash, existing links stay as they are. A hash that is known already is redirected
    // to this name.
    if (!hash.empty())
        m_hashes[hash] = entry.name;
    if (save)
        SaveLibrary();
}

LibraryEntry VolumeLibrary::GetEntry(const std::string& name) const
{
    const std::scoped_lock lock(m_mutex);
    const auto found = m_entries.find(name);
    return found != m_entries.end() ? found->second : LibraryEntry();
}

bool VolumeLibrary::HasEntry(const std::string& name) const
{
    const std::scoped_lock lock(m_mutex);
    return m_entries.contains(name);
}

// Takes no lock, so the caller must hold it. The pointer leads into the map and dies with its
// entry, which is why the public lookups copy the entry before they unlock.
const LibraryEntry* VolumeLibrary::FindByPath(const std::string& path) const
{
    const auto found = std::ranges::find_if(m_entries, [&](const auto& named) { return named.second.path == path; });
    return found != m_entries.end() ? &found->second : nullptr;
}

LibraryEntry VolumeLibrary::GetEntryFromPath(const std::string& path) const
{
    const std::scoped_lock lock(m_mutex);
    const LibraryEntry* entry = FindByPath(path);
    return entry ? *entry : LibraryEntry();
}

bool VolumeLibrary::HasProjectFile(const std::string& path) const
{
    const std::scoped_lock lock(m_mutex);
    return FindByPath(path) != nullptr;
}

LibraryEntry VolumeLibrary::GetProjectByHash(const std::string& hash) const
{
    const std::scoped_lock lock(m_mutex);
    const auto found = m_hashes.find(hash);
    // The nested call locks again, which the recursive mutex allows.
    return found != m_hashes.end() ? GetEntry(found->second) : LibraryEntry();
}

std::string VolumeLibrary::GetHashByProject(const std::string& name) const
{
    const std::scoped_lock lock(m_mutex);
    // Hashes are the keys here, so finding one by name takes a search through the map. Of several,
    // the first in key order is returned.
    const auto found = std::ranges::find_if(m_hashes, [&](const auto& hash) { return hash.second == name; });
    return found != m_hashes.end() ? found->first : std::string();
}

std::vector<LibraryEntry> VolumeLibrary::GetLibraryEntries() const
{
    const std::scoped_lock lock(m_mutex);
    std::vector<LibraryEntry> entries;
    for (const auto& [name, entry] : m_entries)
        entries.push_back(entry);
    return entries;
}

void VolumeLibrary::DeleteEntry(const std::string& name)
{
    QZCHECK(HasEntry(name), "No such entry in the volume library: %s", name.c_str());

    const std::scoped_lock lock(m_mutex);
    m_hashes.erase(GetHashByProject(name));
    m_entries.erase(name);
    // The reload reads the file, so saving must come first or the erased entry would return. A
    // mandatory project whose file is still in its folder is listed again by that reload.
    SaveLibrary();
    ReloadLibrary();
}

std::string VolumeLibrary::RenameEntry(const std::string& newName, const std::string& path)
{
    const std::scoped_lock lock(m_mutex);
    // If `path` is unknown but `newName` is a listed path, the call is repeated with the two
    // swapped. It goes one level deep at most, as the swapped path is then known.
    if (!HasProjectFile(path))
        return HasProjectFile(newName) ? RenameEntry(path, newName) : std::string();

    LibraryEntry entry = GetEntryFromPath(path);
    // Keeping its own name is no clash for an entry.
    const bool isTaken = newName != entry.name && HasEntry(newName);
    // The files move before the catalogue changes, so a failure here leaves the entry, its hash
    // and the saved library untouched.
    const fs::path newPath = isTaken ? fs::path() : RenameProject(path, newName);
    if (newPath.empty())
    {
        QZWARNING("Cannot rename the project %s to \"%s\": the name is taken or unusable, or the project is in use.",
                  path.c_str(), newName.c_str());
        return {};
    }

    const std::string hash = GetHashByProject(entry.name);
    // The name is the key, so without this the old entry would stay beside the new one. The hash
    // still points to the old name until `PutEntry` redirects it.
    m_entries.erase(entry.name);
    entry.name = newName;
    entry.path = newPath.string();
    // From here on `DeleteFolder` treats the entry like any other. `AddMandatoryProjects` does not
    // set the mark again while the name is listed.
    entry.mandatory = false;
    PutEntry(entry, hash);
    return entry.path;
}

LibraryEntry VolumeLibrary::CreateEntryFromPath(std::string path, std::string name, std::string folder, bool synced)
{
    // The check is needed because `AddFolder` on a listed folder would move it to the end and drop
    // its subfolders.
    if (!Contains(GetFolders(synced), folder))
        AddFolder(folder, synced);

    LibraryEntry entry;
    entry.path = std::move(path);
    entry.name = std::move(name);
    entry.displayPath = std::move(folder);
    return entry;
}

bool VolumeLibrary::ImportProject(fs::path path)
{
    if (!ProjectIO::IsAProjectFile(path))
        return false;

    LibraryEntry entry;
    entry.path = path.string();
    entry.name = path.stem().string();
    entry.isSigned = ProjectIO::IsProjectSigned(path) ? LibraryEntry::SIGNED : LibraryEntry::NOT_SIGNED;
    // Replaces the whole entry if the stem is listed already; notes, grade and library folder then
    // return to their defaults.
    PutEntry(entry);
    return true;
}

bool VolumeLibrary::ImportProject(std::string path) { return ImportProject(fs::path(path)); }

void VolumeLibrary::AddMandatoryProjects()
{
    const fs::path folder = LibraryFiles::Locate("mandatory");
    for (const std::string& file : LibraryFiles::List(folder, "*.qzg"))
    {
        LibraryEntry entry;
        entry.name = fs::path(file).stem().string();
        // A listed project keeps its entry, and with it the folder and notes the user gave it. It
        // also spares opening the project on each reload.
        if (HasEntry(entry.name))
            continue;

        entry.path = (folder / file).string();
        const ProjectIO::Project project = ProjectIO::OpenProject(entry.path);
        if (project.GetStatus() != ProjectIO::PS_VALID)
            continue;

        entry.isSigned = LibraryEntry::SIGNED;
        entry.mandatory = true;
        entry.creationDate = project.GetProjectCreationTime();
        entry.dataType = ProjectIO::GetDataTypeAsString(project.GetDataType());
        PutEntry(entry, project.GetProjectHash());
    }
}

std::vector<std::string> VolumeLibrary::GetFolders(bool synced) const
{
    const std::scoped_lock lock(m_mutex);
    return synced ? m_syncedFolders : m_folders;
}

void VolumeLibrary::AddFolder(const std::string& folder, bool synced, bool save)
{
    const std::scoped_lock lock(m_mutex);
    // Removing it first keeps the folder from being listed twice. With "A", "A\B" and "C" listed,
    // adding "A" leaves "C" and "A". Entries are not touched.
    DeleteFolder(folder, false, synced, false);
    (synced ? m_syncedFolders : m_folders).push_back(folder);
    AddMandatoryProjects();
    if (save)
        SaveLibrary();
}

void VolumeLibrary::DeleteFolder(const std::string& folder, const bool deleteEntries, bool synced, bool save)
{
    const std::scoped_lock lock(m_mutex);
    std::erase_if(synced ? m_syncedFolders : m_folders,
                  [&](const std::string& listed) { return IsAtOrBelow(listed, folder); });

    // Without `deleteEntries` the loop does not start. The step is made in the body, because
    // erasing invalidates the iterator and hands back the next one.
    for (auto named = m_entries.begin(); deleteEntries && named != m_entries.end();)
    {
        LibraryEntry& entry = named->second;
        const bool isInside = IsAtOrBelow(entry.displayPath, folder);
        // A synced folder takes its mandatory entries with it; they return with the next reload
        // that finds their files.
        const bool isSpared = entry.mandatory && !synced;
        if (isInside && isSpared)
            entry.displayPath.clear();
        named = isInside && !isSpared ? m_entries.erase(named) : std::next(named);
    }
    if (save)
        SaveLibrary();
}

void VolumeLibrary::UpdateFolder(const std::string& oldFolder, const std::string& newFolder, bool synced)
{
    const std::scoped_lock lock(m_mutex);
    std::vector<std::string>& folders = synced ? m_syncedFolders : m_folders;
    if (Contains(folders, newFolder) || !Contains(folders, oldFolder))
        return;

    const auto rename = [&](std::string& displayPath) {
        // Replaces just the leading part, so subfolders follow: from "Heart" to "Cor",
        // "Heart\Left" becomes "Cor\Left".
        if (IsAtOrBelow(displayPath, oldFolder))
            displayPath.replace(0, oldFolder.size(), newFolder);
    };
    std::ranges::for_each(folders, rename);
    for (auto& [name, entry] : m_entries)
        rename(entry.displayPath);
    SaveLibrary();
}

void VolumeLibrary::TriggerRemoteProjectOpenedCallback(const std::string& projectName)
{
    // Until the host sets a callback, the event is dropped.
    if (m_remoteProjectOpenedCallback)
        m_remoteProjectOpenedCallback->PerformVoidCallbackStringArg(projectName);
}
