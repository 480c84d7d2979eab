/*
 * Turns names from outside into paths below a folder, and replaces files by way of a temporary
 * one. The replacing functions meet in `Replace`, which builds a `FileReplacement`, makes its
 * temporary private if asked, lets the writer fill it and then commits. If a step fails or the
 * writer throws, the destructor finds nothing committed and removes the temporary, so the target
 * is not touched. The private variants first tighten the old file, because the commit copies its
 * permissions to the new one.
 */
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include "platform/files.h"
#include "zrframework/zrfilesystem/zrfilepieces.h"
#include "zrframework/zrfilesystem/zrstdiofile.h"
#include "zrframework/zrlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ZR
{
namespace
{
constexpr std::string_view k_separators = "/\\";

/// Replacing what a link points to, and not the link, keeps the user's own arrangement of files.
fs::path FollowLinks(const fs::path& path)
{
    // For a link that leads nowhere `canonical` fails with an empty path, and the link's own path
    // is used instead.
    boost::system::error_code error;
    const fs::path resolved = fs::is_symlink(path, error) ? fs::canonical(path, error) : path;
    return resolved.empty() ? path : resolved;
}

// A bare name such as "a.txt" has an empty parent, which can be neither created nor synced, so "."
// stands in for it.
fs::path GetFolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : "."; }

bool WriteAndClose(const fs::path& path, const std::function<bool(FileHandle&)>& write)
{
    FileHandle file(new StdioFile(path, IFile::FILE_WRITE_UPDATE), path);
    // Buffered bytes may fail only when flushed, so the flush counts towards the result that
    // decides about the commit.
    return file.Valid() && write(file) && file.FlushChecked();
}

enum class Access
{
    Shared,
    OwnerOnly
};

/// Writes `target` anew through a temporary, which is made private first for `Access::OwnerOnly`.
bool Replace(const fs::path& target, const std::function<bool(FileHandle&)>& write, const fs::path& temporary,
             Access access)
{
    FileReplacement replacement(target, temporary);
    const fs::path& written = replacement.GetTemporaryPath();
    // The order matters: the temporary is private before the first byte is written, and `Commit`
    // runs only on a file that was written in full.
    if ((access == Access::Shared || MakePrivate(written)) && WriteAndClose(written, write) && replacement.Commit())
        return true;
    QZERROR("Could not write %s", target.c_str());
    return false;
}

std::function<bool(FileHandle&)> WriterOf(std::string_view contents)
{
    // Only the view is captured, so the characters must outlive the returned function.
    return [contents](FileHandle& file) { return file.Write(contents.data(), contents.size()); };
}
} // namespace

std::optional<fs::path> ConfineToFolder(const fs::path& folder, std::string_view name)
{
    if (name.find_first_of(k_separators) == 0 || name.find('\0') != std::string_view::npos)
        return std::nullopt;

    fs::path relative;
    // Takes one level per round: "a/./b\c" gives "a", ".", "b" and "c", which become a/b/c.
    // Repeated and trailing separators give empty levels, which are dropped.
    while (!name.empty())
    {
        const std::string_view level = name.substr(0, name.find_first_of(k_separators));
        // The last level has no separator after it, so the extra 1 is capped at what is left.
        name.remove_prefix(std::min(level.size() + 1, name.size()));
        if (level == "..")
            return std::nullopt;
        if (!level.empty() && level != ".")
            relative /= std::string(level);
    }
    return relative.empty() ? std::nullopt : std::optional(folder / relative);
}

bool IsPlainFileName(std::string_view name)
{
    // `ConfineToFolder` adds the refusal of "", ".", ".." and zero bytes to the test for
    // separators.
    return name.find_first_of(k_separators) == std::string_view::npos && ConfineToFolder({}, name).has_value();
}

std::string ReplaceSeparators(std::string_view name)
{
    // An empty name, "." and ".." come out unchanged, so the result need not pass
    // `IsPlainFileName`.
    std::string plain(name);
    for (char& c : plain)
        if (c == '\0' || k_separators.find(c) != std::string_view::npos)
            c = '_';
    return plain;
}

FileReplacement::FileReplacement(const fs::path& target, const fs::path& temporary)
    : m_target(FollowLinks(target)), m_temporary(temporary)
{
    boost::system::error_code error;
    fs::create_directories(GetFolderOf(m_target), error);

    // A rename is only atomic within one file system, and a link may lead to another.
    if (m_temporary.empty() || m_target != target)
        m_temporary = GetFolderOf(m_target) / fs::unique_path(".%%%%%%%%%%%%%%%%.tmp");
}

FileReplacement::~FileReplacement()
{
    boost::system::error_code error;
    // `fs::remove` would also delete an empty directory, so a directory at the temporary path is
    // left alone.
    if (!m_committed && !fs::is_directory(m_temporary, error))
        fs::remove(m_temporary, error);
}

bool FileReplacement::Commit()
{
    // The contents must reach the disk before the rename does, or a power cut could leave the new
    // name on an incomplete file.
    if (!Platform::SyncPath(m_temporary))
        return false;

    boost::system::error_code error;
    // Permissions are copied before the rename, so the file takes its place with them already set.
    // A target that exists but is no regular file, such as a folder, is refused.
    if (const fs::file_status old = fs::status(m_target, error); fs::is_regular_file(old))
        fs::permissions(m_temporary, old.permissions(), error);
    else if (fs::exists(old))
        return false;

    fs::rename(m_temporary, m_target, error);
    m_committed = !error;
    // This makes the rename itself durable. Its result is not returned, as the new file is in
    // place by then.
    if (m_committed)
        Platform::SyncPath(GetFolderOf(m_target));
    return m_committed;
}

bool ReplaceFile(const fs::path& target, const std::function<bool(FileHandle&)>& write, const fs::path& temporary)
{
    return Replace(target, write, temporary, Access::Shared);
}

bool ReplaceFile(const fs::path& target, std::string_view contents, const fs::path& temporary)
{
    return Replace(target, WriterOf(contents), temporary, Access::Shared);
}

bool MakePrivate(const fs::path& file)
{
    // Without O_TRUNC an existing file keeps its contents. The mode given here applies only to a
    // file that `open` creates, hence the `fchmod` for one that was there before.
    const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return false;
    const bool isPrivate = fchmod(descriptor, S_IRUSR | S_IWUSR) == 0;
    close(descriptor);
    return isPrivate;
}

bool ReplacePrivateFile(const fs::path& target, const std::function<bool(FileHandle&)>& write,
                        const fs::path& temporary)
{
    boost::system::error_code error;
    const fs::path resolved = FollowLinks(target);
    // `Commit` would otherwise pass on the old permissions: an old file with mode 0644 would turn
    // the private temporary into 0644 as well.
    if (fs::exists(resolved, error))
        fs::permissions(resolved, fs::owner_read | fs::owner_write, error);

    return Replace(target, write, temporary, Access::OwnerOnly);
}

bool ReplacePrivateFile(const fs::path& target, std::string_view contents, const fs::path& temporary)
{
    return ReplacePrivateFile(target, WriterOf(contents), temporary);
}

std::optional<std::string> ReadWholeFile(const fs::path& path)
{
    std::string contents;
    if (!FileHandle(new StdioFile(path, IFile::FILE_READ), path).ReadAll(contents))
        return std::nullopt;
    return contents;
}

bool CopyBytes(const FileHandle& source, FileHandle& target, uint64_t size)
{
    return ReadInPieces(source, size, [&](std::string_view piece) { return target.Write(piece.data(), piece.size()); });
}
fs::path FirstFreeNumberedPath(const fs::path& base, const std::string& extension)
{
    // With "shot" and ".png" the candidates are shot.png, shot2.png, shot3.png and so on. Nothing
    // is created, so the name is not reserved.
    fs::path candidate = base.string() + extension;
    boost::system::error_code error;
    for (int number = 2; fs::exists(candidate, error); ++number)
        candidate = base.string() + std::to_string(number) + extension;
    return candidate;
}

} // namespace ZR
