#pragma once

#include "platform/fs.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace Platform
{
/// Like `fopen`, but refuses folders and keeps the file from child processes. Null on failure.
std::FILE* OpenStream(const fs::path& path, const char* mode);

/// The size of the stream's file, not counting output that is still buffered.
uint64_t GetStreamSize(std::FILE* stream);

/// Waits until what was flushed to the stream is on the device.
bool SyncStream(std::FILE* stream);

/// Waits until the contents of a file, or the entries of a folder, are on the device.
bool SyncPath(const fs::path& path);

/// Hands a stream's file to the device while it is being written, so that the flush that ends the writing has little
/// left to wait for. Each stretch that writing finishes is started at once, and the one before it is waited for, so
/// that the written but unsaved part stays within two stretches. This only shortens the wait: a file is on the device
/// after `SyncStream` or `SyncPath`, not before.
class StreamWriteBack
{
public:
    explicit StreamWriteBack(std::FILE* stream) : m_stream(stream) {}

    /// After `bytes` more were written to the stream.
    void Advance(uint64_t bytes);

private:
    std::FILE* m_stream;
    uint64_t m_written = 0;
    /// Where the stretch being written begins, and the one that was started before it.
    uint64_t m_stretch = 0;
    uint64_t m_started = 0;
};

/// Whether this process may make and remove entries in the folder.
bool CanWriteInto(const fs::path& folder);

/// Whether this process may write to the file.
bool CanWrite(const fs::path& file);

/// Time of creation since 1970, or of the last change on file systems that record none.
std::optional<std::chrono::nanoseconds> GetCreationTime(const fs::path& path);
} // namespace Platform
