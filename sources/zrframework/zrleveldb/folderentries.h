#pragma once

#include <boost/filesystem/path.hpp>
#include <leveldb/status.h>

#include <optional>

namespace ZR::LevelDBFolder
{
/// What stands at a name of a LevelDB folder, as LevelDB's opening meets it.
enum class Entry
{
    File,
    /// A file that has other names (hard links), not all known to lie within the folder: what is added to it shows
    /// under each of them.
    FileWithOtherNames,
    /// A link to a file that is not known to lie within the folder, and to have no name but within it.
    LinkToFile,
    /// A link to a file within the folder, as the real path that it leads to says, through whatever links and `..` it
    /// passes, and none of LevelDB's own files there, nor is any link on the way, which LevelDB may remove, but at a
    /// log's name, which LevelDB only reads and removes; a file of other names too only where each lies within the
    /// folder.
    LinkToFileWithin,
    Folder,
    LinkToFolder,
    /// A FIFO or a device: what is written to it goes to another program or to the device, and opening a FIFO waits
    /// for the program at its other end.
    Pipe,
    /// A socket, which cannot be opened as a file.
    Socket,
    /// A link that leads to nothing, in a folder that is there: opening it to write makes the file that it leads to.
    Dangling,
    /// A link that leads to nothing, where the file that opening it to write makes would lie within the folder, as the
    /// real path of the folder that it would lie in says, and be none of LevelDB's own files there but a log, which
    /// LevelDB only reads and removes, nor would any link on the way.
    DanglingWithin,
    /// A link that leads round in a loop, or through what is not there or not a folder: nothing can be opened through
    /// it.
    Unfollowable
};

/// What LevelDB does with a name when it opens the folder, and in the session that follows.
enum class Use
{
    /// CURRENT, the MANIFEST that it names, the live logs and the tables that the MANIFEST lists.
    Reads,
    Locks,
    /// The names under which the opening makes files before it removes any: its MANIFEST and CURRENT's next contents,
    /// under the number that the MANIFEST gives out next, and the tables into which it turns the live logs' changes.
    Writes,
    /// The numbers of the session's tables: the opening removes what stands there, but cannot remove a folder, under
    /// whose name the session's table then cannot be made.
    Clears,
    /// The info log where a folder stands at the old one's name: LevelDB cannot rename the info log out of its way,
    /// and opens what stands there to add to it, or goes on without an info log where nothing can be opened.
    Appends,
    /// Obsolete files, which LevelDB deletes where it can and never reads.
    Removes,
    /// Its info logs, which it renames and makes anew where it can, a MANIFEST under a number that this opening does
    /// not give to one (the opening to which the number falls finds it then), and names that it does not know.
    Passes
};

/// Whether LevelDB takes the entry at a name of that use without harm.
bool Takes(Use use, Entry entry);

/// How far a look at a file that has other names (hard links) goes to find where they lie.
enum class NameSearch
{
    /// Not at all: the file is taken for one with a name outside the folder.
    None,
    /// Through the whole folder, which takes a look at each of its entries.
    WithinFolder
};

/// What stands at `path`, found without opening it: nothing where nothing is there. A link is told by what opening
/// it meets. Returns the error that stopped the look, if any. Never throws.
leveldb::Status LookAt(const boost::filesystem::path& path, std::optional<Entry>& entry,
                       NameSearch search = NameSearch::None);

/// OK where LevelDB takes what stands at `path` for its use, or nothing is there; Corruption where it does not, and
/// the error that stopped the look otherwise. Never throws.
leveldb::Status CheckEntryFor(Use use, const boost::filesystem::path& path);
} // namespace ZR::LevelDBFolder
