#pragma once

#include <boost/filesystem/path.hpp>
#include <leveldb/options.h>
#include <leveldb/status.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ZR
{
/// What a cut at the end of a live log loses, as far as the folder tells it. LevelDB's recovery keeps the changes
/// before the cut, and those of the later logs.
struct CutChanges
{
    /// How many changes are gone, where a later log's changes say where the cut ones would have ended; unknown where
    /// the cut is in the last log that holds changes.
    std::optional<uint64_t> lost;
    /// `lost` counts only the changes known to be gone, and more may be: where a cut log keeps no change and what is
    /// left of the change cut short does not say where it began, the MANIFEST's last sequence does, and it may already
    /// count some of them. 0 then says that how many is not known.
    bool mayHaveLostMore = false;
    /// The changes after the cut, in later logs, that are kept.
    uint64_t keptAfter = 0;
    /// The last log ends in zeros after its records, which may stand in place of any number of changes.
    bool endsInZeros = false;
    /// The last log ends in a record that LevelDB's writer never writes there, which may stand in place of any number
    /// of changes, as zeros do; without either, its last change alone is known to be cut.
    bool endsInForeignRecord = false;
    /// How many logs are cut: where more than one is, the changes between the cuts are among those kept.
    uint64_t logsCut = 1;
};

/// What a folder that is not damaged holds.
struct FolderFindings
{
    /// No database was finished in it: there is no CURRENT, and nothing else than what LevelDB writes while it makes
    /// one, before CURRENT.
    bool unmade = false;
    /// Where none was finished: the folder holds something besides what LevelDB writes (an entry under a name that it
    /// does not write, as a file that another program left, or a folder), which LevelDB makes its database beside, but
    /// which is not its to clear away.
    bool holdsOthers = false;
    std::optional<CutChanges> cut;
};

/// Whether LevelDB writes a file of that name in its folder.
bool IsLevelDBFile(const std::string& name);

/// Whether LevelDB writes its log of changes under that name.
bool IsLevelDBLog(const std::string& name);

/// Checks a LevelDB folder with reads alone, through `options.env`, before LevelDB opens it: LevelDB's recovery writes
/// and deletes files as it goes, and passes over some damage in silence or drops changes that it cannot see. Finds
/// whether LevelDB would find every change that the folder holds: that CURRENT names a MANIFEST that LevelDB reads to
/// its last whole edit, that every table and log that the MANIFEST names as live is there, whole, and reads with
/// verified checksums, and that no table holds changes that the MANIFEST and its logs do not know of, as an older
/// MANIFEST named by CURRENT would make LevelDB delete, and that every entry is one that LevelDB takes at its name: a
/// file where it reads or writes, anything where it only removes an obsolete file or passes over the name, and at the
/// info log, where a folder at the old one's name keeps LevelDB from renaming it, what it can add to in place without
/// writing elsewhere or waiting, or cannot open at all. Returns Corruption for damage, the error that stopped a read
/// for anything else (the folder is then neither whole nor damaged as far as anyone knows), and fills `findings`
/// otherwise. Never throws.
leveldb::Status CheckFolder(const boost::filesystem::path& folder, const leveldb::Options& options,
                            FolderFindings& findings);

/// Whether LevelDB can take its lock in the folder without harm: OK where LOCK is a file, a FIFO or nothing,
/// Corruption where it is what LevelDB cannot lock (a folder, a link that leads round in a loop) or would make outside
/// the folder (a link that leads nowhere), and the error that stopped the look otherwise. Never throws.
leveldb::Status CheckLock(const boost::filesystem::path& folder);
} // namespace ZR
