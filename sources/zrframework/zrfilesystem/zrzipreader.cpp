/*
 * Reads a zip archive into a tree of names and delivers its entries in memory or unpacked to disk.
 * The constructor starts a scan that goes from the end records to the central directory, and from
 * each central record to a local one, which supplies an entry for `m_entries` and its index for
 * the tree. Lookups walk the tree, and `Extract` decodes what they find. Extraction shares the
 * position of `m_file`, so it seeks and reads under `m_mutex`. `m_valid` and `m_droppedEntries`
 * carry problems of the scan into the result of unzipping.
 */
#include "zrframework/zrfilesystem/zrzipreader.h"

#include "zrframework/zrbounds.h"
#include "zrframework/zrfilesystem/zrmemoryfile.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrfilesystem/zrzipcodecs.h"
#include "zrframework/zrfilesystem/zrzipnames.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrscramble.h"

#include <algorithm>

namespace ZR
{
namespace
{
constexpr std::string_view k_separators = "/\\";

/// The directory part of a name, with its last separator, and the level after it.
std::pair<std::string_view, std::string> SplitName(std::string_view name)
{
    // Without a separator, `npos + 1` wraps to 0, which gives an empty directory part and the
    // whole name as the leaf. "a/b.txt" gives "a/" and "b.txt".
    const size_t leaf = name.find_last_of(k_separators) + 1;
    return {name.substr(0, leaf), std::string(name.substr(leaf))};
}

// A template so that one walk serves both const and mutable trees. An empty path yields the root,
// and "a//./b/" finds b inside a. A leading separator or an unknown level yields null.
template <class Directory>
Directory* FindDirectory(Directory& root, std::string_view path)
{
    if (path.find_first_of(k_separators) == 0)
        return nullptr;

    Directory* directory = &root;
    while (!path.empty())
    {
        const std::string level(path.substr(0, path.find_first_of(k_separators)));
        path.remove_prefix(std::min(level.size() + 1, path.size()));
        if (level.empty() || level == ".")
            continue;
        const auto child = directory->m_subdirectories.find(level);
        if (child == directory->m_subdirectories.end())
            return nullptr;
        directory = &child->second;
    }
    return directory;
}

// On success the position is just behind the record, where `ReadLocalRecord` goes on to read the
// name.
template <class Record>
bool ReadRecord(const FileHandle& file, uint64_t offset, Record& record, uint32_t signature)
{
    file.Seek(offset);
    return file.ReadValue(record) && record.Sig == signature;
}

/// Archives without the Zip64 records have their answer put into one.
std::optional<ZIP64EndOfCD> ReadEndRecords(const FileHandle& file, uint64_t fileSize)
{
    // The record is expected in the very last bytes of the archive. The size test keeps the
    // subtraction from wrapping below zero.
    ZIPEndOfCD end;
    if (fileSize < sizeof(end) ||
        !ReadRecord(file, fileSize - sizeof(end), end, ZIP_ENUMS::END_OF_CENTRAL_DIRECTORY_SIGN))
        return std::nullopt;
    // The offset alone decides whether the Zip64 records are consulted; if they are, the count
    // comes from there too.
    if (end.OffsetOfStartCD != k_zip64Marker)
        return ZIP64EndOfCD{.TotalNbRecords = end.TotalNbRecords, .OffsetOfStartCD = end.OffsetOfStartCD};

    ZIP64EndOfCDLocator locator;
    ZIP64EndOfCD end64;
    // The locator sits directly before the end record and holds the offset of the Zip64 end
    // record.
    const uint64_t tailSize = sizeof(locator) + sizeof(end);
    if (fileSize >= tailSize &&
        ReadRecord(file, fileSize - tailSize, locator, ZIP_ENUMS::END_OF_CENTRAL_DIRECTORY_64_LOCATOR_SIGN) &&
        ReadRecord(file, locator.OffsetOfEndCD, end64, ZIP_ENUMS::END_OF_CENTRAL_DIRECTORY_64_SIGN))
        return end64;
    return std::nullopt;
}

bool IsScrambled(const ZIPFileHeader& header) { return header.GeneralBitFlag & k_zipScrambledFlag; }

// Recurses through the whole tree, so a single bad name at any depth makes the answer false.
bool HasOnlyPlainNames(const ZipReader::Directory& directory)
{
    return std::ranges::all_of(directory.m_files, [](const auto& file) { return IsPlainFileName(file.first); }) &&
           std::ranges::all_of(directory.m_subdirectories, [](const auto& folder) {
               return IsPlainFileName(folder.first) && HasOnlyPlainNames(folder.second);
           });
}
} // namespace

ZipReader::ZipReader(const FileHandle& file, const char* key)
    : m_file(file), m_fileSize(file.GetSize()), m_key(key ? key : "")
{
    int32_t signature = 0;
    m_file.Seek(0);
    // A file that starts with anything else is not scanned, which leaves its tree empty and logs
    // nothing.
    if (m_file.ReadInt(signature) && signature == ZIP_ENUMS::LOCAL_HEADER)
        Scan();
}

void ZipReader::Scan()
{
    const std::optional<ZIP64EndOfCD> end = ReadEndRecords(m_file, m_fileSize);
    if (!end)
    {
        QZERROR("Zip file %s missing end of central directory sign.", m_file.GetPath().c_str());
        return;
    }

    const uint64_t count = end->TotalNbRecords;
    m_file.Seek(end->OffsetOfStartCD);
    // The count is the archive's own claim, so it is held against the bytes that remain before the
    // loop runs that often.
    if (!CountFits(count, sizeof(ZIPCDFileHeader), m_file.GetRemaining()))
    {
        QZERROR("Zip file %s missing central directory file header.", m_file.GetPath().c_str());
        return;
    }

    // `&=` does not short-circuit, so the scan goes on after a bad record and the other entries
    // can still be opened.
    m_valid = true;
    for (uint64_t i = 0; i < count; ++i)
        m_valid &= ReadCentralRecord();
}

/// Leaves the position at the next central record.
bool ZipReader::ReadCentralRecord()
{
    ZIPCDFileHeader header;
    bool whole = m_file.ReadValue(header);
    // The name is passed over because `ReadLocalRecord` takes it from the local header.
    m_file.Seek(m_file.Tell() + header.FilenameLength + header.FileCommentLength);

    // Starts out with the 32-bit offset and is overwritten only if that holds the marker, so
    // `extended.Offset` is right in both cases.
    ZIPFileCDExtendedInformationExtraField extended{.Offset = header.Offset};
    if (header.Offset == k_zip64Marker)
        whole = whole && m_file.ReadValue(extended);
    if (!whole || header.Sig != ZIP_ENUMS::CENTRAL_DIRECTORY_FILE_HEADER)
    {
        QZERROR("Zip file %s missing central directory file header.", m_file.GetPath().c_str());
        return false;
    }

    // Reading the local record moves the shared position, so it is saved here and restored
    // afterwards.
    const size_t nextRecord = m_file.Tell();
    const bool sound = ReadLocalRecord(extended.Offset);
    m_file.Seek(nextRecord);
    return sound;
}

bool ZipReader::ReadLocalRecord(uint64_t offset)
{
    const char* archive = m_file.GetPath().c_str();
    Entry entry;
    // Refers to the header inside `entry`, which `ReadRecord` fills just below.
    const ZIPFileHeader& header = entry.header;
    if (!ReadRecord(m_file, offset, entry.header, ZIP_ENUMS::LOCAL_HEADER))
    {
        QZERROR("Zip file %s missing local header.", archive);
        return false;
    }
    if (header.FilenameLength == 0 || header.FilenameLength > k_zipMaxNameLength)
    {
        QZERROR("Zip file %s has a header with filename of length %d.", archive, header.FilenameLength);
        return false;
    }

    // The header's flags go along with the bytes because `Decode` needs them to tell UTF-8 from
    // code page 437.
    StoredZipName name{std::string(header.FilenameLength, '\0'), header.GeneralBitFlag};
    // The 32-bit sizes serve unless the compressed size holds the marker; then both are replaced
    // by the 64-bit pair that follows the name.
    ZIPFileExtendedInformationExtraField sizes{.UncompressedSize = header.UncompressedSize,
                                               .CompressedSize = header.CompressedSize};
    const bool whole = m_file.Read(name.bytes.data(), name.bytes.size()) &&
                       (header.CompressedSize != k_zip64Marker || m_file.ReadValue(sizes));
    // The stored bytes begin here, so the position is taken only after the name and any 64-bit
    // sizes have been read.
    entry.offset = m_file.Tell();
    entry.size = sizes.UncompressedSize;
    entry.storedSize = sizes.CompressedSize;
    // Keeping the stored bytes within the archive also limits the buffer that `Extract` allocates
    // for them.
    if (!whole || !RangeFits(entry.offset, entry.storedSize, m_fileSize))
    {
        QZERROR("Zip file %s has an entry that runs past its end.", archive);
        return false;
    }

    // Scrambling covers the stored bytes of the name, so it is undone before they are decoded.
    if (IsScrambled(header))
        Scramble(name.bytes.data(), name.bytes.size(), m_key.c_str());
    entry.filename = name.Decode();
    // A trailing slash marks a directory: "docs/" is added as "docs", without a place in
    // `m_entries`.
    if (entry.filename.ends_with('/'))
        AddDirectoryToTree(entry.filename.substr(0, entry.filename.size() - 1));
    else
        AddFileToTree(std::move(entry));
    return true;
}

void ZipReader::AddDirectoryToTree(const std::string& name)
{
    const auto [parentPath, leaf] = SplitName(name);
    // The parent must already be in the tree, so a directory's entry has to come before whatever
    // lies inside it.
    if (Directory* parent = FindDirectory(m_root, parentPath))
    {
        // A directory listed twice keeps the contents it already has.
        parent->m_subdirectories.try_emplace(leaf);
        return;
    }
    QZERROR("Cannot add directory to zip; parent directory not found");
    m_droppedEntries = true;
}

void ZipReader::AddFileToTree(Entry entry)
{
    const auto [parentPath, leaf] = SplitName(entry.filename);
    if (Directory* parent = FindDirectory(m_root, parentPath))
    {
        // The size is the index that the entry gets from `push_back` below. If a name occurs
        // twice, the later entry takes over and the earlier one can no longer be reached by name.
        parent->m_files[leaf] = m_entries.size();
    }
    else
    {
        QZERROR("Cannot add file to zip; directory not found");
        m_droppedEntries = true;
    }
    // `parentPath` is a view into `entry.filename`, so the entry may be moved only now that the
    // lookup is done. An entry without a parent is kept too, but no name leads to it.
    m_entries.push_back(std::move(entry));
}

ZipReader::Directory* ZipReader::GetDirectory(const fs::path& path) { return FindDirectory(m_root, path.string()); }

bool ZipReader::DirExists(const fs::path& path) const { return FindDirectory(m_root, path.string()) != nullptr; }

bool ZipReader::FileExists(const fs::path& path) const { return FindEntry(path) != nullptr; }

std::optional<uint64_t> ZipReader::GetFileSize(const fs::path& path) const
{
    // This is the size that the archive states; nothing is decoded to check it.
    const Entry* entry = FindEntry(path);
    return entry ? std::optional(entry->size) : std::nullopt;
}

std::optional<uint32_t> ZipReader::GetFileCrc(const fs::path& path) const
{
    const Entry* entry = FindEntry(path);
    if (!entry)
        return std::nullopt;
    // The header is packed, so the field is copied before anything refers to it.
    const uint32_t crc = entry->header.CRC32;
    return crc;
}

const ZipReader::Entry* ZipReader::FindEntry(const fs::path& path) const
{
    const auto [parentPath, leaf] = SplitName(path.string());
    const Directory* parent = FindDirectory(m_root, parentPath);
    if (!parent || !parent->m_files.contains(leaf))
        return nullptr;

    // The tree is open to the host, which may have changed an index.
    const size_t index = parent->m_files.at(leaf);
    if (index < m_entries.size())
        return &m_entries[index];
    QZERROR("Zip file %s has no ID %d to open.", m_file.GetPath().c_str(), static_cast<int>(index));
    return nullptr;
}

FileHandle ZipReader::OpenFile(const char* path) { return path ? OpenFile(fs::path(path)) : FileHandle(); }

FileHandle ZipReader::OpenFile(const std::string& path) { return OpenFile(fs::path(path)); }

FileHandle ZipReader::OpenFile(const fs::path& path)
{
    const Entry* entry = FindEntry(path);
    return entry ? Extract(*entry) : FileHandle();
}

bool ZipReader::ReadStored(uint64_t offset, char* buffer, uint64_t size)
{
    // The lock spans both calls, since a seek from another thread in between would make the read
    // return other bytes.
    const std::lock_guard lock(m_mutex);
    m_file.Seek(offset);
    return m_file.Read(buffer, size);
}

FileHandle ZipReader::Extract(const Entry& entry)
{
    const ZipCodec* codec = ZipCodec::Find(entry.header.CompressionMethod);
    // `Find` returns null for stored entries as well, so a null codec is an error only for the
    // other methods.
    if (!codec && entry.header.CompressionMethod != ZipStored)
    {
        QZERROR("file has unsupported compression method. %s", entry.filename.c_str());
        return {};
    }

    // This only logs. Whether such a size can be handled is left to the decoder below.
    if (codec && entry.size > codec->maxSize)
        QZERROR(codec->method == ZipLZ4 ? "Passing maximum LZ4 compression size while unzipping %s"
                                        : "Passing maximum defalte compression size while unzipping %s",
                entry.filename.c_str());

    const auto readClear = [&](char* buffer) {
        if (!ReadStored(entry.offset, buffer, entry.storedSize))
            return false;
        // Scrambling was applied to the stored bytes, so it is undone before any decompression.
        if (IsScrambled(entry.header))
            Scramble(buffer, entry.storedSize, m_key.c_str());
        return true;
    };
    const auto decompress = [&](char* buffer) {
        std::string stored(entry.storedSize, '\0');
        return readClear(stored.data()) && codec->decompress(stored, {buffer, entry.size});
    };

    // Tested before the output is allocated: 10 stored deflate bytes can give at most 10 * 1032 =
    // 10320, so an entry claiming more is refused without reserving memory for it. Entries without
    // a codec must have equal sizes.
    const bool sizeIsPossible =
        codec ? entry.size <= entry.storedSize * codec->maxExpansion : entry.size == entry.storedSize;
    if (sizeIsPossible)
    {
        FileHandle file(new MemoryFile(nullptr, entry.size), entry.filename);
        if (codec ? decompress(file.GetPointer()) : readClear(file.GetPointer()))
            return file;
    }
    QZERROR("Error decompressing %s", entry.filename.c_str());
    return {};
}

void ZipReader::UnzipTo(const fs::path& folder) { UnzipToChecked(folder); }

// Answers without writing anything. Names are checked now and not during the scan, because the
// tree can change through `GetDirectory`.
bool ZipReader::CanUnzip() const { return m_valid && !m_droppedEntries && HasOnlyPlainNames(m_root); }

bool ZipReader::UnzipToChecked(const fs::path& folder)
{
    // Unpacking comes first in the condition, so a damaged archive still yields what can be read
    // before the result turns false.
    return UnzipDirectory(m_root, folder) && m_valid && !m_droppedEntries;
}

bool ZipReader::UnzipDirectory(const Directory& directory, const fs::path& folder)
{
    boost::system::error_code error;
    fs::create_directories(folder, error);
    // `create_directories` also returns false for a folder that was already there, so the folder
    // itself is tested.
    if (!fs::is_directory(folder, error))
    {
        QZERROR("Could not create the folder %s", folder.c_str());
        return false;
    }

    const auto staysInside = [&](const std::string& name) {
        if (IsPlainFileName(name))
            return true;
        QZERROR("Zip file %s has an entry \"%s\" that would leave its folder.", m_file.GetPath().c_str(), name.c_str());
        return false;
    };

    bool complete = true;
    // `&=` carries on with the other entries after a failure, while the `&&` chain keeps a refused
    // name or a stale index from reaching `UnzipEntry`.
    for (const auto& [name, index] : directory.m_files)
        complete &= staysInside(name) && index < m_entries.size() && UnzipEntry(m_entries[index], folder / name);
    // The name is checked before descending, so a refused folder is skipped with everything in it.
    for (const auto& [name, subdirectory] : directory.m_subdirectories)
        complete &= staysInside(name) && UnzipDirectory(subdirectory, folder / name);
    return complete;
}

bool ZipReader::UnzipEntry(const Entry& entry, const fs::path& target)
{
    // True if the bytes in the archive are already the file's contents. A stored entry whose sizes
    // differ goes to `Extract`, which refuses it.
    const bool isVerbatim =
        entry.header.CompressionMethod == ZipStored && !IsScrambled(entry.header) && entry.size == entry.storedSize;
    if (!isVerbatim)
    {
        // The handle owns the bytes behind the view, so it has to last until `ReplaceFile`
        // returns.
        const FileHandle contents = Extract(entry);
        return contents.Valid() && ReplaceFile(target, contents.GetView());
    }

    // The voxels of a zipped project are stored like this, and may be far larger than the memory.
    return ReplaceFile(target, [&](FileHandle& file) {
        // Held for the whole copy, because each piece is read from where the last one left the
        // shared position.
        const std::lock_guard lock(m_mutex);
        m_file.Seek(entry.offset);
        return CopyBytes(m_file, file, entry.size);
    });
}
} // namespace ZR
