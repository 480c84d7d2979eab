#pragma once

#include <cstddef>
#include <cstdint>

// Stand-ins for fopen and its kin, through which the font library finds files as `FileSystem::OpenFileAuto` does.
// Streams may be opened and closed on any thread; each is used by one thread at a time.

namespace ZR
{
/// The stream, which is a `FileHandle`, or null. Modes other than "w", "w+", "a", "a+" and "r+" read.
void* FileOpenHook(const char* path, const char* mode);
/// Also closes a real `FILE`. Returns 0 on success.
int FileCloseHook(void* stream);
/// Returns the number of bytes read, not of elements.
size_t FileReadHook(void* buffer, size_t elementSize, size_t elementCount, void* stream);
/// `origin` is SEEK_SET, SEEK_CUR or SEEK_END. Returns 0, or 1 if nothing moved.
int FileSeekHook(void* stream, int32_t offset, int origin);
size_t FileTellHook(void* stream);
} // namespace ZR
