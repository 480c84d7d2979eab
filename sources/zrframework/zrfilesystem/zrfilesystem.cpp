/*
 * Turns a path and a `Location` into an archive entry or a file on disk, and opens, lists, copies,
 * renames or deletes it. Resources are found through two shared lists, the archives and the search
 * folders, which are copied under a lock and then walked without it. The other locations go
 * through `Resolve`, which puts a relative path below a base folder. Archives and search folders
 * must be added before the lookups that are to see them. No result of a lookup is kept, so a later
 * call sees what has changed on disk.
 */
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include "platform/files.h"
#include "platform/knownfolders.h"
#include "platform/process.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrstdiofile.h"
#include "zrframework/zrfilesystem/zrzipreader.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrwildcard.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace ZR
{
namespace
{
using Platform::KnownFolder;

constexpr const char* k_productFolder = "Tevoran";

// `GetLocationPath` searches this table. `Resources` and `WorkingDir` are absent because they have
// no single base folder, and `InstallationDir` because it is worked out separately.
constexpr std::pair<Location::Type, KnownFolder> k_knownFolders[] = {
    {Location::RoamingAppData, KnownFolder::Config}, {Location::LocalAppData, KnownFolder::State},
    {Location::UserPictures, KnownFolder::Pictures}, {Location::UserVideos, KnownFolder::Videos},
    {Location::ProgramData, KnownFolder::Data},      {Location::ProgramFiles, KnownFolder::Programs},
    {Location::Documents, KnownFolder::Documents},   {Location::Temp, KnownFolder::Temp},
    {Location::UserMusic, KnownFolder::Music},       {Location::User, KnownFolder::Home},
};

constexpr std::pair<Location::Type, const char*> k_loggedLocations[] = {
    {Location::RoamingAppData, "RoamingAppData"},
    {Location::LocalAppData, "LocalAppData"},
    {Location::UserPictures, "UserPictures"},
    {Location::UserVideos, "UserVideos"},
    {Location::ProgramData, "ProgramData"},
    {Location::ProgramFiles, "ProgramFiles"},
    {Location::Temp, "Temp"},
};

/// A list that a script may add to while workers walk it.
template <class T>
class SearchList
{
public:
    void Add(T item)
    {
        const std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }

    // Returns a copy, so callers open files and query archives without holding the lock, and an
    // `Add` meanwhile cannot invalidate their iteration. Copied archive pointers also keep their
    // archives alive for the walk.
    std::vector<T> GetAll() const
    {
        const std::lock_guard lock(m_mutex);
        return m_items;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<T> m_items;
};

SearchList<ZipReaderPtr>& Archives()
{
    // Created on first use, so an archive may be added even while other static objects are being
    // initialized.
    static SearchList<ZipReaderPtr> archives;
    return archives;
}

SearchList<fs::path>& SearchFolders()
{
    static SearchList<fs::path> folders;
    return folders;
}

// Bit flags, so that one lookup can ask for a file, a folder or either.
enum Kind
{
    File = 1,
    Folder = 2,
    FileOrFolder = File | Folder
};

bool IsOnDisk(const fs::path& path, Kind kind)
{
    boost::system::error_code error;
    // Follows links. On an error the status is neither a regular file nor a folder, so a path that
    // cannot be examined counts as missing instead of throwing.
    const fs::file_status status = fs::status(path, error);
    return ((kind & File) && fs::is_regular_file(status)) || ((kind & Folder) && fs::is_directory(status));
}

// Returns the first archive that holds the path, in the order they were added, or null.
ZipReaderPtr FindArchive(const fs::path& path, Kind kind)
{
    for (const ZipReaderPtr& archive : Archives().GetAll())
        if (((kind & File) && archive->FileExists(path)) || ((kind & Folder) && archive->DirExists(path)))
            return archive;
    return nullptr;
}

/// Empty if no search folder has it.
fs::path FindInSearchFolders(const fs::path& path, Kind kind)
{
    // An absolute path is not joined to the search folders; it only has to exist.
    if (path.is_absolute())
        return IsOnDisk(path, kind) ? path : fs::path();
    for (const fs::path& folder : SearchFolders().GetAll())
        if (IsOnDisk(folder / path, kind))
            return folder / path;
    return {};
}

/// For every location but `Resources`.
fs::path Resolve(const fs::path& path, Location::Type location)
{
    if (location == Location::WorkingDir || path.is_absolute())
        return path;
    return FileSystem::GetLocationPath(location) / k_productFolder / path;
}

bool Exists(const fs::path& path, Location::Type location, Kind kind)
{
    if (location == Location::Resources)
        return FindArchive(path, kind) || !FindInSearchFolders(path, kind).empty();
    return IsOnDisk(Resolve(path, location), kind);
}

FileHandle OpenOnDisk(const fs::path& path, IFile::MODE mode) { return {new StdioFile(path, mode), path}; }

// The mode matters only for a file on disk; archive entries are opened without it. Since the path
// must already exist in a search folder, a write mode creates no new file here, and `OpenFileAuto`
// moves on to the working directory.
FileHandle OpenResource(const fs::path& path, IFile::MODE mode)
{
    for (const ZipReaderPtr& archive : Archives().GetAll())
        if (FileHandle entry = archive->OpenFile(path); entry.Valid())
            return entry;

    const fs::path found = FindInSearchFolders(path, FileOrFolder);
    return found.empty() ? FileHandle() : OpenOnDisk(found, mode);
}

FileHandle OpenInKnownFolder(const fs::path& path, IFile::MODE mode, Location::Type location)
{
    const fs::path full = Resolve(path, location);
    const bool isUsersOwn = location != Location::InstallationDir && location != Location::ProgramFiles;

    // Merely looking for a file must work in a read-only home, and leaves nothing beside the installed programs.
    boost::system::error_code error;
    // Writing uses the form that throws, because without the folder there is nowhere to write.
    // Reading ignores the error and lets the open itself fail.
    if (mode != IFile::FILE_READ)
        fs::create_directories(full.parent_path());
    else if (isUsersOwn)
        fs::create_directories(full.parent_path(), error);

    FileHandle file = OpenOnDisk(full, mode);
    // Reading a missing "presets" creates a folder of that name, while a missing "presets.xml"
    // creates nothing. The handle returned is invalid in both cases.
    if (!file.Valid() && !path.has_extension() && isUsersOwn)
        fs::create_directory(full, error);
    return file;
}

struct Listing
{
    // Where the names were really found. For a search folder this differs from the path asked for,
    // and `SortOldestFirst` needs it to reach the files.
    fs::path folder;
    std::vector<std::string> names;
};

std::optional<Listing> ListOnDisk(const fs::path& folder)
{
    Listing listing{folder};
    boost::system::error_code error;
    // Both the constructor and `increment` report through `error`, so a folder that becomes
    // unreadable halfway gives no listing rather than a partial one.
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
        listing.names.push_back(entry->path().filename().string());
    if (error)
        return std::nullopt;
    // The order in which a directory yields its entries is unspecified, so it is fixed here.
    std::ranges::sort(listing.names, LessIgnoringCase);
    return listing;
}

// Tries the path as it stands on disk first, which for a relative one means the working directory,
// then the archives, then the search folders. Only the first hit is listed; folders of the same
// name are not merged.
std::optional<Listing> List(const fs::path& folder)
{
    if (IsOnDisk(folder, Folder))
        return ListOnDisk(folder);

    if (const ZipReaderPtr archive = FindArchive(folder, Folder))
    {
        Listing listing{folder};
        for (const auto& [name, index] : archive->GetDirectory(folder)->m_files)
            listing.names.push_back(name);
        return listing;
    }

    const fs::path found = FindInSearchFolders(folder, Folder);
    return found.empty() ? std::nullopt : ListOnDisk(found);
}

/// Names whose time cannot be read come first, in the order they had.
void SortOldestFirst(std::vector<std::string>& names, const fs::path& folder)
{
    // Times are read once per name before sorting, which spares disk access in each comparison and
    // keeps the order consistent if a file changes meanwhile. An empty optional compares less than
    // any time, which puts unreadable names first.
    std::map<std::string, std::optional<std::chrono::nanoseconds>> created;
    for (const std::string& name : names)
        created[name] = Platform::GetCreationTime(folder / name);
    std::ranges::stable_sort(names, {}, [&](const std::string& name) { return created.at(name); });
}

// Walks up from `path` and asks the file system whether a level is the same folder, so links and
// different spellings are recognized. Levels that do not exist yet only yield an error and are
// passed over: for "a/b/c" within "a", the walk tries "a/b/c" and "a/b" before it matches "a".
bool IsWithin(const fs::path& path, const fs::path& folder)
{
    boost::system::error_code error;
    for (fs::path level = fs::absolute(path).lexically_normal(); level.has_parent_path(); level = level.parent_path())
        if (fs::equivalent(level, folder, error))
            return true;
    return false;
}

bool CopyFile(const fs::path& source, Location::Type sourceLocation, const fs::path& target)
{
    // Opened before the target is touched, so an unreadable source leaves an existing target as it
    // was.
    const FileHandle original = FileSystem::OpenFile(source, IFile::FILE_READ, sourceLocation);
    if (!original.Valid())
    {
        QZERROR("Could not read %s", source.c_str());
        return false;
    }
    return ReplaceFile(target, [&](FileHandle& copy) { return CopyBytes(original, copy, original.GetSize()); });
}

bool CopyFolder(const fs::path& source, Location::Type sourceLocation, const fs::path& target)
{
    const fs::path folder = FileSystem::GetAbsolutePath(source, sourceLocation);
    // The names are collected before the target is created. A target inside the source, such as
    // "a/backup" for "a", is refused because the copy would then descend into its own output.
    const std::optional<Listing> listing = List(folder);
    if (!listing || IsWithin(target, folder))
    {
        QZERROR("Could not copy %s to %s", source.c_str(), target.c_str());
        return false;
    }

    fs::create_directories(target);
    bool complete = true;
    for (const std::string& name : listing->names)
        complete &= FileSystem::CopyChecked(source / name, sourceLocation, target / name);
    return complete;
}
} // namespace

void FileSystem::AddArchive(ZipReaderPtr archive)
{
    if (archive)
        Archives().Add(std::move(archive));
}

void FileSystem::AddResourcesSearchPath(const fs::path& folder) { SearchFolders().Add(folder); }

fs::path FileSystem::GetLocationPath(Location::Type location)
{
    // Two levels above the current working directory, so the result changes if the process changes
    // that directory.
    if (location == Location::InstallationDir)
        return fs::absolute("../..");
    for (const auto& [type, folder] : k_knownFolders)
        if (type == location)
            if (fs::path base = Platform::GetKnownFolder(folder); !base.empty())
                return base;
    return ".";
}

fs::path FileSystem::GetAbsolutePath(const fs::path& path, Location::Type location)
{
    if (path.is_absolute())
        return path;
    if (location == Location::Resources)
        return FindArchive(path, FileOrFolder) ? path : FindInSearchFolders(path, FileOrFolder);
    if (location == Location::WorkingDir)
        return IsOnDisk(path, FileOrFolder) ? fs::absolute(path) : fs::path();
    // Unlike the two cases above, this path is returned whether or not it exists.
    return Resolve(path, location);
}

FileHandle FileSystem::OpenFile(const char* path, IFile::MODE mode, Location::Type location)
{
    // Building a path from a null pointer would be undefined, so null becomes a failed open.
    return path ? OpenFile(fs::path(path), mode, location) : FileHandle();
}

FileHandle FileSystem::OpenFile(const std::string& path, IFile::MODE mode, Location::Type location)
{
    return OpenFile(fs::path(path), mode, location);
}

FileHandle FileSystem::OpenFile(const fs::path& path, IFile::MODE mode, Location::Type location)
{
    if (location == Location::Resources)
        return OpenResource(path, mode);
    if (location == Location::WorkingDir)
        return OpenOnDisk(path, mode);
    return OpenInKnownFolder(path, mode, location);
}

// The first location that gives a valid handle wins. When writing a new relative path, that is the
// working directory if it can be written to, and `LocalAppData` otherwise.
FileHandle FileSystem::OpenFileAuto(const fs::path& path, IFile::MODE mode)
{
    for (const Location::Type location : {Location::Resources, Location::WorkingDir})
        if (FileHandle file = OpenFile(path, mode, location); file.Valid())
            return file;
    // An absolute path is opened directly, because going through `LocalAppData` would create its
    // missing parents.
    return path.is_absolute() ? OpenOnDisk(path, mode) : OpenFile(path, mode, Location::LocalAppData);
}

bool FileSystem::IsFile(const fs::path& path, Location::Type location) { return Exists(path, location, File); }

bool FileSystem::IsDirectory(const fs::path& path, Location::Type location) { return Exists(path, location, Folder); }

bool FileSystem::IsNonEmptyFile(const fs::path& path, Location::Type location)
{
    if (location == Location::Resources)
        if (const ZipReaderPtr archive = FindArchive(path, File))
            return archive->GetFileSize(path) > 0u;

    boost::system::error_code error;
    // A missing file or a folder sets `error` and so counts as empty. That includes the empty path
    // which `GetAbsolutePath` returns for something it cannot find.
    const uintmax_t size = fs::file_size(GetAbsolutePath(path, location), error);
    return !error && size > 0;
}

bool FileSystem::IsLocal(const fs::path path, Location::Type location)
{
    return IsOnDisk(GetAbsolutePath(path, location), FileOrFolder);
}

void FileSystem::GetTimes(const fs::path& path, time_t& created, time_t& accessed, time_t& modified)
{
    const ZipReaderPtr archive = FindArchive(path, FileOrFolder);
    // An archived entry takes the time of the archive file that holds it. A path that is not a
    // resource is tried as it stands.
    const fs::path resource = archive ? archive->GetFilePath() : FindInSearchFolders(path, FileOrFolder);

    boost::system::error_code error;
    const time_t written = fs::last_write_time(resource.empty() ? path : resource, error);
    // On failure the three outputs keep their old values, so callers should initialize them.
    if (!error)
        created = accessed = modified = written;
}

bool FileSystem::GetFileList(const std::string& folderAndPattern, std::vector<std::string>& names,
                             bool sortByCreationTime)
{
    const fs::path request(folderAndPattern);
    const std::optional<Listing> listing = List(request.parent_path());
    if (!listing)
        return false;

    const std::string pattern = request.empty() ? "*" : request.filename().string();
    for (const std::string& name : listing->names)
        if (WildCmp(name.c_str(), pattern.c_str()))
            names.push_back(name);
    if (sortByCreationTime)
        SortOldestFirst(names, listing->folder);
    return true;
}

void FileSystem::Copy(const fs::path& source, Location::Type sourceLocation, const fs::path& destination,
                      Location::Type destinationLocation)
{
    CopyChecked(source, sourceLocation, destination, destinationLocation);
}

bool FileSystem::CopyChecked(const fs::path& source, Location::Type sourceLocation, const fs::path& destination,
                             Location::Type destinationLocation)
{
    // `Resolve` does not handle `Resources`, which has no one folder to write into.
    if (destinationLocation == Location::Resources)
        return false;
    const fs::path target = Resolve(destination, destinationLocation);
    if (IsFile(source, sourceLocation))
        return CopyFile(source, sourceLocation, target);
    return IsDirectory(source, sourceLocation) && CopyFolder(source, sourceLocation, target);
}

void FileSystem::Delete(const fs::path& path, Location::Type location)
{
    // An empty name would resolve to the folder that holds all of the user's files.
    if (location != Location::Resources && !path.empty() && Exists(path, location, FileOrFolder))
        fs::remove_all(Resolve(path, location));
}

bool FileSystem::Rename(const fs::path& source, const fs::path& destination, Location::Type location)
{
    // Checks the source first; the destination is taken at the same location. An existing
    // destination file is replaced, and a move to another file system fails.
    if (location == Location::Resources || !Exists(source, location, FileOrFolder))
        return false;
    boost::system::error_code error;
    fs::rename(Resolve(source, location), Resolve(destination, location), error);
    return !error;
}

bool FileSystem::MkDir(const fs::path& path) { return fs::create_directory(path); }

void FileSystem::GrantAllUsersFilePermission(const fs::path& path)
{
    constexpr fs::perms k_readWrite =
        fs::owner_read | fs::owner_write | fs::group_read | fs::group_write | fs::others_read | fs::others_write;
    // Folders need the execute bits to be entered. Files do not get them, so a file with 0640
    // becomes 0666, and a folder with 0750 becomes 0777.
    constexpr fs::perms k_traverse = fs::owner_exe | fs::group_exe | fs::others_exe;

    // A link is left alone: its target may be anyone's file, anywhere.
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status))
        fs::permissions(path, fs::add_perms | k_readWrite | k_traverse, error);
    else if (fs::is_regular_file(status))
        fs::permissions(path, fs::add_perms | k_readWrite, error);
}

std::string FileSystem::GenDateTimeSecStr()
{
    const std::tm now = Platform::GetLocalTime();
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 124 and 2 give "2024-03". Fixed widths
    // with leading zeros make the names sort by time.
    return Format("%04d-%02d-%02d_%02d-%02d-%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                  now.tm_min, now.tm_sec);
}

void FileSystem::DumpSystemPaths()
{
    const std::string rule(74, '-');
    Print(LogInfo, "%s", rule.c_str());
    for (const auto& [location, name] : k_loggedLocations)
        Print(LogInfo, "%s: %s", name, GetLocationPath(location).c_str());
    Print(LogInfo, "%s", rule.c_str());
}

std::string FileSystem::GetNativePathString(const fs::path& path) { return path.string(); }

std::string FileSystem::GetNativeParentPathString(const fs::path& path) { return path.parent_path().string() + '/'; }

// The round trip through wide characters is there for its check: malformed bytes throw during
// conversion instead of ending up in a path.
fs::path FileSystem::GetPathFromBytes(const char* utf8) { return WideToUtf8(Utf8ToWide(utf8)); }
} // namespace ZR
