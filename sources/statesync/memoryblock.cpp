/*
 * Makes memory files of a known size in a single allocation, and gives out the bytes of a record
 * without copying them where the record already lies in memory.
 */
#include "statesync/memoryblock.h"

#include "zrframework/zrfilesystem/zrmemoryfile.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace StateSync
{
ZR::FileHandle AllocateMemoryFile(size_t size)
{
    // malloc may return null for a size of zero, which the check below would take for a lack of
    // memory.
    if (size == 0)
        return ZR::FileHandle::CreateInMemory();
    void* block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    return {new ZR::MemoryFileAppenable(block, size), {}};
}

ZR::FileHandle CopyToMemoryFile(std::string_view bytes)
{
    ZR::FileHandle file = AllocateMemoryFile(bytes.size());
    if (!bytes.empty())
        std::memcpy(file.GetPointer(), bytes.data(), bytes.size());
    file.Seek(bytes.size());
    return file;
}

// The result points into either the record's memory or the storage, so it must not outlive them.
std::string_view TakeBytes(ZRSerialisation::Serialiser& s, size_t length, std::string& storage)
{
    s.RequireRemaining(length);
    const size_t position = s.m_file.Tell();
    if (const char* memory = s.m_file.GetPointerConst())
    {
        s.m_file.Seek(position + length);
        return {memory + position, length};
    }
    storage.resize(length);
    s.ReadBytes(storage.data(), length);
    return storage;
}
} // namespace StateSync
