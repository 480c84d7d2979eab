#pragma once

#include "zrframework/zrfilesystem/zrifile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ZR
{
/// An open file and the path it came from. Copies share the file and its position, and the last one closes it.
/// Failure is a false result. A handle without a file behaves as an empty file that refuses every transfer.
/// Typed values are little-endian.
class FileHandle
{
public:
    FileHandle() = default;
    /// Takes ownership of the file, which may be null.
    FileHandle(IFile* file, const boost::filesystem::path& path);

    const boost::filesystem::path& GetPath() const { return m_path; }
    const char* GetPointerConst() const;
    char* GetPointer();

    /// Reopens the shared file; the handle's path stays as it was.
    bool Open(const boost::filesystem::path& path, IFile::MODE mode);
    bool Valid() const;

    void Seek(size_t position) const;
    size_t Tell() const;
    size_t GetSize() const;

    bool Read(char* buffer, size_t size, size_t* bytesRead = nullptr) const;
    bool Write(const char* buffer, size_t size);
    bool Write(const wchar_t* buffer, size_t size);

    /// One LZ4 block after its stored size. The uncompressed size is not stored: the reader must know it exactly.
    /// `bytesRead` receives the stored size. A damaged block gives false.
    bool ReadCompressed(char* buffer, size_t size, size_t* bytesRead = nullptr) const;
    bool WriteCompressed(const char* buffer, size_t size);

    bool ReadByte(int8_t& value) const { return ReadValue(value); }
    bool ReadInt(int32_t& value) const { return ReadValue(value); }
    bool ReadUInt(uint32_t& value) const { return ReadValue(value); }
    bool ReadInt64(int64_t& value) const { return ReadValue(value); }
    bool ReadUInt64(uint64_t& value) const { return ReadValue(value); }
    bool ReadInt16(int16_t& value) const { return ReadValue(value); }
    bool ReadUInt16(uint16_t& value) const { return ReadValue(value); }
    bool ReadFloat(float& value) const { return ReadValue(value); }
    bool ReadDouble(double& value) const { return ReadValue(value); }
    bool ReadBool(bool& value) const;
    /// A 32-bit length and that many bytes. A negative length throws `std::length_error`.
    bool ReadString(std::string& value) const;

    bool WriteByte(int8_t value) { return WriteValue(value); }
    bool WriteInt(int32_t value) { return WriteValue(value); }
    bool WriteUInt(uint32_t value) { return WriteValue(value); }
    bool WriteInt64(int64_t value) { return WriteValue(value); }
    bool WriteUInt64(uint64_t value) { return WriteValue(value); }
    bool WriteInt16(int16_t value) { return WriteValue(value); }
    bool WriteUInt16(uint16_t value) { return WriteValue(value); }
    bool WriteFloat(float value) { return WriteValue(value); }
    bool WriteDouble(double value) { return WriteValue(value); }
    bool WriteBool(bool value) { return WriteValue(value); }
    /// The bytes alone, for text output; `ReadString` does not read this back.
    bool WriteString(const std::string& value);

    void Flush();

#ifndef SWIG
    /// An empty memory file that grows as it is written.
    static FileHandle CreateInMemory();
    /// A memory file of fixed size holding a copy of the bytes.
    static FileHandle CopyOf(std::string_view bytes);
    /// A read-only window onto bytes that must outlive every copy of the handle.
    static FileHandle ViewOf(std::string_view bytes);

    /// The shared file, or null.
    IFile* GetFile() const { return m_file.get(); }
    /// The bytes of a memory file, good until its next write; empty for a file on disk.
    std::string_view GetView() const;

    /// The bytes from the position to the end: what a count read from the file is checked against (`CountFits`).
    size_t GetRemaining() const;

    /// Sizes `text` to the whole file and fills it from the position, which is left as it was.
    bool ReadAll(std::string& text) const;

    /// See `IFile`. Whoever reports a save as done asks one of these first.
    bool FlushChecked();
    bool Sync();

    /// The bytes of a value as they lie in memory.
    template <class T>
    bool ReadValue(T& value) const
    {
        return Read(reinterpret_cast<char*>(&value), sizeof(T));
    }

    template <class T>
    bool WriteValue(const T& value)
    {
        return Write(reinterpret_cast<const char*>(&value), sizeof(T));
    }
#endif

private:
    std::shared_ptr<IFile> m_file;
    boost::filesystem::path m_path;
};
} // namespace ZR
