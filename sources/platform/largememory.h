#pragma once

#include "platform/fs.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Platform
{
/// Zero bytes straight from the system, in huge pages where it has them, and returned to it on release.
/// Throws `std::bad_alloc`.
std::shared_ptr<uint8_t> AllocatePages(size_t size);

/// Asks the system to back the whole huge pages within these bytes with huge pages, where it has them, so that first
/// writing a large buffer faults once per huge page and not once per page. Advice only: the bytes and their owner stay
/// as they are. Fewer bytes than two huge pages are left alone.
void AdviseHugePages(std::span<std::byte> bytes);

struct ScratchMapping
{
    /// Null on failure. Releasing it removes the file.
    std::shared_ptr<uint8_t> bytes;
    /// On failure, the system's error code, and whether the file at least could be had.
    int error = 0;
    bool hadFile = false;
};

/// Maps a file for reading and writing, creating it if need be. The space is claimed now, so that a full disk fails
/// here and not at a later write to memory.
ScratchMapping MapScratchFile(const fs::path& path, size_t size);

/// Takes part of a scratch mapping out of the process's resident memory. The contents stay.
void EvictMappedPages(std::span<uint8_t> bytes);
} // namespace Platform
