#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"
#include "zrframework/zrfilesystem/zrziprecords.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ZR
{
struct ZipFileEntry
{
    std::string filename;
    /// Where the stored data begins in the archive.
    size_t offset = 0;
    ZIPFileHeader header;
};

/// Reads the archives of `ZipWriter`. The tree is built once, by the constructor; after that any number of threads
/// may look entries up and extract them. Names are case-sensitive, and either slash separates levels.
class ZipReader
{
public:
    struct Directory
    {
        std::map<std::string, Directory> m_subdirectories;
        /// Indices into the reader's list of entries.
        std::map<std::string, size_t> m_files;
    };

    ZipReader(const FileHandle& file, const char* key = "");

    /// False if this is no archive or any record is damaged; the entries that could be read stay usable.
    bool IsValid() const { return m_valid; }

    /// Owned by the reader; null if there is none. The empty path is the root.
    Directory* GetDirectory(const boost::filesystem::path& path);
    bool DirExists(const boost::filesystem::path& path) const;
    bool FileExists(const boost::filesystem::path& path) const;

    /// The entry in a memory file, or a handle without a file if it is missing or damaged.
    FileHandle OpenFile(const char* path);
    FileHandle OpenFile(const std::string& path);
    FileHandle OpenFile(const boost::filesystem::path& path);

    boost::filesystem::path GetFilePath() const { return m_file.GetPath(); }

    /// Writes the tree below the folder. Entries that are damaged or would leave it are logged and skipped.
    void UnzipTo(const boost::filesystem::path& folder);

#ifndef SWIG
    /// Whether the archive is sound and `UnzipTo` would skip none of its entries for its name.
    bool CanUnzip() const;
    /// `UnzipTo`, telling whether the archive is sound and every entry was written.
    bool UnzipToChecked(const fs::path& folder);

    /// The uncompressed size of an entry, without extracting it.
    std::optional<uint64_t> GetFileSize(const fs::path& path) const;
    /// The CRC-32 stored for an entry's contents, which extracting does not check.
    std::optional<uint32_t> GetFileCrc(const fs::path& path) const;
#endif

private:
    struct Entry : ZipFileEntry
    {
        uint64_t storedSize = 0;
        uint64_t size = 0;
    };

    void Scan();
    bool ReadCentralRecord();
    bool ReadLocalRecord(uint64_t offset);
    void AddDirectoryToTree(const std::string& name);
    void AddFileToTree(Entry entry);

    const Entry* FindEntry(const fs::path& path) const;
    FileHandle Extract(const Entry& entry);
    bool ReadStored(uint64_t offset, char* buffer, uint64_t size);
    bool UnzipDirectory(const Directory& directory, const fs::path& folder);
    bool UnzipEntry(const Entry& entry, const fs::path& target);

    Directory m_root;
    std::vector<Entry> m_entries;
    FileHandle m_file;
    uint64_t m_fileSize;
    std::string m_key;
    /// Guards the position of `m_file`.
    std::mutex m_mutex;
    bool m_valid = false;
    bool m_droppedEntries = false;
};

typedef std::shared_ptr<ZipReader> ZipReaderPtr;
} // namespace ZR
