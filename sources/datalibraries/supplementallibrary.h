#pragma once

#include "datalibraries/storage/librarytree.h"

#include <cstdint>

/// Pictures, cards and other files to show beside a volume: the folder tree "supplemental", in an order of the user's
/// choosing. The files of one folder, the active one, are the slides.
///
/// Paths are library paths, and changes behave as `LibraryTree` says. For one thread at a time.
class SupplementalLibrary
{
public:
    enum SupplementalFileFormat : int32_t
    {
        Other,
        PNG,
        QZC,
        /// Any name without an extension.
        Folder
    };

    /// For the host.
    struct SupplementalFileEntry
    {
        boost::filesystem::path path;
        int index = 0;
    };

    SupplementalLibrary();

    static SupplementalFileFormat GetFileFormat(const boost::filesystem::path& path);

    /// Also takes the active folder from the settings.
    void ReloadLibrary();

    std::map<SupplementalFileFormat, std::vector<boost::filesystem::path>> GetFiles() const;
    std::vector<boost::filesystem::path> GetFolders() const { return m_tree.GetFolders(); }
    std::map<boost::filesystem::path, int> GetIndexMap() const { return m_tree.GetPositions(); }
    int GetIndexByPath(const boost::filesystem::path& path) { return m_tree.GetPosition(path); }
    /// Of the first file of that name in any folder; empty if there is none.
    std::string GetPath(const std::string& fileName) const;
    /// Whether any folder has a file of the same stem and format.
    bool HasFile(const std::string& fileName) const;

    /// Copies it in, a PNG scaled down to 1080 pixels. `prefix` is empty, or a folder and a slash. A name that is taken
    /// is refused.
    void AddFile(const boost::filesystem::path& source, const std::string& prefix);
    /// Lists a file that is in its place already.
    void AddPath(const boost::filesystem::path& path);
    void AddFolder(const boost::filesystem::path& folder) { m_tree.CreateFolder(folder); }
    void RenameFile(const boost::filesystem::path& from, const boost::filesystem::path& to);
    /// Renumbers both folders after `RenameFile` has moved an entry between them.
    void MoveFilePath(const boost::filesystem::path& from, const boost::filesystem::path& to, int index);
    void UpdateIndex(int newIndex, int oldIndex, const boost::filesystem::path& path);
    void RemoveFile(const boost::filesystem::path& path);

    /// The folder is relative to "supplemental", and empty for that itself.
    void SetActiveFilesList(const boost::filesystem::path& folder);
    boost::filesystem::path GetActivePath() const { return m_activePath; }
    /// In order, with the files of each subfolder in its place.
    std::vector<boost::filesystem::path> GetActiveFilesList() const { return m_activeFilesList; }
    /// Set whenever that list is rebuilt; whoever shows the slides clears it.
    bool GetIsActiveDirectoryDirty() const { return m_isActiveDirectoryDirty; }
    void SetIsActiveDirectoryDirty(bool isDirty) { m_isActiveDirectoryDirty = isDirty; }

    /// Packs a folder and its order into "<destination>.qzSlides"; a single file is copied to `destination`. Refuses a
    /// folder that has an "indices.json" of its own.
    void ExportSlideShow(const boost::filesystem::path& folder, const boost::filesystem::path& destination);
    /// Unpacks it, whole or not at all, into a new folder of its name. Returns that folder and then its entries;
    /// nothing if the name is taken or the archive is damaged or would leave the folder.
    std::vector<boost::filesystem::path> ImportSlideShow(const boost::filesystem::path& archive);

private:
    void RefreshIf(bool hasChanged);

    LibraryTree m_tree;
    std::vector<fs::path> m_activeFilesList;
    fs::path m_activePath;
    bool m_isActiveDirectoryDirty = false;
};
