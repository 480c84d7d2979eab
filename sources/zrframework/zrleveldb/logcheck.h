#pragma once

#include <boost/filesystem/path.hpp>

#include <string_view>

namespace ZR
{
/// What a LevelDB log file (the write-ahead log or a MANIFEST) holds. LevelDB's recovery passes in silence over a
/// zeroed header, and over a record that runs past the end of the file, so such damage must be seen before it opens
/// the folder, which turns what it could read into tables and deletes the log.
enum class LogCondition
{
    Whole,
    /// Ends in a record that was not written to its end, as a crash in the middle of a write leaves it.
    CutShort,
    Damaged
};

/// Never throws.
LogCondition InspectLog(std::string_view bytes);

/// The worst of the folder's write-ahead logs and MANIFEST files, where a MANIFEST cut short counts as damaged: its
/// lost edits would make LevelDB delete tables that hold data. A file that cannot be read counts as damaged, and so
/// does a missing MANIFEST, or a missing CURRENT beside data, from which LevelDB would start afresh and delete the
/// tables.
LogCondition InspectLogs(const boost::filesystem::path& folder);
} // namespace ZR
