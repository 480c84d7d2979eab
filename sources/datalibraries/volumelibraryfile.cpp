// The file of the volume library, and the forms that older versions wrote.

#include "datalibraries/storage/libraryfiles.h"
#include "datalibraries/volumelibrary.h"
#include "projectfileio/project.h"
#include "projectfileio/signing.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <json/json.h>

#include <algorithm>

using LibraryEntry = VolumeLibrary::LibraryEntry;

namespace
{
constexpr const char* k_fileName = "TevoranProjectsLibrary.json";
constexpr const char* k_olderFileName = "TevoranLibrary.json";
constexpr const char* k_oldestFileName = "ProjectLibrary.json";

/// Up to version 1.1 every folder lay inside this one.
constexpr std::string_view k_oldRootFolder = "Library";

// Reading and writing both run through this table, so a text member added here is loaded and saved
// without further code. A key that is absent reads as empty.
constexpr std::pair<const char*, std::string LibraryEntry::*> k_textMembers[] = {
    {"name", &LibraryEntry::name},
    {"path", &LibraryEntry::path},
    {"displayPath", &LibraryEntry::displayPath},
    {"voxelSize", &LibraryEntry::voxelSize},
    {"thumbnail", &LibraryEntry::thumbnail},
    {"notes", &LibraryEntry::notes},
    {"creationDate", &LibraryEntry::creationDate},
    {"dataType", &LibraryEntry::dataType}};

void RemovePrefix(std::string& text, std::string_view prefix)
{
    if (text.starts_with(prefix))
        text.erase(0, prefix.size());
}

/// A path written with backslashes gets slashes, if that is how the file is found.
std::string ToLocalPath(const std::string& path)
{
    std::string local = path;
    std::ranges::replace(local, '\\', '/');
    // The path changes only if the written form is not found and the one with slashes is. A
    // project found under neither, perhaps on a drive that is not connected, keeps its path as
    // written.
    return local != path && !LibraryFiles::Exists(path) && LibraryFiles::Exists(local) ? local : path;
}

/// Citations now live in the project, and signatures that nobody has checked are checked once.
void UpgradeFromProject(LibraryEntry& entry, const Json::Value& object)
{
    const std::string citation = object["citation"].asString();
    // An entry without "signed" loads as `UNKNOWN` and is not checked yet. The save writes that as
    // 2, so the next load finds the key and does check. The result is saved as 0 or 1, which ends
    // the checking; if the project cannot be found, 2 stays and the next load tries again.
    const bool isUnchecked = object.isMember("signed") && entry.isSigned == LibraryEntry::UNKNOWN;
    if ((citation.empty() && !isUnchecked) || !ProjectIO::IsAProjectFile(entry.path))
        return;

    if (!citation.empty())
        ProjectIO::OpenProject(entry.path).SetCitation(citation);
    if (isUnchecked)
        entry.isSigned = ProjectIO::IsProjectSigned(entry.path) ? LibraryEntry::SIGNED : LibraryEntry::NOT_SIGNED;
}

LibraryEntry ReadEntry(const Json::Value& object, bool hasOldRoot)
{
    LibraryEntry entry;
    for (const auto& [key, member] : k_textMembers)
        entry.*member = object[key].asString();
    // Must come before `UpgradeFromProject`, which looks for the project under this path.
    entry.path = ToLocalPath(entry.path);
    entry.type = object["type"].asString() == "sparse" ? LibraryEntry::SPARSE : LibraryEntry::DENSE;
    entry.grade = object["grade"].asInt();
    entry.isSigned = static_cast<LibraryEntry::Signed>(object.get("signed", LibraryEntry::UNKNOWN).asInt());
    entry.mandatory = object.get("mandatory", false).asBool();
    entry.local = object.get("local", true).asBool();

    if (hasOldRoot)
    {
        // Two steps, so that the root alone also becomes the top level: "Library\Heart" turns into
        // "\Heart" and then "Heart", and "Library" into nothing.
        RemovePrefix(entry.displayPath, k_oldRootFolder);
        RemovePrefix(entry.displayPath, "\\");
    }
    UpgradeFromProject(entry, object);
    return entry;
}

Json::Value WriteEntry(const LibraryEntry& entry)
{
    Json::Value object;
    for (const auto& [key, member] : k_textMembers)
        object[key] = entry.*member;
    object["type"] = LibraryEntry::GetTypeString(entry.type);
    object["grade"] = entry.grade;
    // Stored as a number, unlike the type, so renumbering `Signed` would change the meaning of
    // existing files.
    object["signed"] = entry.isSigned;
    object["mandatory"] = entry.mandatory;
    object["local"] = entry.local;
    return object;
}

std::vector<std::string> ReadFolders(const Json::Value& array, bool hasOldRoot)
{
    std::vector<std::string> folders;
    for (const Json::Value& element : array)
        folders.push_back(element.asString());
    if (hasOldRoot)
    {
        // The root stands for the top level, which needs no listing. Its subfolders move up:
        // "Library\Heart" becomes "Heart".
        std::erase(folders, k_oldRootFolder);
        for (std::string& folder : folders)
            RemovePrefix(folder, std::string(k_oldRootFolder) + '\\');
    }
    return folders;
}

Json::Value WriteFolders(const std::vector<std::string>& folders)
{
    // The explicit type makes an empty list an empty array instead of null.
    Json::Value array(Json::arrayValue);
    for (const std::string& folder : folders)
        array.append(folder);
    return array;
}

/// The oldest file is nothing but the object of projects.
Json::Value FromOldestForm(const Json::Value& projects)
{
    Json::Value document;
    // This version makes `Read` strip the old root folder from the paths.
    document["Version"] = "1.1";
    document["Projects"] = projects;
    return document;
}
} // namespace

void VolumeLibrary::InitLibrary()
{
    using namespace LibraryFiles;
    // Reset on each reload. Otherwise a second reload of the same instance would wrap a file that
    // has the current form by then.
    m_fromOldestLibrary = false;
    if (IsFile(Locate(k_fileName)))
        return;

    std::optional<std::string> text = ZR::ReadWholeFile(Locate(k_olderFileName));
    if (!text)
    {
        text = ZR::ReadWholeFile(Locate(k_oldestFileName));
        // The text is copied unchanged under the current name, so the file does not tell its form;
        // this flag carries that to `ReloadLibrary`.
        m_fromOldestLibrary = text.has_value();
    }
    ZR::ReplaceFile(Locate(k_fileName), text.value_or("{}"));
}

std::string VolumeLibrary::GetFilePath()
{
    // A file of the oldest form is recognised only by the reload that takes it over.
    const fs::path file = LibraryFiles::Locate(k_fileName);
    // A temporary instance does the work, so the entries held by this one are not replaced.
    if (!LibraryFiles::IsFile(file))
        VolumeLibrary().ReloadLibrary();
    return file.string();
}

void VolumeLibrary::ReloadLibrary()
{
    const std::scoped_lock lock(m_mutex);
    InitLibrary();
    Clear();

    const auto read = [this](const Json::Value& document) {
        Read(m_fromOldestLibrary ? FromOldestForm(document) : document);
    };
    // A document that fails halfway may have filled some members, hence the second clearing.
    // Returning here also skips the save.
    if (!LibraryFiles::ReadJson(LibraryFiles::Locate(k_fileName), "volume library", read))
        return Clear();

    // Must follow the reading, since adding a project saves the library and would otherwise
    // overwrite the file with an incomplete one. The save below brings an older form up to date
    // even if no project is added.
    AddMandatoryProjects();
    SaveLibrary();
}

void VolumeLibrary::Clear()
{
    m_entries.clear();
    m_hashes.clear();
    m_folders.clear();
    m_syncedFolders.clear();
}

void VolumeLibrary::Read(const Json::Value& document)
{
    const bool hasOldRoot = document.get("Version", "1.0").asString() == "1.1";
    // Absent keys give null values, which are walked as empty. The "{}" written for a new library
    // therefore loads as an empty one.
    m_folders = ReadFolders(document["Folders"], hasOldRoot);
    m_syncedFolders = ReadFolders(document["SyncedFolders"], false);
    for (const std::string& hash : document["Hashes"].getMemberNames())
        m_hashes[hash] = document["Hashes"][hash].asString();
    // Saving is off, because a save after the first entry would replace the file with a library of
    // one project. The key in the map comes from the entry's own name, not from the key in the
    // file.
    for (const Json::Value& object : document["Projects"])
        PutEntry(ReadEntry(object, hasOldRoot), "", false);
}

void VolumeLibrary::SaveLibrary()
{
    const std::scoped_lock lock(m_mutex);
    Json::Value document;
    document["Version"] = "1.2";
    document["Folders"] = WriteFolders(m_folders);
    document["SyncedFolders"] = WriteFolders(m_syncedFolders);
    for (const auto& [hash, name] : m_hashes)
        document["Hashes"][hash] = name;

    Json::Value& projects = document["Projects"];
    // Since the map is keyed by name, the projects form an object with one member per name.
    for (const auto& [name, entry] : m_entries)
        projects[name] = WriteEntry(entry);
    LibraryFiles::WriteJson(LibraryFiles::Locate(k_fileName), document);
}
