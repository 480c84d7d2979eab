#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ZR
{
/// `folder / name` for a name that came from outside: an archive, a document, a peer. Both kinds of slash separate
/// levels. Nothing if the name is empty, is absolute, has a level "..", holds a zero byte or is the folder itself.
std::optional<fs::path> ConfineToFolder(const fs::path& folder, std::string_view name);

/// Whether a name from outside is a single level that `ConfineToFolder` accepts.
bool IsPlainFileName(std::string_view name);

/// The name with each slash, backslash and zero byte replaced by "_", so that it stays on one level.
std::string ReplaceSeparators(std::string_view name);

/// `base` followed by `extension` if no such file exists, else the first free one of `base` followed by 2, 3, 4 and so
/// on, then `extension`.
fs::path FirstFreeNumberedPath(const fs::path& base, const std::string& extension);

/// Replaces a file so that a failure or a power cut leaves the old contents or the new, never a mixture. Write the
/// new file at `GetTemporaryPath`, close it and `Commit`; without that, the temporary file is removed again.
class FileReplacement
{
public:
    /// Creates the missing parents of the target. By default the temporary file gets a fresh name beside it.
    explicit FileReplacement(const fs::path& target, const fs::path& temporary = {});
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    const fs::path& GetTemporaryPath() const { return m_temporary; }

    /// The new file takes over the old one's permissions. False if the old one is still in place.
    [[nodiscard]] bool Commit();

private:
    fs::path m_target;
    fs::path m_temporary;
    bool m_committed = false;
};

/// A `FileReplacement` with what `write` puts into the handle. If that returns false or throws, or any write fails,
/// the target stays as it was. A false result has been logged.
bool ReplaceFile(const fs::path& target, const std::function<bool(FileHandle&)>& write, const fs::path& temporary = {});
bool ReplaceFile(const fs::path& target, std::string_view contents, const fs::path& temporary = {});

/// `ReplaceFile` for a file that its owner alone may read or write, as one holding secrets. An old file is made so
/// before anything is written.
bool ReplacePrivateFile(const fs::path& target, const std::function<bool(FileHandle&)>& write,
                        const fs::path& temporary = {});
bool ReplacePrivateFile(const fs::path& target, std::string_view contents, const fs::path& temporary = {});

/// Makes a file, an empty one if it is missing, readable and writable by its owner alone. False if it cannot be.
bool MakePrivate(const fs::path& file);

/// All of a file on disk, or nothing if it cannot be read.
std::optional<std::string> ReadWholeFile(const fs::path& path);

/// Copies `size` bytes from the position of one file to that of another, through a small buffer.
bool CopyBytes(const FileHandle& source, FileHandle& target, uint64_t size);
} // namespace ZR
