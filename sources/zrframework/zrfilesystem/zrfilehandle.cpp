/*
 * Forwards file operations to a shared `IFile` and answers with null, zero or false when there is
 * none. The typed values, strings and compressed blocks all pass through `Read` and `Write` at the
 * file's one position, so reading through one copy of a handle moves the others. A length found in
 * the file is checked against the bytes that remain before memory is set aside for it.
 */
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include "zrframework/zrbounds.h"
#include "zrframework/zrfilesystem/zrmemoryfile.h"
#include "zrframework/zrverify.h"

#include <lz4.h>
#include <lz4hc.h>

#include <stdexcept>

namespace ZR
{
namespace
{
constexpr int k_compressionLevel = 9;
/// In place of a stored size: the data follows as it is.
constexpr int32_t k_storedRaw = -1;

bool FitsOneBlock(size_t size)
{
    // A size below this limit also fits the `int` that LZ4 takes, so the casts in both callers
    // keep its value.
    return QZCHECK(size < LZ4_MAX_INPUT_SIZE, "%zu bytes are too many to compress as one block", size);
}
} // namespace

FileHandle::FileHandle(IFile* file, const fs::path& path) : m_file(file), m_path(path) {}

FileHandle FileHandle::CreateInMemory() { return {new MemoryFileAppenable, {}}; }

FileHandle FileHandle::CopyOf(std::string_view bytes) { return {new MemoryFile(bytes.data(), bytes.size()), {}}; }

FileHandle FileHandle::ViewOf(std::string_view bytes)
{
    // An empty view may hold a null pointer; the literal gives the file a real address instead.
    return {new MemoryFileNoCopy(bytes.empty() ? "" : bytes.data(), bytes.size()), {}};
}

const char* FileHandle::GetPointerConst() const { return m_file ? m_file->GetPointerConst() : nullptr; }

char* FileHandle::GetPointer() { return m_file ? m_file->GetPointer() : nullptr; }

std::string_view FileHandle::GetView() const
{
    const char* bytes = GetPointerConst();
    return bytes ? std::string_view(bytes, GetSize()) : std::string_view();
}

bool FileHandle::Open(const fs::path& path, IFile::MODE mode) { return m_file && m_file->Open(path, mode); }

bool FileHandle::Valid() const { return m_file && m_file->Valid(); }

void FileHandle::Seek(size_t position) const
{
    if (m_file)
        m_file->Seek(position);
}

size_t FileHandle::Tell() const { return m_file ? m_file->Tell() : 0; }

size_t FileHandle::GetSize() const { return m_file ? m_file->GetSize() : 0; }

size_t FileHandle::GetRemaining() const
{
    const size_t size = GetSize();
    // The position may lie past the end: 12 in a file of 10 bytes gives 0, where a plain
    // subtraction would wrap around.
    return size - std::min(Tell(), size);
}

bool FileHandle::Read(char* buffer, size_t size, size_t* bytesRead) const
{
    if (m_file)
        return m_file->Read(buffer, size, bytesRead);
    if (bytesRead)
        *bytesRead = 0;
    return false;
}

bool FileHandle::Write(const char* buffer, size_t size) { return m_file && m_file->Write(buffer, size); }

bool FileHandle::Write(const wchar_t* buffer, size_t size) { return m_file && m_file->Write(buffer, size); }

void FileHandle::Flush()
{
    if (m_file)
        m_file->Flush();
}

bool FileHandle::FlushChecked() { return m_file && m_file->FlushChecked(); }

bool FileHandle::Sync() { return m_file && m_file->Sync(); }

bool FileHandle::ReadBool(bool& value) const
{
    // Goes through a byte because a `bool` may not hold a pattern other than its own two. On
    // failure `value` is left as it was.
    uint8_t byte = 0;
    if (!ReadValue(byte))
        return false;
    value = byte != 0;
    return true;
}

bool FileHandle::ReadString(std::string& value) const
{
    int32_t length = 0;
    if (!ReadInt(length))
        return false;
    // Has to come before `resize`, which would take a negative length as an enormous one.
    if (length < 0)
        throw std::length_error("A stored string has a negative length");
    if (!CountFits(length, 1, GetRemaining()))
        return false;
    value.resize(length);
    return Read(value.data(), value.size());
}

bool FileHandle::WriteString(const std::string& value) { return Write(value.data(), value.size()); }

bool FileHandle::ReadAll(std::string& text) const
{
    const size_t position = Tell();
    text.assign(GetSize(), '\0');
    const bool whole = Read(text.data(), text.size());
    Seek(position);
    return whole;
}

bool FileHandle::WriteCompressed(const char* buffer, size_t size)
{
    if (!FitsOneBlock(size))
        return false;

    const int length = static_cast<int>(size);
    // The bound covers data that does not shrink, so compression does not run out of room.
    const int capacity = LZ4_compressBound(length);
    const auto block = std::make_unique_for_overwrite<char[]>(capacity);
    const int storedSize = size == 0 ? 0 : LZ4_compress_HC(buffer, block.get(), length, capacity, k_compressionLevel);
    // 100 bytes that pack into 60 are stored as 60 and the block. If packing saves nothing, or
    // there is no data, -1 and the bytes themselves are written, which costs only the four bytes
    // of the marker.
    if (storedSize > 0 && storedSize < length)
        return WriteInt(storedSize) && Write(block.get(), storedSize);
    return WriteInt(k_storedRaw) && Write(buffer, size);
}

bool FileHandle::ReadCompressed(char* buffer, size_t size, size_t* bytesRead) const
{
    int32_t storedSize = 0;
    if (!FitsOneBlock(size) || !ReadInt(storedSize))
        return false;
    // Any size that is not positive is read as raw data, and `bytesRead` then counts the raw
    // bytes.
    if (storedSize <= 0)
        return Read(buffer, size, bytesRead);
    if (!CountFits(storedSize, 1, GetRemaining()))
        return false;

    const auto block = std::make_unique_for_overwrite<char[]>(storedSize);
    if (!Read(block.get(), storedSize, bytesRead))
        return false;

    const int length = static_cast<int>(size);
    // LZ4 returns the number of bytes written, or a negative error. A block that yields 90 bytes
    // where 100 are expected is therefore refused too, though `buffer` may already be partly
    // overwritten.
    if (LZ4_decompress_safe(block.get(), buffer, storedSize, length) == length)
        return true;
    QZERROR("Damaged compressed block in \"%s\": it does not expand to its stored size", m_path.c_str());
    return false;
}
} // namespace ZR
