#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

/// The recording inside a narration: records of a f64 time in seconds, a u32 length and that many bytes of world-state
/// entries, in order of time, little-endian (docs/libraries.md). A voice buffer is a record of its own.
namespace Narration
{
constexpr size_t k_recordHeaderBytes = sizeof(double) + sizeof(uint32_t);

struct Record
{
    double time = 0;
    /// Borrowed from the stream; good until the stream is next written.
    std::string_view entries;
};

void AppendRecord(ZR::FileHandle& stream, double time, std::string_view entries);

/// A record holding one user-audio entry of slot 0 with these samples, captured at `time`.
void AppendVoiceRecord(ZR::FileHandle& stream, double time, std::span<const int16_t> samples);

/// Takes the records of a stream held in memory one at a time, from the stream's position, which it keeps just before
/// the first record not yet taken. It never reads past the stream's end nor copies a record: a record whose length
/// runs past the end, a time cut short, or one later than `lastTime`, is damage, and the stream then counts as ended,
/// its position at its end.
class RecordReader
{
public:
    explicit RecordReader(ZR::FileHandle stream, double lastTime = std::numeric_limits<double>::infinity())
        : m_stream(std::move(stream)), m_lastTime(lastTime)
    {
    }

    /// The next record if its time is at or before `until`.
    std::optional<Record> TakeDue(double until);
    bool IsAtEnd() const;
    bool IsDamaged() const { return m_isDamaged; }

private:
    void EndAsDamaged();

    ZR::FileHandle m_stream;
    double m_lastTime;
    bool m_isDamaged = false;
};

/// Reads one entry at the stream's position, leaving the position after it; throws `std::exception` for an unknown
/// or damaged entry, whose end cannot then be found.
using EntryStep = std::function<void(ZR::FileHandle& entries)>;

/// Calls `visit` with the type and the bytes of each entry of `entries`, stepping over each with `step`. False if an
/// entry could not be read; the rest of the record is then left out.
bool ForEachEntry(std::string_view entries, const EntryStep& step,
                  const std::function<void(uint32_t type, std::string_view entry)>& visit);

/// Appends `record` to `target` without its voice entries, and nothing if it holds only those. False if an entry could
/// not be read; what came before it is still copied.
bool CopyWithoutVoice(const Record& record, ZR::FileHandle& target, const EntryStep& step);

/// Appends the records from the stream's position to its end unchanged.
void CopyRemaining(const ZR::FileHandle& stream, ZR::FileHandle& target);
} // namespace Narration
