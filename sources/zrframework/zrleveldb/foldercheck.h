#pragma once

#include <boost/filesystem/path.hpp>
#include <leveldb/options.h>
#include <leveldb/status.h>

namespace ZR
{
/// Checks a LevelDB folder with reads alone, through `options.env`, before LevelDB opens it: LevelDB's recovery writes
/// and deletes files as it goes, and passes over some damage in silence or drops changes that it cannot see. Finds
/// whether LevelDB would find every change that the folder holds: that CURRENT names a whole MANIFEST, that every
/// table and log that the MANIFEST names as live is there, whole, and reads with verified checksums, and that no
/// table holds changes that the MANIFEST and its logs do not know of, as an older MANIFEST named by CURRENT would
/// make LevelDB delete. Returns Corruption for damage, the error that stopped a read for anything else (the folder is
/// then neither whole nor damaged as far as anyone knows), and sets `lastChangeCutShort` where a live log ends in a
/// record that was cut short or in zeros. A folder with neither CURRENT nor data is fine. Never throws.
leveldb::Status CheckFolder(const boost::filesystem::path& folder, const leveldb::Options& options,
                            bool& lastChangeCutShort);

/// Whether what stands at `entry` is what LevelDB opens there, a file, links followed: OK where it is one or nothing is
/// there, Corruption where something else is (a folder, a FIFO, a link that leads nowhere or round in a loop), and the
/// error that stopped the look otherwise. Never throws.
leveldb::Status CheckEntry(const boost::filesystem::path& entry);
} // namespace ZR
