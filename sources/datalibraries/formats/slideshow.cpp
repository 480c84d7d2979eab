/*
 * Packs a folder into a zip archive with an order file, and unpacks such an archive into a new
 * folder. Packing writes subfolders, then files, then the order. Unpacking reads and checks the
 * order before anything is extracted, fills a staging folder, and moves that into place only when
 * it is complete, so a failed import does not leave a half-filled target.
 */
#include "datalibraries/formats/slideshow.h"

#include "datalibraries/storage/libraryfiles.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipreader.h"
#include "zrframework/zrfilesystem/zrzipwriter.h"
#include "zrframework/zrverify.h"

#include <json/json.h>

#include <algorithm>
#include <span>

namespace
{
constexpr const char* k_orderFile = "indices.json";

bool AddFiles(ZR::ZipWriter& writer, const fs::path& folder, std::span<const IndexedPath> files)
{
    for (const IndexedPath& item : files)
    {
        const ZR::FileHandle file = LibraryFiles::Open(folder / item.path);
        if (!QZCHECK(file.Valid(), "Can not create zip file!. %s cannot be read.", item.path.c_str()))
            return false;
        writer.AddFile(item.path, file, ZR::ZipStored);
    }
    return true;
}

/// Slides are worth having without their order, so a missing or damaged order file reads as empty.
std::vector<IndexedPath> ReadOrder(ZR::ZipReader& reader)
{
    try
    {
        Json::Value document;
        if (reader.FileExists(k_orderFile) &&
            Json::Reader().parse(std::string(reader.OpenFile(k_orderFile).GetView()), document, false))
            return ReadIndex(document);
    }
    catch (const Json::Exception& error)
    {
        QZWARNING("Ignoring the order of a slide show: %s", error.what());
    }
    return {};
}

/// Gives each path its plain form; false if one leads out of the folder.
bool ConfinePaths(std::vector<IndexedPath>& order)
{
    // An empty path would stand for the folder itself and so pass the later test for existence.
    std::erase_if(order, [](const IndexedPath& item) { return item.path.empty(); });
    for (IndexedPath& item : order)
    {
        const std::optional<fs::path> path = ZR::ConfineToFolder("", item.path);
        if (!path)
            return false;
        item.path = path->string();
    }
    return true;
}

// The steps stop at the first failure. The order file is taken out before the move, because
// PackSlideShow refuses a folder that contains one.
bool UnpackWhole(ZR::ZipReader& reader, const fs::path& folder)
{
    const fs::path staging = LibraryFiles::Locate(fs::unique_path("import-%%%%%%%%.tmp"));
    const bool unpacked = reader.UnzipToChecked(staging) && LibraryFiles::Delete(staging / k_orderFile) &&
                          LibraryFiles::CreateFolder(folder.parent_path()) && LibraryFiles::Move(staging, folder);
    // Clears what a failure left behind; after a successful move nothing is at this path any more.
    LibraryFiles::Delete(staging);
    return unpacked;
}
} // namespace

bool PackSlideShow(const fs::path& folder, std::vector<IndexedPath> contents, const fs::path& archive)
{
    // The archive's own order file would clash with a file of that name in the folder.
    if (LibraryFiles::Exists(folder / k_orderFile))
    {
        QZERROR("Cannot export %s: a slide show has no room for its file \"%s\".", folder.c_str(), k_orderFile);
        return false;
    }

    const auto isFile = [&](const IndexedPath& item) { return !LibraryFiles::IsFolder(folder / item.path); };
    // Files go to the front, and `subfolders` is the tail of the same vector. Being stable, the
    // partition keeps parents before children: "a", "a/1.png", "a/b", "2.png" becomes "a/1.png",
    // "2.png", then "a", "a/b".
    const auto subfolders = std::ranges::stable_partition(contents, isFile);
    const bool written = ZR::ReplaceFile(archive, [&](ZR::FileHandle& zipfile) {
        ZR::ZipWriter writer(zipfile);
        writer.UsePortableVersion();
        // Folders get entries of their own, so that empty ones are kept too; the slash marks them
        // as folders.
        for (const IndexedPath& subfolder : subfolders)
            writer.AddDirectory((subfolder.path + '/').c_str());
        if (!AddFiles(writer, folder, {contents.begin(), subfolders.begin()}))
            return false;
        writer.AddFile(k_orderFile, ZR::FileHandle::CopyOf(LibraryFiles::ToText(WriteIndex(contents))), ZR::ZipStored);
        return writer.Finish();
    });
    return QZCHECK(written, "Can not create zip file!");
}

std::optional<std::vector<IndexedPath>> UnpackSlideShow(const fs::path& archive, const fs::path& folder)
{
    if (const ZR::FileHandle file = LibraryFiles::Open(archive); file.Valid())
    {
        ZR::ZipReader reader(file);
        std::vector<IndexedPath> order = ReadOrder(reader);
        if (reader.CanUnzip() && ConfinePaths(order) && UnpackWhole(reader, folder))
        {
            // Has to wait for the unpacking, as the test looks at the folder itself. Lines for
            // slides that the archive did not contain are dropped.
            std::erase_if(order, [&](const IndexedPath& item) { return !LibraryFiles::Exists(folder / item.path); });
            return order;
        }
    }
    QZERROR("Cannot import %s: it is missing or damaged, would leave its folder, or cannot be written.",
            archive.c_str());
    return std::nullopt;
}
