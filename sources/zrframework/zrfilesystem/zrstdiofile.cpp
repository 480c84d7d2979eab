/*
 * Reads and writes a disk file through one C stream, in any order. Transfers pass through
 * `SwitchTo`, which tracks the current direction in `m_activity` and does what the C library
 * requires when it changes. A failed write or flush stays recorded in `m_writeFailed` until the
 * next `Open`, so `FlushChecked` and `Sync` also report errors from earlier calls.
 */
#include "zrframework/zrfilesystem/zrstdiofile.h"

#include "platform/files.h"

#include <iterator>

namespace ZR
{
namespace
{
/// By `IFile::MODE`.
constexpr const char* k_modeStrings[] = {"rb", "wb", "ab", "a+b", "r+b", "w+b", "w+b"};
} // namespace

StdioFile::StdioFile(const fs::path& path, MODE mode) { Open(path, mode); }

bool StdioFile::Open(const fs::path& path, MODE mode)
{
    m_stream.reset();
    m_activity = Activity::None;
    m_writeFailed = false;
    // A mode outside the table leaves the stream null, and so the file not `Valid`.
    if (mode >= 0 && mode < std::ssize(k_modeStrings))
        m_stream.reset(Platform::OpenStream(path, k_modeStrings[mode]));
    return Valid();
}

/// A C stream needs a flush between writing and reading, and a seek between reading and writing.
void StdioFile::SwitchTo(Activity activity) const
{
    if (m_activity == activity)
        return;
    // Going from reading to `None` needs no call here, since only `Seek` asks for that and it
    // repositions the stream itself.
    if (m_activity == Activity::Writing)
        m_writeFailed |= std::fflush(m_stream.get()) != 0;
    else if (m_activity == Activity::Reading && activity == Activity::Writing)
        std::fseek(m_stream.get(), 0, SEEK_CUR);
    m_activity = activity;
}

void StdioFile::Seek(size_t position)
{
    if (!Valid())
        return;
    SwitchTo(Activity::None);
    // An impossible position must not leave the next read to succeed at the old one.
    if (std::fseek(m_stream.get(), static_cast<long>(position), SEEK_SET) != 0)
        std::fseek(m_stream.get(), 0, SEEK_END);
}

size_t StdioFile::Tell() const
{
    // `ftell` returns -1 on failure, which would become a huge size if it were not turned into 0.
    const long position = Valid() ? std::ftell(m_stream.get()) : 0;
    return position < 0 ? 0 : position;
}

size_t StdioFile::GetSize() const
{
    if (!Valid())
        return 0;
    // Buffered output is flushed first so that the size can include it.
    if (m_activity == Activity::Writing)
        SwitchTo(Activity::None);
    return Platform::GetStreamSize(m_stream.get());
}

bool StdioFile::Read(char* buffer, size_t size, size_t* bytesRead) const
{
    size_t count = 0;
    if (Valid() && size > 0)
    {
        SwitchTo(Activity::Reading);
        count = std::fread(buffer, 1, size, m_stream.get());
    }
    if (bytesRead)
        *bytesRead = count;
    // A short read fails but still reports its count: asking for 10 bytes with 4 left gives false
    // and 4. Reading 0 bytes from a valid file succeeds.
    return Valid() && count == size;
}

bool StdioFile::Write(const char* buffer, size_t size)
{
    if (!Valid() || size == 0)
        return Valid();
    SwitchTo(Activity::Writing);
    const bool written = std::fwrite(buffer, 1, size, m_stream.get()) == size;
    m_writeFailed |= !written;
    return written;
}

// `size` is passed on as it is, so it counts bytes and not wide characters.
bool StdioFile::Write(const wchar_t* buffer, size_t size) { return Write(reinterpret_cast<const char*>(buffer), size); }

void StdioFile::Flush()
{
    if (m_activity == Activity::Writing)
        SwitchTo(Activity::None);
}

bool StdioFile::FlushChecked()
{
    Flush();
    return Valid() && !m_writeFailed;
}

// The stream's own buffer has to be emptied first, as a sync covers only what the system has
// already received.
bool StdioFile::Sync() { return FlushChecked() && Platform::SyncStream(m_stream.get()); }
} // namespace ZR
