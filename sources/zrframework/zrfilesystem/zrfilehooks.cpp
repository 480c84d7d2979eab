/*
 * Serves C-style stream calls from `FileHandle` objects that `FileSystem::OpenFileAuto` opens. The
 * stream handed out points to a `FileHandle` on the heap; opening records it in a shared set, and
 * closing takes it out and deletes it. Reading, seeking and telling cast the pointer without
 * consulting the set, so they need a stream from `FileOpenHook` that is still open.
 */
#include "zrframework/zrfilesystem/zrfilehooks.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>

namespace ZR
{
namespace
{
constexpr std::pair<std::string_view, IFile::MODE> k_writingModes[] = {
    {"w", IFile::FILE_WRITE},          {"w+", IFile::FILE_WRITE_UPDATE}, {"a", IFile::FILE_APPEND},
    {"a+", IFile::FILE_APPEND_UPDATE}, {"r+", IFile::FILE_READ_UPDATE},
};

// The whole text must match, so "rb" falls through to reading.
IFile::MODE ParseMode(std::string_view text)
{
    for (const auto& [name, mode] : k_writingModes)
        if (name == text)
            return mode;
    return IFile::FILE_READ;
}

struct OpenStreams
{
    std::mutex mutex;
    std::set<void*> handles;
};

/// Never destroyed: fonts may be closed by static destructors.
OpenStreams& GetOpenStreams()
{
    static OpenStreams& streams = *new OpenStreams;
    return streams;
}

FileHandle& ToHandle(void* stream) { return *static_cast<FileHandle*>(stream); }
} // namespace

void* FileOpenHook(const char* path, const char* mode)
{
    // Opened before the lock is taken, so a slow open does not hold up other threads.
    FileHandle file = FileSystem::OpenFileAuto(path, ParseMode(mode));
    if (!file.Valid())
        return nullptr;

    OpenStreams& streams = GetOpenStreams();
    const std::lock_guard lock(streams.mutex);
    return *streams.handles.insert(new FileHandle(std::move(file))).first;
}

int FileCloseHook(void* stream)
{
    OpenStreams& streams = GetOpenStreams();
    const std::lock_guard lock(streams.mutex);
    // A pointer that is not in the set did not come from `FileOpenHook`, so it is closed as a
    // `FILE` and never deleted as a handle.
    if (streams.handles.erase(stream) == 0)
        return std::fclose(static_cast<std::FILE*>(stream));
    delete &ToHandle(stream);
    return 0;
}

size_t FileReadHook(void* buffer, size_t elementSize, size_t elementCount, void* stream)
{
    size_t bytesRead = 0;
    ToHandle(stream).Read(static_cast<char*>(buffer), elementSize * elementCount, &bytesRead);
    return bytesRead;
}

int FileSeekHook(void* stream, int32_t offset, int origin)
{
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
        return 1;

    const FileHandle& file = ToHandle(stream);
    // The sum has 64 bits. From SEEK_END with a size of 100, an offset of -30 gives 70, while -130
    // gives -30 and is refused before anything moves.
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? file.Tell() : file.GetSize();
    if (base + offset < 0)
        return 1;
    file.Seek(base + offset);
    return 0;
}

size_t FileTellHook(void* stream) { return ToHandle(stream).Tell(); }
} // namespace ZR
