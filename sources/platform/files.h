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

/// Time of creation since 1970, or of the last change on file systems that record none.
std::optional<std::chrono::nanoseconds> GetCreationTime(const fs::path& path);
} // namespace Platform
