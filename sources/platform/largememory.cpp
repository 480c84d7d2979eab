/*
 * Gets large buffers from the system as anonymous pages or as a mapped scratch file, and gives
 * advice about how their pages are held. Ownership lies in the shared pointers, whose deleters
 * carry the size that unmapping needs.
 */
#include "platform/largememory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace Platform
{
namespace
{
constexpr uintptr_t k_hugePageSize = uintptr_t(2) << 20;
}

std::shared_ptr<uint8_t> AllocatePages(size_t size)
{
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    madvise(pages, size, MADV_HUGEPAGE);
    return {static_cast<uint8_t*>(pages), [size](uint8_t* bytes) { munmap(bytes, size); }};
}

void AdviseHugePages(std::span<std::byte> bytes)
{
    const auto start = reinterpret_cast<uintptr_t>(bytes.data());
    // The start is rounded up and the end down. With 4 MiB from address 3 MiB, the advice covers 4
    // to 6 MiB; the minimum size below ensures at least one whole huge page.
    const uintptr_t first = (start + k_hugePageSize - 1) / k_hugePageSize * k_hugePageSize;
    const uintptr_t end = (start + bytes.size()) / k_hugePageSize * k_hugePageSize;
    if (bytes.size() >= 2 * k_hugePageSize)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

ScratchMapping MapScratchFile(const fs::path& path, size_t size)
{
    ScratchMapping mapping;
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
    {
        mapping.error = errno;
        return mapping;
    }

    // This call returns its error code and does not set `errno`.
    mapping.error = posix_fallocate(file, 0, static_cast<off_t>(size));
    mapping.hadFile = mapping.error == 0;
    void* view = mapping.hadFile ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0) : MAP_FAILED;
    if (mapping.hadFile && view == MAP_FAILED)
        mapping.error = errno;
    close(file);

    if (view == MAP_FAILED)
        unlink(path.c_str());
    else
        mapping.bytes.reset(static_cast<uint8_t*>(view), [size, file = fs::absolute(path)](uint8_t* bytes) {
            munmap(bytes, size);
            unlink(file.c_str());
        });
    return mapping;
}

void EvictMappedPages(std::span<uint8_t> bytes)
{
    static const auto s_pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The advice needs a page-aligned start: with 4096-byte pages, address 10000 has a lead of
    // 1808 and begins at 8192.
    const uintptr_t lead = reinterpret_cast<uintptr_t>(bytes.data()) % s_pageSize;
    madvise(bytes.data() - lead, bytes.size() + lead, MADV_DONTNEED);
}
} // namespace Platform
