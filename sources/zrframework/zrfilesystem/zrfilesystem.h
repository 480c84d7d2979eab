#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace ZR
{
class ZipReader;
typedef std::shared_ptr<ZipReader> ZipReaderPtr;

class Location
{
public:
    /// What a relative path is resolved against. Except for `Resources` (the mounted archives, then the search
    /// folders) and `WorkingDir`, that is the subfolder "Tevoran" of one of the user's folders.
    enum Type : int
    {
        Resources,
        RoamingAppData,
        LocalAppData,
        UserPictures,
        UserVideos,
        ProgramData,
        ProgramFiles,
        Documents,
        Temp,
        WorkingDir,
        UserMusic,
        User,
        InstallationDir
    };
};

/// Turns a path and a location into a file. An absolute path means itself at every location. Any thread may call it.
/// A failed open gives a handle that is not `Valid`; a folder that cannot be created or removed throws
/// `fs::filesystem_error`.
class FileSystem
{
public:
    /// Resources are looked up in the order of these calls, archives before folders.
    static void AddArchive(ZR::ZipReaderPtr archive);
    static void AddResourcesSearchPath(const boost::filesystem::path& folder);

    /// At a user's folder this creates the missing parents of the file; and reading a missing name that has no
    /// extension creates a folder of that name.
    static FileHandle OpenFile(const char* path, IFile::MODE mode = IFile::FILE_READ,
                               Location::Type location = Location::Resources);
    static FileHandle OpenFile(const std::string& path, IFile::MODE mode = IFile::FILE_READ,
                               Location::Type location = Location::Resources);
    static FileHandle OpenFile(const boost::filesystem::path& path, IFile::MODE mode = IFile::FILE_READ,
                               Location::Type location = Location::Resources);

    /// Tries `Resources`, `WorkingDir` and `LocalAppData` in turn.
    static FileHandle OpenFileAuto(const boost::filesystem::path& path, IFile::MODE mode = IFile::FILE_READ);

    /// Empty for a relative path that `Resources` or `WorkingDir` does not hold; unchanged for an archived one.
    static boost::filesystem::path GetAbsolutePath(const boost::filesystem::path& path, Location::Type location);

    static bool IsFile(const boost::filesystem::path& path, Location::Type location = Location::Resources);
    static bool IsDirectory(const boost::filesystem::path& path, Location::Type location = Location::Resources);
    static bool IsNonEmptyFile(const boost::filesystem::path& path, Location::Type location = Location::Resources);
    /// Whether it exists on disk.
    static bool IsLocal(const boost::filesystem::path path, Location::Type location = Location::Resources);

    /// Sets all three to the time of the last write of a resource or file, if there is one.
    static void GetTimes(const boost::filesystem::path& path, time_t& created, time_t& accessed, time_t& modified);

    /// Appends the names that match, as in "folder/*.tif", ordered by name ignoring case; or sorts the whole list
    /// oldest first. The folder is looked for on disk, then among the resources. False if it is nowhere.
    static bool GetFileList(const std::string& folderAndPattern, std::vector<std::string>& names,
                            bool sortByCreationTime = false);

    /// Copies a file or a tree. Each file is replaced whole or not at all, and failures are logged.
    static void Copy(const boost::filesystem::path& source, Location::Type sourceLocation,
                     const boost::filesystem::path& destination,
                     Location::Type destinationLocation = Location::WorkingDir);
    /// Removes a file or a tree.
    static void Delete(const boost::filesystem::path& path, Location::Type location);
    static bool Rename(const boost::filesystem::path& source, const boost::filesystem::path& destination,
                       Location::Type location);
    /// Creates one folder, whose parent must exist. False if it was there already.
    static bool MkDir(const boost::filesystem::path& path);

    /// Lets every user read and write a file, or read, write and enter a folder, relative to the working directory
    /// unless absolute. Adds to what the owner set and changes nothing else: not what a folder holds, nor anything but
    /// a file or a folder, which a link is not. Reports nothing; a path that cannot be changed stays as it was.
    static void GrantAllUsersFilePermission(const boost::filesystem::path& path);

    /// The local time as "2024-03-07_09-05-01", for file names.
    static std::string GenDateTimeSecStr();

    /// Logs the base folders.
    static void DumpSystemPaths();

    static std::string GetNativePathString(const boost::filesystem::path& path);
    /// The parent path and a separator.
    static std::string GetNativeParentPathString(const boost::filesystem::path& path);
    /// Throws `std::range_error` unless the bytes are UTF-8.
    static boost::filesystem::path GetPathFromBytes(const char* utf8);

#ifndef SWIG
    /// The base folder of a location, without the subfolder "Tevoran"; "." if it has none.
    static fs::path GetLocationPath(Location::Type location);

    /// `Copy`, telling whether the source was there and all of it arrived.
    static bool CopyChecked(const fs::path& source, Location::Type sourceLocation, const fs::path& destination,
                            Location::Type destinationLocation = Location::WorkingDir);
#endif
};
} // namespace ZR
