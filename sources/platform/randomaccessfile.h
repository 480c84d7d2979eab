#pragma once

#include "platform/fs.h"

#include <cstddef>
#include <cstdint>

namespace Platform
{
/// An open descriptor, closed when this is destroyed; negative for none.
class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int Get() const { return m_descriptor; }
    bool IsOpen() const { return m_descriptor >= 0; }
    void Close();

private:
    int m_descriptor;
};

/// A file without a position or a buffer, so any number of threads may use it at once, and what has been written
/// survives a crash of the process. Every failure throws `std::system_error` naming the file.
class RandomAccessFile
{
public:
    enum class Mode
    {
        Read,
        Update,
        /// Fails if the file exists.
        Create
    };

    RandomAccessFile(const fs::path& path, Mode mode);

    /// False if the file ends first.
    [[nodiscard]] bool ReadAt(uint64_t position, void* buffer, size_t size) const;
    void WriteAt(uint64_t position, const void* data, size_t size);

    uint64_t GetSize() const;
    void Truncate(uint64_t size);

    /// Waits until the contents are on the device.
    void Sync();

    /// Whether another process holds a record lock on the file. Closing the file drops this process's own.
    bool IsLockedByAnotherProcess() const;

private:
    [[noreturn]] void Throw(const char* action) const;

    fs::path m_path;
    FileDescriptor m_descriptor;
};

/// Keeps out everyone else who takes this lock on the folder, in any process, waiting for them if need be. Does
/// nothing on a file system without locks.
class FolderLock
{
public:
    explicit FolderLock(const fs::path& folder);

private:
    FileDescriptor m_descriptor;
};

/// Taken at once or not at all, and held until it is destroyed, by one holder in any process. The file is made if need
/// be and stays behind. On a file system without locks it is always held.
class FileLock
{
public:
    explicit FileLock(const fs::path& file);

    bool IsHeld() const { return m_descriptor.IsOpen(); }

private:
    FileDescriptor m_descriptor;
};
} // namespace Platform
