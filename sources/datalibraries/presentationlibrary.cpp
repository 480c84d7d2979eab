/*
 * Keeps a list of library paths in step with the ".qzp" files on disk. Reloading rebuilds the list
 * from the folder, while creating and importing write the file first and list it afterwards, so a
 * failed write leaves the list as it was. Lookups by name search that list, so a file that another
 * process added is not found by name until a reload or an import notices it. Methods that take a
 * path confine it to the library folder and then go to the disk without consulting the list.
 */
#include "datalibraries/presentationlibrary.h"

#include "datalibraries/formats/preview.h"
#include "datalibraries/storage/libraryfiles.h"
#include "datalibraries/volumelibrary.h"
#include "projectfileio/timestamp.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipreader.h"
#include "zrframework/zrstrings.h"

#include <algorithm>

using LibraryFiles::Locate;

namespace
{
constexpr const char* k_root = "presentation";
constexpr const char* k_extension = ".qzp";

constexpr const char* k_fileAdded = "Presentation was successfully added.";
constexpr const char* k_packageAdded = "Presentation successfully added.";
constexpr const char* k_alreadyExists = "Presentation already exists.";
constexpr const char* k_notAPresentation = "File type is not a presentation";
constexpr const char* k_notAdded = "Presentation could not be added.";

/// Absolute; empty for a path that leads out of the library.
fs::path FileOf(const fs::path& path)
{
    // The empty result spares callers a separate check: `IsFile` is false for an empty path, and
    // `ExportPresentation` tests for it.
    const std::optional<fs::path> entry = LibraryFiles::Confine(k_root, path);
    return entry ? Locate(*entry) : fs::path();
}

void ReportCorrupt(const fs::path& path, const std::exception& error)
{
    QZERROR("Failed to open the presentation \"%s\" because its file is corrupt: %s", path.filename().c_str(),
            error.what());
}
} // namespace

void PresentationLibrary::ReloadLibrary()
{
    // Starting from an empty list drops the entries whose files have gone.
    m_files.clear();
    LibraryFiles::CreateFolder(Locate(k_root));
    for (const std::string& name : LibraryFiles::List(Locate(k_root)))
    {
        // The comparison is case-sensitive, so "Tour.QZP" is not listed. Entries have the form
        // "presentation/Tour.qzp", which other methods must reproduce exactly for their
        // comparisons to match.
        if (const fs::path path = fs::path(k_root) / name; path.extension() == k_extension)
            m_files.push_back(path);
    }
}

bool PresentationLibrary::HasFile(const std::string& fileName) const
{
    return std::ranges::any_of(m_files, [&](const fs::path& file) { return file.filename() == fileName; });
}

fs::path PresentationLibrary::FindByName(const std::string& name) const
{
    // The stem drops the last extension only: "Tour.v2" finds "presentation/Tour.v2.qzp". The
    // result is a library path, so callers must pass it through `Locate` before touching the disk.
    const auto found = std::ranges::find_if(m_files, [&](const fs::path& file) { return file.stem() == name; });
    return found != m_files.end() ? *found : fs::path();
}

void PresentationLibrary::Remember(const fs::path& path)
{
    // Creating or importing over an existing file comes through here again, and this test keeps
    // the file from being listed twice.
    if (std::ranges::find(m_files, path) == m_files.end())
        m_files.push_back(path);
}

boost::filesystem::path PresentationLibrary::CreatePresentationFile(
    const std::string& title, const std::string& author, const std::string& description, int minBuildNumber,
    const std::vector<PresentationFile::NarrationProject>& projects,
    const std::vector<PresentationFile::SupplementaryFile>& files,
    const std::vector<PresentationFile::PresentationItemType>& presentationOrder,
    const std::vector<PresentationFile::Narration>& narrations, const std::vector<LearningModule> learningModules)
{
    // A failed write throws out of here before the list is touched, and a refused title comes back
    // as an empty path, which must not be listed.
    const fs::path path = WritePresentationFile(title, author, description, minBuildNumber, projects, files,
                                                presentationOrder, narrations, learningModules);
    if (!path.empty())
        Remember(path);
    return path;
}

boost::filesystem::path PresentationLibrary::WritePresentationFile(
    const std::string& title, const std::string& author, const std::string& description, int minBuildNumber,
    const std::vector<PresentationFile::NarrationProject>& projects,
    const std::vector<PresentationFile::SupplementaryFile>& files,
    const std::vector<PresentationFile::PresentationItemType>& presentationOrder,
    const std::vector<PresentationFile::Narration>& narrations, const std::vector<LearningModule>& learningModules)
{
    // The title becomes the file name, so the check covers the complete name, extension included,
    // before anything is written.
    if (!ZR::IsPlainFileName(title + k_extension))
    {
        QZERROR("\"%s\" cannot be the title of a presentation.", title.c_str());
        return {};
    }

    PresentationFile presentation;
    // The values are matched by position, so their order has to follow the fields of the header.
    presentation.header = {PresentationFile::k_currentVersion, minBuildNumber, title, author,
                           ProjectIO::FormatTimestamp(),       description};
    // The preview is not set here, so replacing a presentation of the same title does not carry
    // its old thumbnail over.
    presentation.projects = projects;
    presentation.files = files;
    presentation.narrations = narrations;
    presentation.learningModules = learningModules;
    presentation.presentationOrder = presentationOrder;

    const fs::path path = fs::path(k_root) / (title + k_extension);
    // No key is involved: the file is written unencrypted, and encrypting it is a separate step
    // through `EncryptPresentationFile`.
    LibraryFiles::WriteRecord(Locate(path), presentation);
    return path;
}

bool PresentationLibrary::Read(const fs::path& file, PresentationFile& presentation) const
{
    // There are two kinds of failure: false for an encrypted file that the current key does not
    // open, which is logged here, and an exception for a damaged file, which the callers catch and
    // log with their own wording.
    const bool wasRead = ReadPresentation(LibraryFiles::Open(file), m_encryptionKey, presentation);
    if (!wasRead)
        QZERROR("Cannot open encrypted presentation %s without key.", file.stem().c_str());
    return wasRead;
}

PresentationFile PresentationLibrary::GetPresentationFile(const std::string& name) const
{
    // Declared outside the try block so that whatever was read before an exception is still
    // returned. An unknown name gives a default presentation.
    PresentationFile presentation;
    const fs::path path = FindByName(name);
    if (path.empty())
        return presentation;

    try
    {
        if (LibraryFiles::IsFile(Locate(path)))
            Read(Locate(path), presentation);
        else
            QZERROR("Failed to open selected qzp file");
    }
    catch (const std::exception& error)
    {
        ReportCorrupt(path, error);
    }
    return presentation;
}

void PresentationLibrary::RemoveFile(const boost::filesystem::path& path)
{
    const std::optional<fs::path> entry = LibraryFiles::Confine(k_root, path);
    // The entry leaves the list after the deletion has succeeded, so a file that could not be
    // deleted stays listed. `Delete` also succeeds if the file was already gone, which clears a
    // stale entry.
    if (entry && LibraryFiles::Delete(Locate(*entry)))
        std::erase(m_files, *entry);
}

Raster PresentationLibrary::GetThumbnailImage(boost::filesystem::path& path) const
{
    // A path outside the library, a missing file, an encrypted one without its key and a damaged
    // one all end in an empty image. Decoding is inside the block too, so a bad preview is logged
    // and does not reach the caller as an exception.
    try
    {
        PresentationFile presentation;
        if (const fs::path file = FileOf(path); LibraryFiles::IsFile(file) && Read(file, presentation))
            return DecodePreview(presentation.preview);
    }
    catch (const std::exception& error)
    {
        QZERROR("Ignoring the thumbnail for presentation \"%s\" because its file is corrupt: %s",
                path.filename().c_str(), error.what());
    }
    return {};
}

void PresentationLibrary::SetThumbnailImage(boost::filesystem::path& path, Raster image)
{
    const fs::path file = FileOf(path);
    if (!LibraryFiles::IsFile(file))
        return;

    // The file can only be replaced whole, so everything in it has to be read before the preview
    // is exchanged.
    PresentationFile presentation;
    try
    {
        // An encrypted file must be turned away here, because `WriteRecord` below takes no key and
        // would store the presentation unencrypted.
        if (!ReadPresentation(LibraryFiles::Open(file), "", presentation))
            return QZERROR("Cannot change thumbnail of encrypted project.");
    }
    catch (const std::exception& error)
    {
        return QZERROR(
            "Unable to set the thumbnail for presentation \"%s\" because the presentation file is corrupt: %s",
            path.filename().c_str(), error.what());
    }
    // Reached only after a complete read; a damaged file has returned above and is not overwritten
    // with partial contents. The write is outside the try block, so its failure goes to the
    // caller.
    presentation.preview = EncodePreview(image);
    LibraryFiles::WriteRecord(file, presentation);
}

bool PresentationLibrary::CopyIn(const fs::path& source)
{
    // Only the file name of the source counts: "/tmp/Tour.qzp" becomes "presentation/Tour.qzp".
    const std::optional<fs::path> path = LibraryFiles::Confine(k_root, k_root / source.filename());
    // `Copy` replaces an existing file without asking, so a caller that must not overwrite has to
    // check first, as `ImportIfNew` does.
    if (!path || !LibraryFiles::Copy(source, Locate(*path)))
        return false;
    Remember(*path);
    return true;
}

void PresentationLibrary::ImportFile(const boost::filesystem::path& source) { CopyIn(source); }

PresentationLibrary::Import PresentationLibrary::ImportIfNew(const fs::path& source)
{
    // Another process may have put it there since the last reload.
    if (const fs::path path = k_root / source.filename(); LibraryFiles::IsFile(Locate(path)))
        Remember(path);
    // This has to follow the look at the disk, which lists a file found there and so makes it
    // count as present here.
    if (HasFile(source.filename().string()))
        return Import::AlreadyThere;
    return CopyIn(source) ? Import::Added : Import::Failed;
}

bool PresentationLibrary::ImportQZPIfNotImported(boost::filesystem::path source)
{
    // False covers both a presentation that was already there and a failed copy.
    return ImportIfNew(source) == Import::Added;
}

std::string PresentationLibrary::ImportPresentation(std::string source) { return ImportPresentation(fs::path(source)); }

std::string PresentationLibrary::ImportPresentation(boost::filesystem::path source)
{
    // Packages are recognised first, since the next test rejects everything but ".qzp". Both tests
    // are case-sensitive.
    if (source.extension() == ".qzz" || source.extension() == ".zip")
        return ImportPackage(source);
    if (source.extension() != k_extension)
        return k_notAPresentation;

    const Import outcome = ImportIfNew(source);
    return outcome == Import::Added ? k_fileAdded : outcome == Import::AlreadyThere ? k_alreadyExists : k_notAdded;
}

std::string PresentationLibrary::ImportPackage(const fs::path& package)
{
    const ZR::FileHandle file = LibraryFiles::Open(package);
    // A file that cannot be opened gets the same message as one that is no zip archive.
    if (!file.Valid())
        return k_notAPresentation;
    ZR::ZipReader archive(file);
    if (!archive.IsValid())
        return k_notAPresentation;

    // "/tmp/Talks.qzz" is unpacked into "/tmp/Talks". The path is made absolute first because a
    // bare "Talks.qzz" has an empty parent path.
    const auto folder = ZR::ConfineToFolder(fs::absolute(package).parent_path(), package.stem().string());
    if (!folder || !archive.CanUnzip() || !archive.UnzipToChecked(*folder))
    {
        QZERROR("Cannot unpack %s: it is damaged, would leave its folder, or cannot be written.", package.c_str());
        return k_notAdded;
    }

    VolumeLibrary volumes;
    volumes.ReloadLibrary();
    // `std::max` relies on the enumerators running from best to worst: Added, AlreadyThere,
    // Failed. Added followed by AlreadyThere and Added gives AlreadyThere. A single failure
    // decides the message, although the other presentations stay imported.
    Import worst = Import::Added;
    for (const std::string& name : LibraryFiles::List(*folder))
    {
        // Presentations go through the same check as single files, so a package does not overwrite
        // one that the library already has.
        if (const fs::path item = *folder / name; item.extension() == k_extension)
            worst = std::max(worst, ImportIfNew(item));
        else if (item.extension() == ".qzg")
            volumes.ImportProject(item);
    }
    return worst == Import::Added ? k_packageAdded : worst == Import::AlreadyThere ? k_alreadyExists : k_notAdded;
}

void PresentationLibrary::ExportPresentation(const boost::filesystem::path& path,
                                             const boost::filesystem::path& destination)
{
    // The bytes are copied as they are, so an encrypted presentation stays encrypted. An existing
    // destination is replaced.
    if (const fs::path file = FileOf(path); !file.empty())
        LibraryFiles::Copy(file, destination);
}

PresentationFile::SupplementaryFileFormat PresentationLibrary::GetFileFormat(boost::filesystem::path path)
{
    constexpr std::pair<const char*, PresentationFile::SupplementaryFileFormat> formats[] = {
        {".png", PresentationFile::PNG},
        {".jpg", PresentationFile::JPG},
        {".pdf", PresentationFile::PDF},
        {".qzc", PresentationFile::QZC}};
    for (const auto& [extension, format] : formats)
    {
        // Unlike the tests for ".qzp", this one ignores case: "Cover.PNG" gives PNG. An unlisted
        // or absent extension falls through to OTHER.
        if (ZR::EqualsIgnoringCase(path.extension().string(), extension))
            return format;
    }
    return PresentationFile::OTHER;
}

bool PresentationLibrary::EncryptPresentationFile(const std::string& name)
{
    const fs::path path = FindByName(name);
    if (path.empty())
        return false;

    try
    {
        // The attempt comes first, and the refusal is explained afterwards, because
        // `EncryptPresentationFileByPath` returns a bare false.
        if (EncryptPresentationFileByPath(Locate(path).string()))
        {
            Print(LogInfo, "Encrypted the presentation %s.", name.c_str());
            return true;
        }

        // These tests repeat the conditions of `EncryptPresentationFileByPath` in the same order,
        // so a condition added there needs its message here.
        if (const ZR::FileHandle file = LibraryFiles::Open(Locate(path)); !file.Valid())
            QZERROR("Failed to open selected QZP with name %s.", name.c_str());
        else if (m_encryptionKey.empty())
            QZERROR("Cannot encrypt presentation; no encryption key available.");
        else if (ReadPresentationHeader(file).IsEncrypted())
            QZERROR("Presentation %s is already encrypted.", name.c_str());
    }
    catch (const std::exception& error)
    {
        ReportCorrupt(path, error);
    }
    return false;
}

bool PresentationLibrary::EncryptPresentationFileByPath(const std::string& path)
{
    const ZR::FileHandle file = LibraryFiles::Open(path);
    // The order matters: the header can be read only from a valid handle, and a file that is
    // already encrypted must be refused before it would be encrypted a second time.
    return file.Valid() && !m_encryptionKey.empty() && !ReadPresentationHeader(file).IsEncrypted() &&
           ZR::ReplaceFile(path, EncryptPresentation(file, m_encryptionKey));
}
