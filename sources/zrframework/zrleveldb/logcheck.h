#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ZR
{
/// What a LevelDB log file (the write-ahead log or a MANIFEST) holds. LevelDB's recovery passes in silence over a
/// zeroed header, and over a record that runs past the end of the file, so such damage must be seen before it opens
/// the folder, which turns what it could read into tables and deletes the log.
enum class LogCondition
{
    Whole,
    /// Ends in a record that was not written to its end, as a crash in the middle of a write leaves it, or in zeros
    /// after the last record's own end, or from within a record on past its end or from a page of the file on, as a
    /// power cut may leave it.
    CutShort,
    Damaged
};

/// How a log was found, and how LevelDB's own reader takes its end.
struct LogReading
{
    LogCondition condition = LogCondition::Whole;
    /// Cut short where zeros follow the last whole record: they may stand in place of any number of records.
    bool endsInZeros = false;
    /// Cut short in a record that runs past the end of the file and that LevelDB's writer never writes where it stands:
    /// of another type, or a fragment that cannot follow the record before it. The file was not cut in a write, and
    /// may stand in place of any number of records.
    bool endsInForeignRecord = false;
    /// Cut short in a way that LevelDB's reader reports as damage, where it passes over every other cut at the end of
    /// the file in silence: zeros that follow the first fragments of a record, or that break into a record whose
    /// checksum then fails. It then refuses a MANIFEST, and a log under paranoid checks.
    bool reportedByLevelDB = false;
    /// Where cut short in a record: what the file holds of it as it was written, its whole fragments and the bytes of
    /// the last one before any zeros that end the file.
    std::string unfinished;
};

/// Reads the log record by record and gives `record` each whole logical record, in order: all of them, where the log
/// is not damaged. Never throws.
LogReading ReadLog(std::string_view bytes, const std::function<void(std::string_view)>& record = {});
} // namespace ZR
