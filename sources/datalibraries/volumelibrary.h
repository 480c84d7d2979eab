#pragma once

#include "platform/fs.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CSharpCallback;

namespace Json
{
class Value;
}

/// The user's catalogue of projects, by name, arranged in folders whose levels a backslash separates.
///
/// It lives in one JSON file (docs/libraries.md). Instances share nothing but that file, and each save writes the whole
/// library as that instance holds it. Any thread may call any member. A lookup that finds nothing gives a default
/// entry.
class VolumeLibrary
{
public:
    struct LibraryEntry
    {
        enum Type : int32_t
        {
            DENSE,
            SPARSE
        };

        enum Signed : int32_t
        {
            NOT_SIGNED,
            SIGNED,
            UNKNOWN
        };

        /// "dense", "sparse", or empty for any other value.
        static std::string GetTypeString(Type type);

        Type type = DENSE;
        std::string path;
        /// The library folder that shows the entry; empty at the top level.
        std::string displayPath;
        std::string notes;
        std::string name;
        std::string voxelSize;
        /// See `PictureToText`.
        std::string thumbnail;
        std::string creationDate;
        std::string dataType;
        Signed isSigned = UNKNOWN;
        int grade = 0;
        /// Found in the folder "mandatory", from which every reload brings it back.
        bool mandatory = false;
        bool local = true;

#ifndef SWIG
        bool operator==(const LibraryEntry&) const = default;
#endif
    };

    /// Takes over the file of an older version if there is no current one. A damaged file is set aside and leaves the
    /// library empty.
    void ReloadLibrary();
    void SaveLibrary();
    std::string GetFilePath();

    /// Replaces an entry of the same name, and ignores one without a name.
    void PutEntry(const LibraryEntry& entry, const std::string& hash = "", bool save = true);
    LibraryEntry GetEntry(const std::string& name) const;
    bool HasEntry(const std::string& name) const;
    LibraryEntry GetEntryFromPath(const std::string& path) const;
    bool HasProjectFile(const std::string& path) const;
    LibraryEntry GetProjectByHash(const std::string& hash) const;
    std::string GetHashByProject(const std::string& name) const;
    /// In the order of their names.
    std::vector<LibraryEntry> GetLibraryEntries() const;
    /// The project's files stay.
    void DeleteEntry(const std::string& name);

    /// Renames the entry of `path` and the project's files, all or none, and returns the new path. Empty if there is no
    /// such entry, the name is taken or is no plain file name, or the project is open. An Imaris file keeps its name.
    /// Hosts give the two arguments in either order.
    std::string RenameEntry(const std::string& newName, const std::string& path);

    /// Lists the folder if it is new. The entry itself is not stored.
    LibraryEntry CreateEntryFromPath(std::string path, std::string name, std::string folder = "", bool synced = false);

    /// False unless it is a project.
    bool ImportProject(fs::path path);
    bool ImportProject(std::string path);

    // There are two lists of folders, the plain and the synced.

    std::vector<std::string> GetFolders(bool synced = false) const;
    /// Puts it at the end of the list and drops the folders below it.
    void AddFolder(const std::string& folder, bool synced = false, bool save = true);
    /// The mandatory entries of a plain folder move to the top level.
    void DeleteFolder(const std::string& folder, const bool deleteEntries = true, bool synced = false,
                      bool save = true);
    /// Does nothing unless the old folder is listed and the new one is not.
    void UpdateFolder(const std::string& oldFolder, const std::string& newFolder, bool synced = false);

    /// The callback stays the host's.
    void SetRemoteProjectOpenedCallback(CSharpCallback* callback) { m_remoteProjectOpenedCallback = callback; }
    void TriggerRemoteProjectOpenedCallback(const std::string& projectName);

private:
    void InitLibrary();
    void Clear();
    void Read(const Json::Value& document);
    void AddMandatoryProjects();
    const LibraryEntry* FindByPath(const std::string& path) const;

    bool m_fromOldestLibrary = false;
    std::map<std::string, LibraryEntry> m_entries;
    std::map<std::string, std::string> m_hashes; ///< To names, which need not have an entry.
    std::vector<std::string> m_folders;
    std::vector<std::string> m_syncedFolders;
    mutable std::recursive_mutex m_mutex;
    CSharpCallback* m_remoteProjectOpenedCallback = nullptr;
};
