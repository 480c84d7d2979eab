#include "zrframework/zrleveldb/folderentries.h"

#include "zrframework/zrleveldb/foldercheck.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <iterator>

namespace ZR::LevelDBFolder
{
namespace
{
namespace fs = boost::filesystem;
using leveldb::Status;

constexpr size_t k_entryKinds = size_t(Entry::Unfollowable) + 1;

/// The entries that LevelDB takes at a name of each use. Anything else where it reads or writes stops every opening
/// (a folder, a link in a loop), hangs it (a FIFO), or writes outside the folder (a link where it writes makes the file
/// that the link leads to, or writes over it); where it only removes or passes over, nothing is lost. A link to a file
/// where it reads is read as that file. Where it adds to the info log in place, it goes on without one where nothing
/// can be opened, and writes through a link to any file, which keeps what it writes within the working copy only where
/// the file lies within the folder.
constexpr bool k_takes[][k_entryKinds] = {
    // file  link to a file  link within  folder  link to a folder  FIFO, device  socket  dangling link  unfollowable
    {true, true, true, false, false, false, false, false, false},   // Reads
    {true, true, true, false, false, true, true, false, false},     // Locks
    {true, false, false, false, false, false, false, false, false}, // Writes
    {true, true, true, false, false, true, true, true, true},       // Clears
    {true, false, true, true, true, false, true, false, true},      // Appends
    {true, true, true, true, true, true, true, true, true},         // Removes
    {true, true, true, true, true, true, true, true, true},         // Passes
};

static_assert(std::size(k_takes) == size_t(Use::Passes) + 1);

/// Linux follows at most this many links in one path.
constexpr int k_linkHops = 40;

/// Whether opening a link that leads nowhere, to write, makes a file: where its last link leads into a folder that is
/// there.
bool MakesThrough(fs::path link)
{
    boost::system::error_code error;
    for (int hop = 0; hop < k_linkHops; ++hop)
    {
        const fs::path target = fs::read_symlink(link, error);
        if (error)
            return false;
        link = target.is_absolute() ? target : link.parent_path() / target;
        if (fs::symlink_status(link, error).type() != fs::symlink_file)
            return fs::is_directory(link.parent_path(), error);
    }
    return false;
}

/// Whether the file that the link at `link` leads to lies within the link's own folder, by their real paths, and is
/// none of LevelDB's own files there: LevelDB replaces or removes those, and the link would then lead nowhere.
bool LeadsWithin(const fs::path& link)
{
    boost::system::error_code error;
    const fs::path target = fs::canonical(link, error);
    const fs::path folder = error ? fs::path() : fs::canonical(fs::absolute(link).parent_path(), error);
    const bool isWithin =
        !error && std::mismatch(folder.begin(), folder.end(), target.begin(), target.end()).first == folder.end();
    return isWithin && !(target.parent_path() == folder && IsLevelDBFile(target.filename().string()));
}

Entry KindOf(const fs::file_status& found, bool isLink)
{
    switch (found.type())
    {
    case fs::regular_file:
        return isLink ? Entry::LinkToFile : Entry::File;
    case fs::directory_file:
        return isLink ? Entry::LinkToFolder : Entry::Folder;
    case fs::socket_file:
        return Entry::Socket;
    default:
        return Entry::Pipe;
    }
}
} // namespace

bool Takes(Use use, Entry entry) { return k_takes[size_t(use)][size_t(entry)]; }

Status LookAt(const fs::path& path, std::optional<Entry>& entry)
{
    entry.reset();
    boost::system::error_code error;
    const fs::file_status itself = fs::symlink_status(path, error);
    if (itself.type() == fs::file_not_found)
        return Status::OK();
    if (error)
        return Status::IOError(path.string(), error.message());
    if (itself.type() != fs::symlink_file)
    {
        entry = KindOf(itself, false);
        return Status::OK();
    }
    const fs::file_status target = fs::status(path, error);
    const bool leadsNowhere = error == boost::system::errc::no_such_file_or_directory ||
                              error == boost::system::errc::not_a_directory ||
                              error == boost::system::errc::too_many_symbolic_link_levels;
    if (error && !leadsNowhere)
        return Status::IOError(path.string(), error.message());
    const bool makesFile = error == boost::system::errc::no_such_file_or_directory && MakesThrough(path);
    entry = !leadsNowhere ? KindOf(target, true) : makesFile ? Entry::Dangling : Entry::Unfollowable;
    if (entry == Entry::LinkToFile && LeadsWithin(path))
        entry = Entry::LinkToFileWithin;
    return Status::OK();
}

Status CheckEntryFor(Use use, const fs::path& path)
{
    std::optional<Entry> entry;
    if (Status status = LookAt(path, entry); !status.ok() || !entry || Takes(use, *entry))
        return status;
    return Status::Corruption("it holds something other than a file as", path.filename().string());
}
} // namespace ZR::LevelDBFolder
