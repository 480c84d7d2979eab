#include "zrframework/zrleveldb/folderentries.h"

#include "zrframework/zrleveldb/foldercheck.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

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
/// can be opened, and writes through a link, or to a file under each of its names, which keeps what it writes within
/// the working copy only where the file, or the one that a link makes, lies within the folder.
constexpr bool k_takes[][k_entryKinds] = {
    // file, of other names, link to a file, link within, folder, link to a folder, FIFO or device, socket, dangling
    // link, dangling within, unfollowable
    {true, true, true, true, false, false, false, false, false, false, false},   // Reads
    {true, true, true, true, false, false, true, true, false, false, false},     // Locks
    {true, true, false, false, false, false, false, false, false, false, false}, // Writes
    {true, true, true, true, false, false, true, true, true, true, true},        // Clears
    {true, false, false, true, true, true, false, true, false, true, true},      // Appends
    {true, true, true, true, true, true, true, true, true, true, true},          // Removes
    {true, true, true, true, true, true, true, true, true, true, true},          // Passes
};

static_assert(std::size(k_takes) == size_t(Use::Passes) + 1);

/// Linux follows at most this many links in one path.
constexpr int k_linkHops = 40;

/// The paths that the links from `link` on lead to, as they name them, to the first that is not a link, which ends
/// the road. Empty where a link cannot be read, or they do not end within the hops that Linux follows.
std::vector<fs::path> FollowLinks(fs::path link)
{
    std::vector<fs::path> road;
    boost::system::error_code error;
    for (int hop = 0; hop < k_linkHops; ++hop)
    {
        const fs::path target = fs::read_symlink(link, error);
        if (error)
            return {};
        link = target.is_absolute() ? target : link.parent_path() / target;
        road.push_back(link);
        if (fs::symlink_status(link, error).type() != fs::symlink_file)
            return road;
    }
    return {};
}

/// The road to where opening the link at `link` to write, as LevelDB opens its info log, makes a file: where the
/// links end in a folder that is there. Empty where it makes none.
std::vector<fs::path> RoadToMadeFile(const fs::path& link)
{
    std::vector<fs::path> road = FollowLinks(link);
    boost::system::error_code error;
    return !road.empty() && fs::is_directory(road.back().parent_path(), error) ? road : std::vector<fs::path>();
}

/// The real path of `file`, which need not be there: that of the folder it lies in, and its name.
std::optional<fs::path> RealPlace(const fs::path& file)
{
    boost::system::error_code error;
    const fs::path folder = fs::canonical(file.parent_path(), error);
    return error ? std::nullopt : std::optional(folder / file.filename());
}

/// Whether `place`, a real path, is one of LevelDB's own names in the real folder `folder`, where LevelDB replaces or
/// removes what stands, so that a link through it would then find it gone, or writes to it as to its own file. A log's
/// name is so only for a file that stands there, `isFileOfItsOwn`: LevelDB counts each log that it finds as used,
/// never to make one under that number, and only reads it and removes it, so that a link to nothing there, or one on
/// the way under that name, leaves a road that leads within the folder as before.
bool IsLevelDBs(const fs::path& folder, const fs::path& place, bool isFileOfItsOwn)
{
    if (place.parent_path() != folder)
        return false;
    const std::string name = place.filename().string();
    return IsLevelDBFile(name) && (isFileOfItsOwn || !IsLevelDBLog(name));
}

/// Whether `place`, a real path, lies within the real folder `folder`.
bool IsInside(const fs::path& folder, const fs::path& place)
{
    return std::mismatch(folder.begin(), folder.end(), place.begin(), place.end()).first == folder.end();
}

/// Whether every name of the file at `file` is known to lie within `folder`, a real path: where it has one, or where
/// `search` walks the folder, following no link, and finds as many of them as the file has. Those may be LevelDB's
/// own files: where LevelDB removes one, the others keep the file.
bool HasNoNameBeyond(const fs::path& folder, const fs::path& file, NameSearch search)
{
    boost::system::error_code error;
    const uintmax_t names = fs::hard_link_count(file, error);
    if (error || names <= 1 || search == NameSearch::None)
        return !error && names <= 1;
    uintmax_t within = 0;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->symlink_status(error).type() == fs::regular_file && fs::equivalent(entry->path(), file, error))
            ++within;
    return !error && within == names;
}

/// The real path of the folder that holds `path`.
std::optional<fs::path> RealFolderOf(const fs::path& path)
{
    boost::system::error_code error;
    const fs::path folder = fs::canonical(fs::absolute(path).parent_path(), error);
    return error ? std::nullopt : std::optional(folder);
}

/// Whether the file at the end of the `road` of links from `link`, or that opening it makes where it leads to nothing,
/// lies within the link's own folder, by the real paths, and is none of LevelDB's own files there, nor is any link on
/// the way; one that is there has no name but within the folder either.
bool LeadsWithin(const fs::path& link, const std::vector<fs::path>& road, NameSearch search)
{
    const std::optional<fs::path> folder = RealFolderOf(link);
    boost::system::error_code error;
    const bool endsInNothing = !road.empty() && fs::symlink_status(road.back(), error).type() == fs::file_not_found;
    std::optional<fs::path> place;
    for (auto hop = road.begin(); hop != road.end(); ++hop)
    {
        const bool isFileOfItsOwn = hop + 1 == road.end() && !endsInNothing;
        if (place = RealPlace(*hop); !folder || !place || IsLevelDBs(*folder, *place, isFileOfItsOwn))
            return false;
    }
    return place && IsInside(*folder, *place) && (endsInNothing || HasNoNameBeyond(*folder, *place, search));
}

/// Whether the file at `path`, not a link, has a name besides its own that is not known to lie within its folder.
bool HasOtherNames(const fs::path& path, NameSearch search)
{
    boost::system::error_code error;
    if (fs::hard_link_count(path, error) <= 1 && !error)
        return false;
    const std::optional<fs::path> folder = RealFolderOf(path);
    return !folder || !HasNoNameBeyond(*folder, *folder / path.filename(), search);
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

Status LookAt(const fs::path& path, std::optional<Entry>& entry, NameSearch search)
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
        if (entry == Entry::File && HasOtherNames(path, search))
            entry = Entry::FileWithOtherNames;
        return Status::OK();
    }
    const fs::file_status target = fs::status(path, error);
    const bool leadsNowhere = error == boost::system::errc::no_such_file_or_directory ||
                              error == boost::system::errc::not_a_directory ||
                              error == boost::system::errc::too_many_symbolic_link_levels;
    if (error && !leadsNowhere)
        return Status::IOError(path.string(), error.message());
    if (!leadsNowhere)
    {
        entry = KindOf(target, true);
        if (entry == Entry::LinkToFile && LeadsWithin(path, FollowLinks(path), search))
            entry = Entry::LinkToFileWithin;
        return Status::OK();
    }
    const std::vector<fs::path> made =
        error == boost::system::errc::no_such_file_or_directory ? RoadToMadeFile(path) : std::vector<fs::path>();
    entry = made.empty()                      ? Entry::Unfollowable
            : LeadsWithin(path, made, search) ? Entry::DanglingWithin
                                              : Entry::Dangling;
    return Status::OK();
}

Status CheckEntryFor(Use use, const fs::path& path)
{
    std::optional<Entry> entry;
    // Only the info log's entry is opened in place, where it matters where each name of a file lies.
    const NameSearch search = use == Use::Appends ? NameSearch::WithinFolder : NameSearch::None;
    if (Status status = LookAt(path, entry, search); !status.ok() || !entry || Takes(use, *entry))
        return status;
    return Status::Corruption("it holds something other than a file as", path.filename().string());
}
} // namespace ZR::LevelDBFolder
