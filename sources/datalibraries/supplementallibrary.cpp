/*
 * Keeps the supplemental files in a tree and derives from it the list of slides in the active
 * folder. `m_tree` holds paths and positions, while `m_activeFilesList` is a copy walked out of
 * it. Adding, renaming, moving, reordering or removing a file therefore ends in `RefreshIf`, which
 * rebuilds the copy once the tree reports a change. The active folder is also stored in the
 * settings, from which a reload restores it. Slide shows pass between the tree and an archive as
 * relative paths with their positions.
 */
#include "datalibraries/supplementallibrary.h"

#include "configsettings/configmanager.h"
#include "datalibraries/formats/slideshow.h"
#include "datalibraries/storage/libraryfiles.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <algorithm>

using LibraryFiles::Locate;

namespace
{
constexpr const char* k_root = "supplemental";
constexpr const char* k_activeFolderSetting = "activeSupplementalDirectory";
constexpr int k_maxSlideSide = 1080;

/// A script may use the library without the data archive, and so without default settings.
std::string GetStoredActiveFolder() { return ConfigManager::GetEarlyStringVariable(k_activeFolderSetting, ""); }

bool HasExtension(const fs::path& path) { return path.has_extension(); }

Raster FitToSlide(const Raster& image)
{
    const glm::ivec2 size = image.GetSize();
    const int longest = std::max(size.x, size.y);
    if (longest <= k_maxSlideSide)
        return image;
    // One factor for both sides keeps the proportions: 2160 x 1440 gives 0.5 and so 1080 x 720.
    // The conversion to whole pixels cuts off fractions, so 4320 x 3 would end at 1080 x 0; the
    // lower bound of 1 keeps such a strip a picture.
    const float scale = static_cast<float>(k_maxSlideSide) / static_cast<float>(longest);
    return image.Resize(glm::ivec3(glm::max(glm::ivec2(glm::vec2(size) * scale), 1), 1));
}

bool CopyAsSlide(const fs::path& source, const fs::path& target)
{
    try
    {
        const std::string file = ZR::ReadWholeFile(source).value_or("");
        // Encoding puts the last row on top.
        const Raster image = DecodePNG({reinterpret_cast<const uint8_t*>(file.data()), file.size()}).MirrorY();
        // A picture that is small enough is encoded anew as well, so the copy need not match its
        // source byte for byte.
        const std::vector<uint8_t> slide = EncodePNG(FitToSlide(image));
        return ZR::ReplaceFile(target, std::string_view(reinterpret_cast<const char*>(slide.data()), slide.size()));
    }
    catch (const std::exception& error)
    {
        // Decoding and encoding report failure by exception. Turning it into false lets `AddFile`
        // treat this function like a plain copy and list nothing.
        QZERROR("Cannot add the picture %s: %s", source.c_str(), error.what());
        return false;
    }
}
} // namespace

SupplementalLibrary::SupplementalLibrary()
    : m_tree({k_root, "supplementalLibrary.json", "supplemental library", HasExtension})
{
}

SupplementalLibrary::SupplementalFileFormat SupplementalLibrary::GetFileFormat(const boost::filesystem::path& path)
{
    // Goes by the name alone and does not look at the disk: "Scan.PNG" is a PNG, and a folder
    // called "v1.2" counts as `Other`.
    const std::string extension = ZR::ToLower(path.extension().string());
    return extension.empty() ? Folder : extension == ".png" ? PNG : extension == ".qzc" ? QZC : Other;
}

void SupplementalLibrary::ReloadLibrary()
{
    // The tree comes first, because the stored folder is checked against it and the slides are
    // walked out of it.
    m_tree.Reload();
    SetActiveFilesList(GetStoredActiveFolder());
}

std::map<SupplementalLibrary::SupplementalFileFormat, std::vector<boost::filesystem::path>> SupplementalLibrary::
    GetFiles() const
{
    std::map<SupplementalFileFormat, std::vector<fs::path>> groups;
    // A format without files gets no key, so callers must not expect all four. Within a group the
    // files keep the order of the tree.
    for (const fs::path& file : m_tree.GetFiles())
        groups[GetFileFormat(file)].push_back(file);
    return groups;
}

std::string SupplementalLibrary::GetPath(const std::string& fileName) const
{
    const std::vector<fs::path>& files = m_tree.GetFiles();
    // Compares the whole file name, upper and lower case included, so "a.PNG" does not find
    // "a.png". `HasFile` is looser.
    const auto found = std::ranges::find_if(files, [&](const fs::path& file) { return file.filename() == fileName; });
    return found != files.end() ? found->string() : std::string();
}

bool SupplementalLibrary::HasFile(const std::string& fileName) const
{
    // Comparing formats rather than extensions makes "a.PNG" match "a.png". It also makes
    // "notes.txt" match "notes.pdf", since both are `Other`.
    return std::ranges::any_of(m_tree.GetFiles(), [name = fs::path(fileName)](const fs::path& file) {
        return file.stem() == name.stem() && GetFileFormat(file) == GetFileFormat(name);
    });
}

void SupplementalLibrary::AddFile(const boost::filesystem::path& source, const std::string& prefix)
{
    // The prefix is joined as plain text, hence the slash it must bring: "cards/" and "a.png" give
    // "supplemental/cards/a.png".
    const std::optional<fs::path> path = m_tree.ConfineNew(fs::path(k_root) / (prefix + source.filename().string()));
    const auto copy = GetFileFormat(source) == PNG ? CopyAsSlide : LibraryFiles::Copy;
    // The file is copied before it is listed, so a failed copy leaves no entry without a file.
    if (path && copy(source, Locate(*path)))
        AddPath(*path);
}

void SupplementalLibrary::AddPath(const boost::filesystem::path& path) { RefreshIf(m_tree.Add(path)); }

void SupplementalLibrary::RenameFile(const boost::filesystem::path& from, const boost::filesystem::path& to)
{
    RefreshIf(m_tree.Rename(from, to));
}

void SupplementalLibrary::MoveFilePath(const boost::filesystem::path& from, const boost::filesystem::path& to,
                                       int index)
{
    RefreshIf(m_tree.FinishMove(from, to, index));
}

void SupplementalLibrary::UpdateIndex(int newIndex, int oldIndex, const boost::filesystem::path& path)
{
    RefreshIf(m_tree.Reorder(path, oldIndex, newIndex));
}

void SupplementalLibrary::RemoveFile(const boost::filesystem::path& path) { RefreshIf(m_tree.Remove(path)); }

void SupplementalLibrary::RefreshIf(bool hasChanged)
{
    if (hasChanged)
        SetActiveFilesList(m_activePath);
}

void SupplementalLibrary::SetActiveFilesList(const boost::filesystem::path& folder)
{
    // "cards" stands for "supplemental/cards" here. A folder that the tree refuses leaves the
    // former folder, its slides and the setting as they were.
    const std::optional<fs::path> entry = folder.empty() ? fs::path(k_root) : m_tree.Confine(k_root / folder);
    if (!entry)
        return;

    // Coming from `RefreshIf`, `folder` is `m_activePath` itself, and this assigns it to itself.
    // Clearing the member before this point would lose the folder.
    m_activePath = folder;
    m_activeFilesList = m_tree.Walk(*entry, LibraryTree::Order::ByPosition);
    // The walk also yields subfolders, and an entry may have lost its file. Neither can be shown
    // as a slide.
    std::erase_if(m_activeFilesList, [](const fs::path& path) { return !LibraryFiles::IsFile(Locate(path)); });
    m_isActiveDirectoryDirty = true;
    // The comparison lets a rebuild of the same folder, as after an edit, leave the settings
    // alone.
    if (GetStoredActiveFolder() != folder.string())
        ConfigManager::SetStringVariable(k_activeFolderSetting, folder.string());
}

void SupplementalLibrary::ExportSlideShow(const boost::filesystem::path& folder,
                                          const boost::filesystem::path& destination)
{
    // Unlike in `SetActiveFilesList`, the path includes the root. The root itself is let through
    // without asking the tree.
    const std::optional<fs::path> entry = folder == k_root ? folder : m_tree.Confine(folder);
    if (!entry)
        return;
    if (!LibraryFiles::IsFolder(Locate(*entry)))
    {
        LibraryFiles::Copy(Locate(*entry), destination);
        return;
    }

    std::vector<IndexedPath> contents;
    // The user's order travels in the index, so the walk can go by name. When "supplemental/talk"
    // is exported, "supplemental/talk/a.png" at position 2 is packed as "a.png" with 2. An item
    // without a position makes `at` throw before anything is packed.
    for (const fs::path& item : m_tree.Walk(*entry, LibraryTree::Order::ByName))
        contents.push_back({item.lexically_relative(*entry).string(), m_tree.GetPositions().at(item)});
    PackSlideShow(Locate(*entry), std::move(contents), destination.string() + ".qzSlides");
}

std::vector<boost::filesystem::path> SupplementalLibrary::ImportSlideShow(const boost::filesystem::path& archive)
{
    const std::optional<fs::path> folder = m_tree.ConfineNew(k_root / archive.stem());
    // Unpacking is tried only if the tree grants the new folder; either refusal ends in the same
    // empty result.
    const auto contents = folder ? UnpackSlideShow(archive, Locate(*folder)) : std::nullopt;
    if (!contents)
        return {};

    std::vector<fs::path> entries{*folder};
    // Entries take the positions recorded in the archive, which restores the order that the export
    // packed.
    for (const IndexedPath& item : *contents)
        m_tree.Register(entries.emplace_back(*folder / item.path), item.index);
    m_tree.Add(*folder);
    return entries;
}
