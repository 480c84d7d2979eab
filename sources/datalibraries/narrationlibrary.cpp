/*
 * Keeps narration files on disk in step with the tree that lists and orders them. Names from the
 * caller pass CheckName and become paths through InRoot, while paths from the caller pass the
 * tree's confinement in FileOf or ImportFile. Files are written before the tree learns of them, so
 * an exception while writing leaves no entry without a file. Thumbnails are part of the narration
 * record, so changing one means reading and rewriting the whole record.
 */
#include "datalibraries/narrationlibrary.h"

#include "common/csharpcallback.h"
#include "datalibraries/formats/preview.h"
#include "datalibraries/storage/libraryfiles.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrstrings.h"

#include <algorithm>

using LibraryFiles::Locate;

namespace
{
constexpr const char* k_root = "narration";
constexpr const char* k_extension = ".qzn";

bool IsNarrationName(const fs::path& path) { return ZR::EqualsIgnoringCase(path.extension().string(), k_extension); }

fs::path InRoot(const std::string& name) { return fs::path(k_root) / (name + k_extension); }

// Tests the name with its extension, as that is what reaches the disk.
bool CheckName(const std::string& name)
{
    const bool isPlain = ZR::IsPlainFileName(name + k_extension);
    if (!isPlain)
        QZERROR("\"%s\" cannot be the name of a narration.", name.c_str());
    return isPlain;
}

// Nothing if the file does not open; a file that opens but is damaged throws instead.
std::optional<NarrationFile> ReadNarration(const fs::path& path)
{
    const ZR::FileHandle file = LibraryFiles::Open(path);
    if (!file.Valid())
        return std::nullopt;
    NarrationFile narration;
    ZRSerialisation::Read(file, narration);
    return narration;
}
} // namespace

NarrationLibrary::NarrationLibrary() : m_tree({k_root, "narrationLibrary.json", "narration library", IsNarrationName})
{
}

std::vector<std::string> NarrationLibrary::GetFileNames() const
{
    std::vector<std::string> names;
    // Follows the order of GetFiles. "narration/tours/a.qzn" gives "a", so files of the same name
    // in different folders give equal entries.
    for (const fs::path& file : m_tree.GetFiles())
        names.push_back(file.stem().string());
    return names;
}

boost::filesystem::path NarrationLibrary::GetPathFromFilename(const std::string& fileName) const
{
    const std::vector<fs::path>& files = m_tree.GetFiles();
    const auto found = std::ranges::find_if(files, [&](const fs::path& file) { return file.filename() == fileName; });
    return found != files.end() ? *found : fs::path();
}

// Numbers start at 2: if "Tour" and "Tour2" are taken, the result is "Tour3". The name must be
// free in every folder of the tree, since GetPathFromFilename searches by file name alone and
// returns the first match, and also free on disk, where the root may hold something that the tree
// does not list.
std::string NarrationLibrary::MakeUniqueName(const std::string& name) const
{
    std::string unique = name;
    for (int number = 2; HasFile(unique + k_extension) || LibraryFiles::Exists(Locate(InRoot(unique))); ++number)
        unique = name + std::to_string(number);
    return unique;
}

boost::filesystem::path NarrationLibrary::CreateNarrationFile(int minBuildNumber, std::string& name,
                                                              ZR::FileHandle recording, int durationSeconds,
                                                              std::vector<std::string> projectNames,
                                                              std::vector<std::string> supplementaryFilePaths,
                                                              ZR::FileHandle preview)
{
    if (!CheckName(name))
        return {};

    const NarrationFile file{{NarrationFile::k_currentVersion, minBuildNumber},
                             std::move(projectNames),
                             std::move(supplementaryFilePaths),
                             {durationSeconds, std::move(recording)},
                             std::move(preview)};
    // The caller's string changes here, before the file is written.
    name = MakeUniqueName(name);
    const fs::path path = InRoot(name);
    LibraryFiles::WriteRecord(Locate(path), file);
    m_tree.Add(path);
    // Moves the entry from wherever Add placed it to the front.
    m_tree.Reorder(path, m_tree.GetPosition(path), 0);

    // Comes last, so the host hears of the narration once it is both stored and listed.
    if (m_narrationStrSavedCallback)
        m_narrationStrSavedCallback->PerformVoidCallbackStringArg(path.string());
    return path;
}

void NarrationLibrary::UpdateNarrationFile(NarrationFile file, const std::string& name)
{
    if (!CheckName(name))
        return;

    // The same lookup by which the player found it.
    const fs::path listed = GetPathFromFilename(name + k_extension);
    // A listed narration is overwritten in its own folder and keeps its place in the order; an
    // unlisted one goes to the root and is added.
    LibraryFiles::WriteRecord(Locate(listed.empty() ? InRoot(name) : listed), file);
    if (listed.empty())
        m_tree.Add(InRoot(name));
}

void NarrationLibrary::ImportFile(const boost::filesystem::path& source, const std::string& prefix)
{
    // The prefix carries its own slash: "tours/" and "a.qzn" give "narration/tours/a.qzn". The
    // entry is added only if the copy succeeds.
    const std::optional<fs::path> path = m_tree.ConfineNew(fs::path(k_root) / (prefix + source.filename().string()));
    if (path && LibraryFiles::Copy(source, Locate(*path)))
        m_tree.Add(*path);
}

void NarrationLibrary::ExportNarration(const boost::filesystem::path& path, const boost::filesystem::path& destination)
{
    if (const fs::path file = FileOf(path); !file.empty())
        ZR::FileSystem::Copy(file, ZR::Location::WorkingDir, destination);
}

// Turns a library path into a place on disk; callers that get an empty path must not use it as a
// file.
fs::path NarrationLibrary::FileOf(const fs::path& path) const
{
    const std::optional<fs::path> entry = m_tree.Confine(path);
    return entry ? Locate(*entry) : fs::path();
}

Raster NarrationLibrary::GetThumbnailImage(boost::filesystem::path& path) const
{
    const std::optional<NarrationFile> narration = ReadNarration(FileOf(path));
    return narration ? DecodePreview(narration->preview) : Raster();
}

void NarrationLibrary::SetThumbnailImage(boost::filesystem::path& path, Raster image)
{
    const fs::path file = FileOf(path);
    if (std::optional<NarrationFile> narration = ReadNarration(file))
    {
        // An invalid image encodes to an empty file, which removes the preview.
        narration->preview = EncodePreview(image);
        LibraryFiles::WriteRecord(file, *narration);
    }
}

// Only passes the event on to the host; the tree and the files stay as they are.
void NarrationLibrary::NarrationDeletedFromVR()
{
    if (m_narrationVRDeleteCallback)
        m_narrationVRDeleteCallback->PerformVoidCallback();
}
