/*
 * Declares the `IFile` for files on disk, which owns a C stream and remembers in which direction
 * it was last used.
 */
#pragma once

#include "zrframework/zrfilesystem/zrifile.h"

#include <cstdio>
#include <memory>

namespace ZR
{
/// A file on disk. If it could not be opened it is not `Valid`, is empty and refuses every transfer.
class StdioFile final : public IFile
{
public:
    StdioFile(const boost::filesystem::path& path, MODE mode);

    // The contents are not held in memory, so there is no pointer to give out.
    const char* GetPointerConst() const override { return nullptr; }
    char* GetPointer() override { return nullptr; }
    bool Open(const boost::filesystem::path& path, MODE mode) override;
    bool Valid() const override { return m_stream != nullptr; }
    void Seek(size_t position) override;
    size_t Tell() const override;
    size_t GetSize() const override;
    bool Read(char* buffer, size_t size, size_t* bytesRead = nullptr) const override;
    bool Write(const char* buffer, size_t size) override;
    bool Write(const wchar_t* buffer, size_t size) override;
    void Flush() override;
    bool FlushChecked() override;
    bool Sync() override;

private:
    // The last kind of transfer since the stream was opened, flushed or repositioned.
    enum class Activity
    {
        None,
        Reading,
        Writing
    };

    void SwitchTo(Activity activity) const;

    // Closes the stream on destruction and on reopening; null means not open.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_stream{nullptr, &std::fclose};
    // Mutable, like the flag below, because the const `Read` and `GetSize` may have to flush
    // pending output.
    mutable Activity m_activity = Activity::None;
    mutable bool m_writeFailed = false;
};
} // namespace ZR
