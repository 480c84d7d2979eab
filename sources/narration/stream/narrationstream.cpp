/*
 * Writes and reads the timed records of a narration's stream. Appending puts a time and a byte
 * count before the entries; a reader takes records back in order, moving the stream's position
 * only past those it hands out. An entry's end is found by a step the caller supplies, which lets
 * a record be copied without its voice.
 */
#include "narration/stream/narrationstream.h"

#include "foundation/records/audiobuffer.h"
#include "statesync/istateprocessor.h"
#include "zrframework/zrbounds.h"
#include "zrframework/zrserialisation.h"

#include <string>

namespace Narration
{
void AppendRecord(ZR::FileHandle& stream, double time, std::string_view entries)
{
    ZRSerialisation::Serialiser writer(stream, ZRSerialisation::Serialiser::Writing);
    writer.WriteDouble(time);
    writer.WriteUInt(uint32_t(entries.size()));
    writer.WriteBytes(entries.data(), entries.size());
}

void AppendVoiceRecord(ZR::FileHandle& stream, double time, std::span<const int16_t> samples)
{
    constexpr uint32_t k_narratorSlot = 0;
    const uint32_t sampleBytes = uint32_t(samples.size_bytes());

    // Built apart first, since the record's length goes before its bytes: 480 samples are 960
    // bytes and make an entry of 4 + 4 + 8 + 4 + 960 = 980.
    ZR::FileHandle entry = ZR::FileHandle::CreateInMemory();
    ZRSerialisation::Serialiser writer(entry, ZRSerialisation::Serialiser::Writing);
    writer.WriteUInt(IStateProcessor::UserAudioBuffer);
    writer.WriteUInt(k_narratorSlot);
    writer.WriteDouble(time);
    writer.WriteUInt(sampleBytes);
    writer.WriteBytes(samples.data(), sampleBytes);
    AppendRecord(stream, time, entry.GetView());
}

std::optional<Record> RecordReader::TakeDue(double until)
{
    if (IsAtEnd())
        return std::nullopt;
    const std::string_view bytes = m_stream.GetView();
    const size_t start = m_stream.Tell();
    if (!ZR::RangeFits(start, k_recordHeaderBytes, bytes.size()))
    {
        EndAsDamaged();
        return std::nullopt;
    }

    ZR::ByteReader reader(bytes.data(), bytes.size());
    reader.Seek(start);
    Record record;
    record.time = reader.Read<double>();
    // Negated so that a NaN time, which fails every comparison, also counts as damage.
    if (!(record.time <= m_lastTime))
    {
        EndAsDamaged();
        return std::nullopt;
    }
    // Only the local reader has moved so far, so a later call finds the same record again.
    if (record.time > until)
        return std::nullopt;

    const uint32_t length = reader.Read<uint32_t>();
    if (!ZR::RangeFits(reader.Tell(), length, bytes.size()))
    {
        EndAsDamaged();
        return std::nullopt;
    }
    record.entries = bytes.substr(reader.Tell(), length);
    m_stream.Seek(reader.Tell() + length);
    return record;
}

bool RecordReader::IsAtEnd() const { return m_isDamaged || !m_stream.Valid() || m_stream.Tell() >= m_stream.GetSize(); }

void RecordReader::EndAsDamaged()
{
    m_isDamaged = true;
    m_stream.Seek(m_stream.GetSize());
}

bool ForEachEntry(std::string_view entries, const EntryStep& step,
                  const std::function<void(uint32_t type, std::string_view entry)>& visit)
{
    ZR::FileHandle view = ZR::FileHandle::ViewOf(entries);
    while (view.Tell() < entries.size())
    {
        const size_t start = view.Tell();
        uint32_t type = 0;
        if (entries.size() - start < sizeof(type))
            return false;
        // Peeks at the type without moving the view, because the step must start at the entry's
        // first byte.
        std::memcpy(&type, entries.data() + start, sizeof(type));
        try
        {
            step(view);
        }
        catch (const std::exception&)
        {
            return false;
        }
        // A step that consumed nothing would keep this loop running forever.
        if (view.Tell() <= start || view.Tell() > entries.size())
            return false;
        visit(type, entries.substr(start, view.Tell() - start));
    }
    return true;
}

bool CopyWithoutVoice(const Record& record, ZR::FileHandle& target, const EntryStep& step)
{
    // Gathered before writing, because the new record's header needs the length of what is kept.
    std::string kept;
    const bool complete = ForEachEntry(record.entries, step, [&](uint32_t type, std::string_view entry) {
        if (type != IStateProcessor::UserAudioBuffer)
            kept.append(entry);
    });
    if (!kept.empty())
        AppendRecord(target, record.time, kept);
    return complete;
}

void CopyRemaining(const ZR::FileHandle& stream, ZR::FileHandle& target)
{
    const std::string_view bytes = stream.GetView();
    // The clamp keeps the subtraction below from wrapping around if the position lies past the
    // end.
    const size_t start = std::min(stream.Tell(), bytes.size());
    target.Write(bytes.data() + start, bytes.size() - start);
}
} // namespace Narration
