/*
 * Maps a regular file and owns the mapping until destruction or a move. A non-empty span is what
 * marks ownership, so moving empties the source.
 */
#include "platform/mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace Platform
{
MappedFile::MappedFile(const fs::path& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    struct stat status;
    m_valid = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    // Mapping zero bytes is an error, so an empty file skips it and stays valid.
    if (m_valid && status.st_size > 0)
    {
        const size_t size = status.st_size;
        const void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
        m_valid = data != MAP_FAILED;
        if (m_valid)
            m_bytes = {static_cast<const uint8_t*>(data), size};
    }
    close(descriptor);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, {})), m_valid(std::exchange(other.m_valid, false))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    // The old mapping ends up in `taken` and is unmapped on return. Assigning an object to itself
    // moves its mapping out and back.
    MappedFile taken(std::move(other));
    std::swap(m_bytes, taken.m_bytes);
    std::swap(m_valid, taken.m_valid);
    return *this;
}

MappedFile::~MappedFile()
{
    if (!m_bytes.empty())
        munmap(const_cast<uint8_t*>(m_bytes.data()), m_bytes.size());
}
} // namespace Platform
