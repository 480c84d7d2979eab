#pragma once

#include "zrframework/zrleveldb/foldercheck.h"

#include <boost/filesystem/path.hpp>
#include <leveldb/options.h>
#include <leveldb/status.h>

#include <memory>
#include <string>

namespace leveldb
{
class DB;
}

namespace ZR
{
using LevelDBHandle = std::unique_ptr<leveldb::DB>;

/// Opens a LevelDB folder with paranoid checks, so that damage that LevelDB finds is refused, never passed over. Fit
/// for a folder that this program has just made; one that may hold an earlier run's data is opened with
/// `OpenCheckedLevelDB`. Never throws.
leveldb::Status OpenLevelDB(const boost::filesystem::path& folder, leveldb::Options options, bool create,
                            LevelDBHandle& handle);

/// Every read checks the blocks it reads, so that a damaged one is an error and never reaches LevelDB's parsing.
leveldb::ReadOptions VerifiedReads();

/// How a folder that may hold data was found.
struct CheckedOpening
{
    leveldb::Status status;
    /// Where a damaged folder is now kept; empty where it is not damaged, or could not be moved and stays in place.
    boost::filesystem::path aside;
    /// What a cut in the write-ahead log lost, as a crash in the middle of a write leaves it, once the cut has been
    /// recovered in place; the changes before it are there. Set also where the opening fails after the recovery.
    std::optional<CutChanges> cut;
    /// No database was finished in the folder.
    bool unmade = false;

    bool IsDamaged() const;
};

/// How the user is told of a cut: what the database's changes are to them, one and more (as "change" and "changes"),
/// and what names the database after them.
struct CutWording
{
    std::string one;
    std::string many;
    std::string place;
};

/// Says what the cut lost and what is kept, in a sentence without its full stop.
std::string DescribeCut(const CutChanges& cut, const CutWording& wording);

/// Opens a LevelDB folder that may hold data from an earlier run, and finds damage anywhere in it before anything is
/// opened or written (`CheckFolder`): it opens with paranoid checks, and every record is read once more with verified
/// checksums. A missing folder is made where `create` says so. A damaged folder, or anything but a folder in its
/// place, is never opened: it is renamed to `aside` exactly as it was found (`SetAsideLevelDB`), unless another process
/// holds it or `aside` is empty, and then stays in place. A folder in which no database was finished, as a crash while
/// LevelDB makes one leaves it, is made anew with `create`; otherwise one that holds only what LevelDB wrote is removed
/// and found NotFound, and one that holds anything else is set aside as found, as a damaged one is. Any other failure
/// (the folder is held by another process or cannot be written to, a read fails) is returned as it is, and the folder
/// is left as it was. Never throws.
CheckedOpening OpenCheckedLevelDB(const boost::filesystem::path& folder, const leveldb::Options& options, bool create,
                                  const boost::filesystem::path& aside, LevelDBHandle& handle);

/// Renames a damaged folder, or what stands in its place, to `aside` as it is, under its lock where a process may hold
/// one, and returns where it is now, or nothing where it could not be moved. Never throws.
boost::filesystem::path SetAsideLevelDB(const boost::filesystem::path& folder, const leveldb::Options& options,
                                        const boost::filesystem::path& aside);
} // namespace ZR
