#pragma once

#include "platform/fs.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

/// A tree of files and folders with an index file that gives each its position within its folder.
///
/// Entries are library paths (see `LibraryFiles::Confine`). A change that is refused, or that fails on disk, is logged,
/// returns false and leaves the index as it was; any other is saved at once. What has been put into a folder by hand
/// takes the last position there when the folder is next looked at. For one thread at a time.
class LibraryTree
{
public:
    struct Layout
    {
        const char* root;
        const char* indexFile;
        /// For the log.
        const char* title;
        /// Tells the files from the folders among the index's entries.
        bool (*isFileName)(const fs::path& entry);
    };

    explicit LibraryTree(const Layout& layout) : m_layout(layout) {}

    /// Without a usable index file, the entries in memory stay and those found on disk join them.
    void Reload();
    void Save() const;

    /// In the order in which they were listed.
    const std::vector<fs::path>& GetFiles() const { return m_files; }
    const std::vector<fs::path>& GetFolders() const { return m_folders; }
    const std::map<fs::path, int>& GetPositions() const { return m_positions; }
    /// An entry that is neither indexed nor on disk is given 0.
    int GetPosition(const fs::path& path);

    std::optional<fs::path> Confine(const fs::path& path) const;
    /// The same, for a path at which nothing may exist yet.
    std::optional<fs::path> ConfineNew(const fs::path& path) const;

    enum class Order
    {
        ByName,
        ByPosition
    };
    /// All that lies on disk below a folder, which may be the root; each folder is followed by its contents.
    std::vector<fs::path> Walk(const fs::path& folder, Order order);

    /// Lists what is on disk already, and any new folders above it, each last in its folder.
    bool Add(const fs::path& path);
    /// Sets the position as it is given, and neither renumbers nor saves.
    void Register(const fs::path& entry, int position);
    bool CreateFolder(const fs::path& path);
    /// The entry keeps its position, even in another folder: `FinishMove` renumbers.
    bool Rename(const fs::path& from, const fs::path& to);
    bool FinishMove(const fs::path& from, const fs::path& to, int position);
    bool Reorder(const fs::path& path, int oldPosition, int newPosition);
    /// Deletes an indexed file, or folder with all that is in it.
    bool Remove(const fs::path& path);

private:
    std::vector<fs::path> ListFolder(const fs::path& folder);
    /// Adds `step` to the positions from `first` to `last` of the entry's siblings.
    void ShiftSiblings(const fs::path& entry, int first, int last, int step);

    Layout m_layout;
    std::vector<fs::path> m_files;
    std::vector<fs::path> m_folders;
    std::map<fs::path, int> m_positions;
};

/// One line of an index file, or of a slide show's order file.
struct IndexedPath
{
    std::string path;
    int index = 0;
};

namespace Json
{
class Value;
}

/// Throws if a value has the wrong type.
std::vector<IndexedPath> ReadIndex(const Json::Value& document);
Json::Value WriteIndex(const std::vector<IndexedPath>& lines);
