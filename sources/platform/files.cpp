#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace Platform
{
namespace
{
/// Large enough for the device to write at its pace, small enough to stay out of the way of the page cache.
constexpr uint64_t k_writeBackStretch = 32 << 20;

bool SyncDescriptor(int descriptor)
{
    // Devices and some network file systems have nothing to synchronise, and say so with EINVAL.
    return fsync(descriptor) == 0 || errno == EINVAL;
}
} // namespace

bool CanWriteInto(const fs::path& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

bool CanWrite(const fs::path& file) { return access(file.c_str(), W_OK) == 0; }

std::FILE* OpenStream(const fs::path& path, const char* mode)
{
    const std::string closedOnExec = std::string(mode) + 'e';
    std::FILE* stream = std::fopen(path.c_str(), closedOnExec.c_str());
    struct stat status;
    if (stream && (fstat(fileno(stream), &status) != 0 || S_ISDIR(status.st_mode)))
    {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

uint64_t GetStreamSize(std::FILE* stream)
{
    struct stat status;
    return fstat(fileno(stream), &status) == 0 ? status.st_size : 0;
}

bool SyncStream(std::FILE* stream) { return SyncDescriptor(fileno(stream)); }

bool SyncPath(const fs::path& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = SyncDescriptor(descriptor);
    close(descriptor);
    return synced;
}

void StreamWriteBack::Advance(uint64_t bytes)
{
    m_written += bytes;
    if (m_written - m_stretch < k_writeBackStretch || std::fflush(m_stream) != 0)
        return;

    // Failures here cost only time: the final flush reports what could not be written.
    const int descriptor = fileno(m_stream);
    sync_file_range(descriptor, off64_t(m_stretch), off64_t(m_written - m_stretch), SYNC_FILE_RANGE_WRITE);
    if (m_stretch > m_started)
        sync_file_range(descriptor, off64_t(m_started), off64_t(m_stretch - m_started),
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    m_started = m_stretch;
    m_stretch = m_written;
}

std::optional<std::chrono::nanoseconds> GetCreationTime(const fs::path& path)
{
    struct statx status;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &status) != 0)
        return std::nullopt;
    const statx_timestamp& time = status.stx_mask & STATX_BTIME ? status.stx_btime : status.stx_mtime;
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}
} // namespace Platform
