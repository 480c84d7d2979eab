#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"
#include "zrframework/zrfilesystem/zrziprecords.h"

#include <string>
#include <vector>

namespace ZR
{
/// Writes an archive into a new, empty file. Add each directory before what it holds. The archive is complete once
/// the writer is destroyed. Failures are logged. One thread uses a writer at a time.
class ZipWriter
{
public:
    ZipWriter(const FileHandle& file, const char* key = "");
    ~ZipWriter();

    /// The name ends in "/". Directories are never scrambled, whatever is asked.
    void AddDirectory(const char* name, bool scrambled = false);

    /// Adds all of `source`, which is at its start; `method` is a `ZipMethod`.
    void AddFile(const char* name, ZR::FileHandle source, int method, bool scrambled = false);
    void AddFile(const std::string& name, ZR::FileHandle source, int method, bool scrambled = false);
    void AddFile(const boost::filesystem::path& name, ZR::FileHandle source, int method, bool scrambled = false);

#ifndef SWIG
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    /// Has the entries that follow ask for zip version 4.5, not 6.2, for which Info-ZIP's unzip would skip them.
    void UsePortableVersion() { m_isPortable = true; }

    /// Completes the archive now, and tells whether everything that was added is in it.
    bool Finish();
#endif

private:
    struct CentralRecord
    {
        ZIPCDFileHeader header;
        std::string name;
        ZIPFileCDExtendedInformationExtraField sizes;
    };

    bool AcceptsName(const std::string& name);
    bool AddStreamed(const std::string& name, const FileHandle& source);
    bool AddBuffered(const std::string& name, const FileHandle& source, int method, bool scrambled);
    void BeginEntry(ZIPFileHeader header, const std::string& name, uint64_t size, uint64_t storedSize);
    void WriteCentralDirectory();
    void Append(const void* data, size_t size);

    FileHandle m_file;
    std::string m_key;
    std::vector<CentralRecord> m_records;
    uint64_t m_bytesWritten = 0;
    bool m_isPortable = false;
    bool m_writeFailed = false;
    bool m_entryRefused = false;
    bool m_finished = false;
};
} // namespace ZR
