#include "platform/randomaccessfile.h"

#include <cerrno>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
namespace
{
template <class Call>
auto RetryIfInterrupted(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

int ToFlags(RandomAccessFile::Mode mode)
{
    switch (mode)
    {
    case RandomAccessFile::Mode::Update:
        return O_RDWR;
    case RandomAccessFile::Mode::Create:
        return O_RDWR | O_CREAT | O_EXCL;
    default:
        return O_RDONLY;
    }
}
} // namespace

void FileDescriptor::Close()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = -1;
}

RandomAccessFile::RandomAccessFile(const fs::path& path, Mode mode)
    : m_path(path), m_descriptor(open(path.c_str(), ToFlags(mode) | O_CLOEXEC, 0666))
{
    if (!m_descriptor.IsOpen())
        Throw("open");
}

bool RandomAccessFile::ReadAt(uint64_t position, void* buffer, size_t size) const
{
    if (position > std::numeric_limits<off_t>::max() - size)
        return false;
    for (size_t done = 0; done < size;)
    {
        const ssize_t count = RetryIfInterrupted([&] {
            return pread(m_descriptor.Get(), static_cast<char*>(buffer) + done, size - done,
                         static_cast<off_t>(position + done));
        });
        if (count < 0)
            Throw("read");
        if (count == 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

void RandomAccessFile::WriteAt(uint64_t position, const void* data, size_t size)
{
    for (size_t done = 0; done < size;)
    {
        const ssize_t count = RetryIfInterrupted([&] {
            return pwrite(m_descriptor.Get(), static_cast<const char*>(data) + done, size - done,
                          static_cast<off_t>(position + done));
        });
        if (count <= 0)
            Throw("write");
        done += static_cast<size_t>(count);
    }
}

uint64_t RandomAccessFile::GetSize() const
{
    struct stat status = {};
    if (fstat(m_descriptor.Get(), &status) != 0)
        Throw("examine");
    return static_cast<uint64_t>(status.st_size);
}

void RandomAccessFile::Truncate(uint64_t size)
{
    if (RetryIfInterrupted([&] { return ftruncate(m_descriptor.Get(), static_cast<off_t>(size)); }) != 0)
        Throw("resize");
}

void RandomAccessFile::Sync()
{
    if (RetryIfInterrupted([&] { return fdatasync(m_descriptor.Get()); }) != 0 && errno != EINVAL)
        Throw("write");
}

bool RandomAccessFile::IsLockedByAnotherProcess() const
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(m_descriptor.Get(), F_GETLK, &lock) != 0)
        Throw("examine");
    return lock.l_type != F_UNLCK;
}

void RandomAccessFile::Throw(const char* action) const
{
    const int error = errno;
    throw std::system_error(error, std::generic_category(), std::string("Can not ") + action + " " + m_path.string());
}

FolderLock::FolderLock(const fs::path& folder) : m_descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_descriptor.IsOpen())
        RetryIfInterrupted([&] { return flock(m_descriptor.Get(), LOCK_EX); });
}

FileLock::FileLock(const fs::path& file)
    : m_descriptor(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR))
{
    if (m_descriptor.IsOpen() &&
        RetryIfInterrupted([&] { return flock(m_descriptor.Get(), LOCK_EX | LOCK_NB); }) != 0 && errno == EWOULDBLOCK)
        m_descriptor.Close();
}
} // namespace Platform
