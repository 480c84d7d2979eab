#pragma once

#include "datalibraries/formats/narrationfile.h"
#include "datalibraries/storage/librarytree.h"
#include "foundation/voxels/raster.h"

class CSharpCallback;

/// The user's narrations: the folder tree "narration", in an order of the user's choosing. Paths are library paths, and
/// changes behave as `LibraryTree` says. Reading or writing a narration throws as `ZRSerialisation` does, and leaves
/// the file as it was. For one thread at a time. The callbacks stay the host's.
class NarrationLibrary
{
public:
    NarrationLibrary();

    void ReloadLibrary() { m_tree.Reload(); }

    std::vector<boost::filesystem::path> GetFiles() const { return m_tree.GetFiles(); }
    std::vector<boost::filesystem::path> GetFolders() const { return m_tree.GetFolders(); }
    /// Without folders and extension.
    std::vector<std::string> GetFileNames() const;
    int GetIndexByPath(const boost::filesystem::path& path) { return m_tree.GetPosition(path); }

    /// These three look in every folder for a file name with its extension.
    boost::filesystem::path GetPathFromFilename(const std::string& fileName) const;
    bool HasFile(const std::string& fileName) const { return !GetPathFromFilename(fileName).empty(); }
    bool HasCollision(const std::string& fileName) const { return HasFile(fileName); }

    /// Puts it first in the root folder, under `name` with a number added if that is taken; `name` receives the
    /// result. An empty path if it is no plain file name.
    boost::filesystem::path CreateNarrationFile(int minBuildNumber, std::string& name, ZR::FileHandle recording,
                                                int durationSeconds, std::vector<std::string> projectNames,
                                                std::vector<std::string> supplementaryFilePaths,
                                                ZR::FileHandle preview);
    /// Replaces the narration of that name where it is.
    void UpdateNarrationFile(NarrationFile file, const std::string& name);

    /// `prefix` is empty, or a folder and a slash. A name that is taken is refused.
    void ImportFile(const boost::filesystem::path& source, const std::string& prefix);
    void ExportNarration(const boost::filesystem::path& path, const boost::filesystem::path& destination);

    void CreateFolder(const boost::filesystem::path& folder) { m_tree.CreateFolder(folder); }
    void RenameFile(const boost::filesystem::path& from, const boost::filesystem::path& to) { m_tree.Rename(from, to); }
    /// Renumbers both folders after `RenameFile` has moved an entry between them.
    void MoveFilePath(const boost::filesystem::path& from, const boost::filesystem::path& to, int index)
    {
        m_tree.FinishMove(from, to, index);
    }
    void UpdateIndex(int newIndex, int oldIndex, const boost::filesystem::path& path)
    {
        m_tree.Reorder(path, oldIndex, newIndex);
    }
    bool RemoveFile(const boost::filesystem::path& path) { return m_tree.Remove(path); }

    /// An invalid raster if there is no such file or it has no preview.
    Raster GetThumbnailImage(boost::filesystem::path& path) const;
    void SetThumbnailImage(boost::filesystem::path& path, Raster image);

    void SetNarrationSavedCallback(CSharpCallback* callback) { m_narrationSavedCallback = callback; }
    /// Receives the path of each new narration.
    void SetNarrationStrSavedCallback(CSharpCallback* callback) { m_narrationStrSavedCallback = callback; }
    void SetNarrationVRDeleteCallback(CSharpCallback* callback) { m_narrationVRDeleteCallback = callback; }
    void NarrationDeletedFromVR();

private:
    std::string MakeUniqueName(const std::string& name) const;
    /// Absolute; empty for a path that leads out of the library.
    fs::path FileOf(const fs::path& path) const;

    LibraryTree m_tree;
    CSharpCallback* m_narrationSavedCallback = nullptr;
    CSharpCallback* m_narrationStrSavedCallback = nullptr;
    CSharpCallback* m_narrationVRDeleteCallback = nullptr;
};
