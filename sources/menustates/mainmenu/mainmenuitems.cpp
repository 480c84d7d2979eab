/*
 * Gathers what the main menu can show as plain items: the folders and projects directly within one
 * library folder, or the presentations. The functions keep no state and return items in the order
 * their library gives them. SortItems then brings them into display order, which must happen
 * before tiles are built from them.
 */
#include "menustates/mainmenu/mainmenuitems.h"

#include "datalibraries/presentationlibrary.h"
#include "datalibraries/volumelibrary.h"
#include "platform/fs.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrstrings.h"

#include <algorithm>

namespace
{
// Without keywords all notes pass. The search is for a substring and heeds case.
bool MentionsAny(const std::string& notes, const std::vector<std::string>& keywords)
{
    return keywords.empty() ||
           std::ranges::any_of(keywords, [&](const std::string& word) { return notes.find(word) != notes.npos; });
}

/// Libraries written on Windows divide folders with backslashes.
fs::path ToFolderPath(std::string folder)
{
    std::ranges::replace(folder, '\\', '/');
    return folder;
}
} // namespace

std::vector<MainMenuItem> ListProjects(VolumeLibrary& library, const fs::path& folder,
                                       const std::vector<std::string>& keywords)
{
    std::vector<MainMenuItem> items;
    for (const MainMenuItem::Kind kind : {MainMenuItem::Folder, MainMenuItem::SyncedFolder})
    {
        for (const std::string& other : library.GetFolders(kind == MainMenuItem::SyncedFolder))
        {
            // "Heads\CT" becomes "Heads/CT", whose parent is "Heads". A top-level folder has an
            // empty parent, which equals the empty path of the top level; so does the parent of an
            // empty path, hence the test for it.
            if (const fs::path path = ToFolderPath(other); !path.empty() && path.parent_path() == folder)
                items.push_back({kind, path.filename().string(), other});
        }
    }

    const fs::path sample = ZR::FileSystem::GetAbsolutePath("MouseLight.qzg", ZR::Location::ProgramData);
    for (const VolumeLibrary::LibraryEntry& entry : library.GetLibraryEntries())
    {
        // The file test comes last, so entries that the other tests drop cost no disk access.
        if (ToFolderPath(entry.displayPath) == folder && MentionsAny(entry.notes, keywords) && entry.path != sample &&
            ZR::FileSystem::IsFile(entry.path, ZR::Location::WorkingDir))
        {
            const bool isSigned = entry.isSigned == VolumeLibrary::LibraryEntry::SIGNED;
            items.push_back({MainMenuItem::Project, entry.name, entry.path, isSigned, entry.thumbnail});
        }
    }
    return items;
}

std::vector<MainMenuItem> ListPresentations(const PresentationLibrary& library)
{
    std::vector<MainMenuItem> items;
    for (const fs::path& path : library.GetFiles())
        items.push_back({MainMenuItem::Presentation, path.stem().string(), path.string()});
    return items;
}

void SortItems(std::vector<MainMenuItem>& items, bool descending)
{
    std::ranges::sort(items, [descending](const MainMenuItem& a, const MainMenuItem& b) {
        if (a.IsFolder() != b.IsFolder())
            return a.IsFolder();
        // Descending order swaps the operands instead of negating the result: equal names must
        // compare false both ways, or the sort's ordering would be invalid.
        return descending ? ZR::LessIgnoringCase(b.name, a.name) : ZR::LessIgnoringCase(a.name, b.name);
    });
}
