#include "statesync/memoryblock.h"

#include "zrframework/zrfilesystem/zrmemoryfile.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace StateSync
{
ZR::FileHandle AllocateMemoryFile(size_t size)
{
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
} // namespace StateSync
