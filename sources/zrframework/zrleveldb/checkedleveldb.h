#pragma once

#include <boost/filesystem/path.hpp>
#include <leveldb/options.h>
#include <leveldb/status.h>

#include <memory>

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
    /// The last change in the write-ahead log was cut short, as a crash in the middle of a write leaves it; the
    /// changes before it are there.
    bool lastChangeCutShort = false;

    bool IsDamaged() const;
};

/// Opens a LevelDB folder that may hold data from an earlier run, and finds damage anywhere in it before anything is
/// read or written: its logs and MANIFEST are checked record by record first (LevelDB's recovery passes over some
/// damage in silence), it opens with paranoid checks, and every record is read once with verified checksums. A
/// damaged folder is never opened: it is renamed to `aside`, unless another process holds it, and nothing in it is
/// changed. A folder held by another process is refused as LevelDB refuses it. Never throws.
CheckedOpening OpenCheckedLevelDB(const boost::filesystem::path& folder, const leveldb::Options& options, bool create,
                                  const boost::filesystem::path& aside, LevelDBHandle& handle);
} // namespace ZR
