/*
 * Checks how a stream of timed narration records is read, copied and extended, using byte strings
 * built by hand. The small helpers pack entries and wrap them in records, and the tests feed these
 * to a reader through in-memory file handles. A reader moves the position of the handle it was
 * given, so the tests can look at that handle to see how far reading got. Expected output is built
 * with the same helpers and compared byte for byte.
 */
#include "narration/stream/narrationstream.h"

#include "foundation/records/audiobuffer.h"
#include "multiplayer/datagram.h"
#include "statesync/istateprocessor.h"
#include "statesync/stateprocessorregister.h"

#include <gmock/gmock.h>

using Multiplayer::Pack;
using namespace Narration;

namespace
{
/// Steps over an entry the way a replay does, changing nothing.
const EntryStep k_stepOver = [](ZR::FileHandle& entries) {
    StateProcessorRegister::ProcessState(nullptr, entries, false);
};

std::string SpinEntry(bool spin) { return Pack(uint32_t(IStateProcessor::SpinData), spin); }

// The entry is a 4-byte type, a 4-byte slot number (0), an 8-byte time and a 4-byte length, then
// 2708 bytes of samples, 2728 bytes in all. The samples are 16 bits wide, so the vector must hold
// at least 1354 of them for the append.
std::string VoiceEntry(double time, int16_t sample)
{
    const std::vector<int16_t> samples(Records::AudioBuffer::k_sampleCount, sample);
    std::string entry = Pack(uint32_t(IStateProcessor::UserAudioBuffer), 0u, time, uint32_t(2708));
    entry.append(reinterpret_cast<const char*>(samples.data()), 2708);
    return entry;
}

// A record is an 8-byte time, a 4-byte length of its entries and the entries themselves. With one
// 5-byte spin entry that makes 17 bytes.
std::string Record(double time, const std::string& entries) { return Pack(time, uint32_t(entries.size())) + entries; }

std::vector<double> TakeAll(const std::string& bytes, double until = 1e9)
{
    RecordReader reader(ZR::FileHandle::ViewOf(bytes));
    std::vector<double> times;
    while (const auto record = reader.TakeDue(until))
        times.push_back(record->time);
    return times;
}

TEST(NarrationStream, TakesOnlyTheRecordsThatAreDueAndStopsBeforeTheNext)
{
    const std::string bytes = Record(0.0, SpinEntry(true)) + Record(0.5, SpinEntry(false)) + Record(1.0, "");
    const ZR::FileHandle stream = ZR::FileHandle::ViewOf(bytes);
    RecordReader reader(stream);

    const auto first = reader.TakeDue(0.6);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->entries, SpinEntry(true));
    ASSERT_TRUE(reader.TakeDue(0.6));
    // The third record is due at 1.0, so asking up to 0.6 yields nothing and must leave the
    // position at 2 * 17 = 34 bytes, where a later call can still find it.
    EXPECT_FALSE(reader.TakeDue(0.6));
    EXPECT_EQ(stream.Tell(), 2 * (k_recordHeaderBytes + 5)) << "the position stays before the record not yet due";
    EXPECT_FALSE(reader.IsAtEnd());

    // A record due exactly at the time asked for is taken, and one without entries still counts as
    // a record.
    ASSERT_TRUE(reader.TakeDue(1.0));
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_FALSE(reader.IsDamaged());
}

TEST(NarrationStream, DamageEndsTheStreamAfterTheLastWholeRecord)
{
    const std::string whole = Record(0.25, SpinEntry(true));
    const std::string next = Record(0.5, SpinEntry(false));
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The first record is whole in each case. The second has 17 bytes: 5 bytes end inside its
    // time, 10 inside its length, and 16 leave 4 of the 5 entry bytes.
    const Case cases[] = {
        {"a time cut short", whole + next.substr(0, 5)},
        {"a length cut short", whole + next.substr(0, 10)},
        {"entries cut short", whole + next.substr(0, next.size() - 1)},
        {"a length of 0xFFFFFFFF", whole + Pack(0.5, 0xFFFFFFFFu) + SpinEntry(false)},
        {"a time after the end", whole + Record(1e300, SpinEntry(false))},
        {"a time that is no number", whole + Record(std::nan(""), SpinEntry(false))},
    };
    for (const Case& c : cases)
    {
        const ZR::FileHandle stream = ZR::FileHandle::ViewOf(c.bytes);
        // The second argument is the latest time the reader accepts, which is what makes 1e300
        // count as damage here.
        RecordReader reader(stream, 100);
        EXPECT_TRUE(reader.TakeDue(10)) << c.what;
        EXPECT_FALSE(reader.TakeDue(10)) << c.what;
        EXPECT_TRUE(reader.IsDamaged()) << c.what;
        EXPECT_TRUE(reader.IsAtEnd()) << c.what;
        EXPECT_EQ(stream.Tell(), c.bytes.size()) << c.what << ": it counts as ended";
    }
}

TEST(NarrationStream, AnUnknownEntryDropsTheRestOfItsRecord)
{
    // The length of an entry follows from its type, so nothing after the unknown 9999 can be
    // located. The first spin entry is reported, the second is not.
    const std::string entries = SpinEntry(true) + Pack(uint32_t(9999), 0u) + SpinEntry(false);
    std::vector<uint32_t> seen;
    EXPECT_FALSE(ForEachEntry(entries, k_stepOver, [&](uint32_t type, std::string_view) { seen.push_back(type); }));
    EXPECT_THAT(seen, testing::ElementsAre(IStateProcessor::SpinData));
}

TEST(NarrationStream, TheRedubCopyKeepsEveryOtherRecordByteForByteAndDropsTheVoice)
{
    const std::string spin = SpinEntry(true);
    const std::string mixed = spin + VoiceEntry(0.3, 7) + SpinEntry(false);
    // The three records cover the three outcomes: one without voice is copied as it is, one with
    // only voice vanishes altogether instead of staying behind empty, and a mixed one loses just
    // its middle entry and gets a shorter length.
    const std::string original = Record(0.1, spin) + Record(0.2, VoiceEntry(0.2, 5)) + Record(0.3, mixed);

    ZR::FileHandle copy = ZR::FileHandle::CreateInMemory();
    RecordReader reader(ZR::FileHandle::ViewOf(original));
    while (const auto record = reader.TakeDue(10))
        EXPECT_TRUE(CopyWithoutVoice(*record, copy, k_stepOver));

    EXPECT_EQ(copy.GetView(), Record(0.1, spin) + Record(0.3, spin + SpinEntry(false)));
}

TEST(NarrationStream, AVoiceRecordHoldsOneAudioEntryOfSlotZero)
{
    const std::vector<int16_t> samples(Records::AudioBuffer::k_sampleCount, -3);
    ZR::FileHandle stream = ZR::FileHandle::CreateInMemory();
    AppendVoiceRecord(stream, 1.5, samples);
    EXPECT_EQ(stream.GetView(), Record(1.5, VoiceEntry(1.5, -3)));
    EXPECT_EQ(stream.GetSize(), 8 + 4 + 2728u);
}

TEST(NarrationStream, CopyRemainingAppendsWhatIsNotYetTakenUnchanged)
{
    const std::string bytes = Record(0.0, SpinEntry(true)) + Record(2.0, VoiceEntry(2.0, 1));
    const ZR::FileHandle stream = ZR::FileHandle::ViewOf(bytes);
    RecordReader reader(stream);
    // Takes the record at 0.0 and leaves the shared position in front of the one at 2.0, which is
    // where CopyRemaining starts.
    reader.TakeDue(1.0);

    ZR::FileHandle target = ZR::FileHandle::CreateInMemory();
    CopyRemaining(stream, target);
    EXPECT_EQ(target.GetView(), Record(2.0, VoiceEntry(2.0, 1)));
    EXPECT_THAT(TakeAll(bytes), testing::ElementsAre(0.0, 2.0));
}
} // namespace
