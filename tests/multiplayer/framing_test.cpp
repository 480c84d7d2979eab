/*
 * Checks the byte layouts that travel between client and server, with no socket: delta scripts,
 * datagrams with their acknowledgements and groups, and messages in a TCP stream. Expected bytes
 * and lengths are written out, so a change of format fails here even if both ends still agree with
 * each other. The group and stream tests also feed pieces out of order, twice, late or cut at any
 * point.
 */
#include "multiplayer/bdelta.h"
#include "multiplayer/datagram.h"
#include "multiplayer/tcpmessages.h"
#include "statesync/entrytypes.h"

#include <gmock/gmock.h>

#include <random>

using namespace Multiplayer;
using Bytes = std::vector<uint8_t>;

namespace
{
Bytes BytesOf(std::string_view text) { return {text.begin(), text.end()}; }
} // namespace

// Compares the script itself, not just what it rebuilds, so a longer one with the same result
// fails too. Replacing one letter of eight takes 8 bytes against 9 for sending the text whole, and
// 65536 equal bytes take 5.
TEST(Delta, WritesTheShortestScript)
{
    const std::string same(65536, 'x');
    const std::tuple<std::string, std::string, Bytes> cases[] = {
        {"abc", "", {0x0A}},
        {"abc", "abc", {0x0B, 5, 3}},
        {"a", "a", {0x0A, 'a'}},
        {"", "abc", {0x0A, 'a', 'b', 'c'}},
        {"abcdefgh", "abcXefgh", {0x0B, 5, 3, 2, 3, 'X', 5, 4}},
        {"thequickbrownfoxjumps", "thequickredfoxjumps", {0x0B, 5, 8, 2, 1, 6, 3, 7, 2, 'e', 'd', 5, 8}},
        {"abcdefghij", "abcdefghi", {0x0B, 5, 9}},
        {"abcdefghijklmnop", "abcdefghijklmnoX", {0x0B, 5, 15, 2, 3, 'X'}},
        {same, same, {0x0B, 0x0D, 1, 0, 0}}};
    for (const auto& [from, to, expected] : cases)
    {
        Bytes script;
        EXPECT_EQ(delta_encode(BytesOf(from), BytesOf(to), script), BDELTA_OK);
        EXPECT_EQ(script, expected);
    }
}

TEST(Delta, RefusesBadScripts)
{
    const std::pair<Bytes, BDeltaResult> cases[] = {
        {{}, BDELTA_CORRUPT},        {{0x0C}, BDELTA_CORRUPT},          {{0x0B, 0}, BDELTA_CORRUPT},
        {{0x0B, 5}, BDELTA_CORRUPT}, {{0x0B, 7, 5, 1}, BDELTA_CORRUPT}, {{0x0B, 0x15, 0, 0, 0, 0, 1}, BDELTA_CORRUPT},
        {{0x0B}, BDELTA_OK},         {{0x0B, 1, 5, 3}, BDELTA_MISMATCH}};
    for (const auto& [script, expected] : cases)
    {
        // Starts with a byte in it, so being empty afterwards proves that delta_apply cleared it,
        // on failure as well.
        Bytes result{1};
        EXPECT_EQ(delta_apply(BytesOf("abc"), script, result), expected);
        EXPECT_TRUE(result.empty());
    }
}

TEST(Delta, SendsUnrelatedMegabytesLiterally)
{
    Bytes from(1 << 20), to(1 << 20), script;
    // Fixed seeds give the same two unrelated buffers on every run.
    std::ranges::generate(from, std::mt19937(1));
    std::ranges::generate(to, std::mt19937(2));
    ASSERT_EQ(delta_encode(from, to, script), BDELTA_OK);
    // A literal script is the target behind one leading byte, so the worst case costs a single
    // byte more than the data.
    to.insert(to.begin(), 0x0A);
    EXPECT_TRUE(script == to);
}

TEST(Datagrams, AcknowledgeWhatWasReceived)
{
    ReceivedSequences received;
    for (const uint32_t sequence : {3, 7, 5, 6})
        received.Record(sequence);
    UDPPacketHeader header;
    received.Stamp(header);

    // The highest number received is 7, and bit n of the field stands for 7 - 1 - n: bits 0, 1 and
    // 3 are 6, 5 and 3, while 4 is missing.
    EXPECT_EQ(Pack(uint32_t{header.ack}, uint32_t{header.ackBitfield}), Pack(7, 0b1011));
    for (uint32_t sequence = 0; sequence < 50; ++sequence)
        EXPECT_EQ(Acknowledges(header, sequence), sequence == 3 || (sequence >= 5 && sequence <= 7));
}

TEST(Datagrams, GroupsJoinInAnyOrderAndKeepALengthWhole)
{
    std::string payload(3000, '\0');
    std::ranges::generate(payload, std::minstd_rand());
    // A full piece would hold 1358 bytes here and cut through the length that starts at 1356. The
    // first piece therefore ends before it, at 1398 bytes instead of 1400.
    EXPECT_EQ(MakeGroup({}, "leadlead", payload, 1356).front().length, 1398);

    const auto group = MakeGroup({.sequence = 4}, "type", payload);
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[1].length, 1400);

    GroupAssembler assembler;
    // Begins a group that is never finished; the pieces of the newer sequence must replace it, not
    // mix with it.
    assembler.Add({.sequence = 3, .groupID = 1, .groupSize = 3}, "of an older group");
    // Piece 0 comes twice and must not pass for the missing one; only piece 1 completes the
    // payload.
    for (const int index : {2, 0, 0, 1})
    {
        const Datagram datagram = ParseDatagram(group[index]).value();
        EXPECT_EQ(assembler.Add(datagram.header, datagram.body.substr(4)) == payload, index == 1);
    }

    // Indices start at 0, so a group of 2 has no piece 2.
    EXPECT_FALSE(ParseDatagram(MakeDatagram({.groupID = 2, .groupSize = 2})));
    EXPECT_FALSE(ParseDatagram(MakeDatagram({.groupSize = 60000})));
}

TEST(Datagrams, UnfinishedGroupsAreHeldForAFewSecondsAndWithinABound)
{
    UpdateGroups groups;
    const std::string piece(k_maxBodyBytes - sizeof(uint32_t), 'p');
    uint32_t sequence = 0;
    int64_t now = 0;
    // Of each group, all but the first piece; the last of each type, of 400 pieces, would together pass the bound.
    for (int round = 0; round < 100; ++round)
        for (const StateSync::EntryType& entry : StateSync::DescribeEntryTypes())
        {
            const uint16_t size = round == 99 ? 400 : 3;
            ++sequence;
            // Ten rounds share a second, so the clock runs from 1000 to 1009.
            now = 1000 + round / 10;
            for (uint16_t id = 1; id < size; ++id)
                EXPECT_FALSE(
                    groups.Add(entry.type, {.sequence = sequence, .groupID = id, .groupSize = size}, piece, now));
            ASSERT_LE(groups.GetHeldBytes(), UpdateGroups::k_maxHeldBytes);
        }

    // Arrives exactly at the time limit, which still counts as in time.
    const UDPPacketHeader last{.sequence = sequence, .groupID = 0, .groupSize = 400};
    const uint32_t lastType = StateSync::DescribeEntryTypes().back().type;
    EXPECT_EQ(groups.Add(lastType, last, "first", now + UpdateGroups::k_timeoutSeconds),
              "first" + std::string(399 * piece.size(), 'p'))
        << "a group finished in time, however many others were begun";

    groups.DropExpired(now + UpdateGroups::k_timeoutSeconds);
    EXPECT_GT(groups.GetHeldBytes(), 0u);
    // The other groups of the last round are as old as the limit allows; one second more drops
    // them.
    groups.DropExpired(now + UpdateGroups::k_timeoutSeconds + 1);
    EXPECT_EQ(groups.GetHeldBytes(), 0u);
}

TEST(TCPMessages, AreFoundWhereverTheChunksEnd)
{
    // The second number counts its own eight bytes as well: 13 for the five letters of "first", 14
    // for "second".
    const std::string stream = Pack(uint64_t{0}, uint64_t{13}) + "first" + Pack(uint64_t{0}, uint64_t{14}) + "second";
    // Tries each chunk size from one byte to the whole stream, so a cut falls at every position
    // once, inside numbers and text alike.
    for (size_t chunkSize = 1; chunkSize <= stream.size(); ++chunkSize)
    {
        MessageAssembler assembler;
        std::vector<std::string> entries;
        for (size_t start = 0; start < stream.size(); start += chunkSize)
        {
            const std::string chunk = stream.substr(start, chunkSize);
            EXPECT_TRUE(
                assembler.Add({chunk.data(), uint16_t(chunk.size())}, [&](auto e) { entries.emplace_back(e); }));
        }
        EXPECT_THAT(entries, testing::ElementsAre("first", "second"));
    }

    // The first eight bytes alone are enough for the refusal, so no entry is handed out and the
    // callback can be null.
    for (const uint64_t size : {uint64_t{11}, uint64_t{1} << 40})
        EXPECT_FALSE(MessageAssembler().Add({&size, sizeof size}, nullptr));
}
