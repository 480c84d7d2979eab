#pragma once

#include "platform/fs.h"

#include <cstddef>

namespace ZR
{
/// A stream of bytes, on disk or in memory. One thread uses it at a time; callers normally hold a `FileHandle`.
class IFile
{
public:
    enum MODE : int
    {
        FILE_READ,
        FILE_WRITE,
        FILE_APPEND,
        FILE_APPEND_PLUS,
        FILE_READ_UPDATE,
        FILE_WRITE_UPDATE,
        /// Despite its name this truncates, exactly as `FILE_WRITE_UPDATE` does.
        FILE_APPEND_UPDATE
    };

    virtual ~IFile() = default;

    /// The file's bytes if it lies in memory, else null.
    virtual const char* GetPointerConst() const = 0;
    virtual char* GetPointer() = 0;

    virtual bool Open(const boost::filesystem::path& path, MODE mode) = 0;
    virtual bool Valid() const = 0;

    /// Counted from the start; it may lie beyond the end.
    virtual void Seek(size_t position) = 0;
    virtual size_t Tell() const = 0;
    virtual size_t GetSize() const = 0;

    /// True only if all `size` bytes were read. `bytesRead` receives how many were.
    virtual bool Read(char* buffer, size_t size, size_t* bytesRead = nullptr) const = 0;

    /// In both forms `size` counts bytes.
    virtual bool Write(const char* buffer, size_t size) = 0;
    virtual bool Write(const wchar_t* buffer, size_t size) = 0;

    virtual void Flush() {}

#ifndef SWIG
    /// Flushes, and tells whether every write so far arrived. Output is buffered, so a full disk may only show here.
    virtual bool FlushChecked() { return Valid(); }

    /// `FlushChecked`, then waits until the bytes would survive a power cut.
    virtual bool Sync() { return FlushChecked(); }
#endif
};
} // namespace ZR
