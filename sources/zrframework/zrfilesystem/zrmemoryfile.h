#pragma once

#include "zrframework/zrfilesystem/zrifile.h"

#include <memory>

namespace ZR
{
#ifndef SWIG
/// A block of memory with a position: what the three kinds of memory file have in common.
struct MemoryCursor
{
    /// Copies what there is, and stops at the end.
    bool Read(char* buffer, size_t count, size_t* bytesRead);
    /// Writes all or, if it does not fit, nothing.
    bool Write(const char* buffer, size_t count);

    char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

/// Owns a block of fixed size.
class MemoryFile final : public IFile
{
public:
    /// Copies `source`; with a null one the bytes are left for the caller to fill through `GetPointer`.
    MemoryFile(const void* source, size_t size);

    const char* GetPointerConst() const override { return m_cursor.data; }
    char* GetPointer() override { return m_cursor.data; }
    bool Open(const boost::filesystem::path&, MODE) override { return false; }
    bool Valid() const override { return true; }
    void Seek(size_t position) override { m_cursor.position = position; }
    size_t Tell() const override { return m_cursor.position; }
    size_t GetSize() const override { return m_cursor.size; }
    bool Read(char* buffer, size_t size, size_t* bytesRead = nullptr) const override;
    bool Write(const char* buffer, size_t size) override;
    bool Write(const wchar_t*, size_t) override { return false; }

private:
    std::unique_ptr<char[]> m_block;
    mutable MemoryCursor m_cursor;
};
#endif

/// Owns a block that grows as it is written. Writing beyond the end fills the gap with zeros.
class MemoryFileAppenable final : public IFile
{
public:
    MemoryFileAppenable();
    /// Adopts a block from `malloc`.
    MemoryFileAppenable(void* data, size_t size);
    ~MemoryFileAppenable() override;
#ifndef SWIG
    MemoryFileAppenable(const MemoryFileAppenable&) = delete;
    MemoryFileAppenable& operator=(const MemoryFileAppenable&) = delete;
#endif

    /// Good until the next write.
    const char* GetPointerConst() const override { return m_cursor.data; }
    char* GetPointer() override { return m_cursor.data; }
    bool Open(const boost::filesystem::path& path, MODE mode) override;
    bool Valid() const override { return m_cursor.data != nullptr; }
    void Seek(size_t position) override { m_cursor.position = position; }
    size_t Tell() const override { return m_cursor.position; }
    size_t GetSize() const override { return m_cursor.size; }
    bool Read(char* buffer, size_t size, size_t* bytesRead = nullptr) const override;
    bool Write(const char* buffer, size_t size) override;
    bool Write(const wchar_t* buffer, size_t size) override;

private:
    bool GrowTo(size_t size);

    mutable MemoryCursor m_cursor;
    size_t m_capacity;
};

/// A window onto memory that the caller keeps alive. Writes go into that memory.
class MemoryFileNoCopy final : public IFile
{
public:
    MemoryFileNoCopy(void* data, size_t size);
#ifndef SWIG
    /// A window that refuses writes.
    MemoryFileNoCopy(const void* data, size_t size);
#endif

    const char* GetPointerConst() const override { return m_cursor.data; }
    char* GetPointer() override { return nullptr; }
    bool Open(const boost::filesystem::path& path, MODE mode) override;
    bool Valid() const override { return m_cursor.data != nullptr; }
    void Seek(size_t position) override { m_cursor.position = position; }
    size_t Tell() const override { return m_cursor.position; }
    size_t GetSize() const override { return m_cursor.size; }
    bool Read(char* buffer, size_t size, size_t* bytesRead = nullptr) const override;
    bool Write(const char* buffer, size_t size) override;
    bool Write(const wchar_t* buffer, size_t size) override;

private:
    mutable MemoryCursor m_cursor;
    bool m_writable = true;
};
} // namespace ZR
