/*
 * Pins down the binary form of a `WorldState` and the rules by which entries change it. A state
 * has two parts: a block of fixed values, and a `StateBuffer` of sections whose sizes vary. `Pack`
 * turns either into bytes, which the tests compare, damage and read back through `Unpack`.
 * Entries, each a number followed by its data, go through `Process` or, as if sent by the client
 * in a slot, through `ProcessFrom`. Many tests pack the state before and after a refused change,
 * because a refusal must leave it exactly as it was.
 */
#include "multiplayer/datagram.h"
#include "statesync/sectiontypes.h"
#include "statesync/stateprocessorregister.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"

#include <gmock/gmock.h>

using namespace StateSync;
using Multiplayer::Pack;

namespace
{
template <class T>
void Unpack(const std::string& bytes, T& value)
{
    ZRSerialisation::Read(ZR::FileHandle::ViewOf(bytes), value);
}

// Overwrites eight bytes of a copy, so one good record can serve for many damaged ones. Eight
// bytes must remain from `offset` on, as `at` checks just the first.
std::string Patched(std::string bytes, size_t offset, uint64_t value)
{
    std::memcpy(&bytes.at(offset), &value, sizeof value);
    return bytes;
}

/// The state-buffer record of a newer build: one section more than this build knows, holding `extra`.
std::string WithOneMoreSection(const StateBuffer& buffer, const std::string& extra)
{
    // A record is a count of 8 bytes, 30 offsets of 8 bytes each, the length of the data at 248,
    // and the data from 256 on. The string needs a name of its own here because both views point
    // into it.
    const std::string record = Pack(buffer);
    const std::string_view offsets = std::string_view(record).substr(8, 240);
    const std::string_view data = std::string_view(record).substr(256);
    // The added section starts where the old data ends, so its offset is the old length, and the
    // total grows by the size of `extra`. The earlier offsets count from the start of the data and
    // stay valid.
    return Pack(uint64_t{31}) + std::string(offsets) +
           Pack(uint64_t{data.size()}, uint64_t{data.size() + extra.size()}) + std::string(data) + extra;
}

/// Everything logged while `read` runs.
template <class Read>
std::string LogOf(Read read)
{
    // Static, because a lambda that is to become a plain function pointer cannot capture. It
    // outlives the call and so has to be emptied each time.
    static std::string log;
    log.clear();
    const auto sink = std::exchange(LoggingFunc, [](const char* format, va_list arguments) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        log += text;
    });
    // The old sink is put back after this returns, so `read` has to catch what it expects to be
    // thrown.
    read();
    LoggingFunc = sink;
    return log;
}

struct WorldStateTest : testing::Test
{
    WorldStateTest() { world.Reset(); }

    void Process(const std::string& entries, bool divertGlobal = false)
    {
        // Entries simply follow one another, so each call has to consume exactly its own. An
        // exception ends the run and leaves the rest unread.
        for (const auto stream = ZR::FileHandle::ViewOf(entries); stream.GetRemaining() > 0;)
            StateProcessorRegister::ProcessState(&world, stream, divertGlobal);
    }

    void ProcessFrom(uint32_t slot, const std::string& entries)
    {
        for (const auto stream = ZR::FileHandle::ViewOf(entries); stream.GetRemaining() > 0;)
            StateProcessorRegister::ProcessClientState(&world, stream, slot);
    }

    WorldState world;
};
} // namespace

TEST_F(WorldStateTest, DefaultsHaveTheLayoutThatPeersExpect)
{
    const std::string_view image = world.m_values.GetView();
    ASSERT_EQ(image.size(), 8204u);
    EXPECT_EQ(image.substr(64, 4), Pack(1.2f));
    EXPECT_EQ(image.substr(132, 6308), std::string(6308, '\0'));
    EXPECT_EQ(image.substr(6552, 4), Pack(28));
    EXPECT_EQ(image.substr(6684, 8), Pack(0xFFDDDDDDu, 0));
    EXPECT_EQ(image.substr(7365, 5), Pack(true, -1));
    EXPECT_EQ(image.substr(7506, 5), Pack(1.f, true));
    EXPECT_EQ(image.substr(7601, 4), Pack(1));
    EXPECT_EQ(image.substr(8043, 64), Pack(glm::mat4(1.f)));
    EXPECT_EQ(image.substr(8172), std::string(32, 6));

    // Where each of the 30 sections starts in the data. An empty string takes 4 bytes for its
    // length, as the first section does; a list for 32 users takes 4 + 32 * 4 = 132, as from 16 to
    // 148. Header and data together make 256 + 2512 = 2768 bytes.
    const uint64_t offsets[] = {0,   4,   8,   12,  16,  148, 280, 412, 416, 420, 424, 428, 560, 692,  696,
                                700, 704, 708, 712, 716, 720, 724, 728, 744, 760, 764, 768, 900, 2504, 2508};
    const std::string record = Pack(world.m_buffer);
    EXPECT_EQ(record.substr(0, 256), Pack(uint64_t{30}, offsets, uint64_t{2512}));
    EXPECT_EQ(record.size(), 2768u);

    EXPECT_EQ(StateProcessorRegister::GetProcessorHash(),
              "2bf494cb0052d9ca8822f4ea965ee718dfd0819fea902dee7acc5b8838c8c7cb");
}

TEST(Records, TakeTheirFixedSizes)
{
    Records::OnionPointSeries series;
    series.m_framePositions = {{1, {}}, {2, {}}, {3, {}}};
    const std::pair<std::string, size_t> cases[] = {
        {Pack(Records::ColorPoint{}), 20},  {Pack(Records::Anchor{}), 20},        {Pack(Records::AngleAnchor{}), 40},
        {Pack(Records::DrawingNode{}), 50}, {Pack(Records::Arrow{}), 88},         {Pack(Records::Box{}), 72},
        {Pack(MaskStroke{}), 84},           {Pack(Records::AudioBuffer{}), 2716}, {Pack(series), 64}};
    for (const auto& [bytes, size] : cases)
        EXPECT_EQ(bytes.size(), size);
    // Each component of the colour is written as a number of four bytes, and the width that was
    // not given comes out as 1.
    EXPECT_EQ(Pack(WhiteboardStroke{{10, 20}, {30, 40}, {255, 0, 0, 255}}), Pack(10, 20, 30, 40, 255, 0, 0, 255, 1.f));
}

TEST_F(WorldStateTest, SectionsKeepTheirValuesAsTheirNeighboursGrowAndShrink)
{
    StateBuffer& buffer = world.m_buffer;
    buffer.SetStringSlot(Sections::SelectedMesh, "a long name");
    buffer.SetStringSlot(Sections::SelectedMesh, "axon");
    buffer.SetSlot(Sections::CountingPointColorMap, {{1, 10}});
    const size_t size = Pack(buffer).size();

    // The string switches between 17 letters and none 200 times. Its neighbours are read after
    // each change, since a wrongly shifted offset would show up in them first.
    for (int round = 0; round < 100; ++round)
        for (const std::string text : {"seventeen letters", ""})
        {
            buffer.SetStringSlot(Sections::AttachedShaderUniforms, text);
            ASSERT_EQ(buffer.GetSlot(Sections::AttachedShaderUniforms), text);
            ASSERT_EQ(buffer.GetSlot(Sections::CountingPointColorMap).at(1), 10);
            ASSERT_EQ(buffer.GetSlot(Sections::SelectedMesh), "axon");
        }
    EXPECT_EQ(Pack(buffer).size(), size + 17) << "stale bytes stay, but do not pile up";

    buffer.SetStringSlot(Sections::ShaderUniforms, std::string(1 << 20, 'x'));
    buffer.SetStringSlot(Sections::ShaderUniforms, "");
    // Neither the megabyte nor the 17 bytes kept above are left over.
    EXPECT_EQ(Pack(buffer).size(), size);
}

TEST_F(WorldStateTest, CopySharesTheValuesButNotTheSections)
{
    WorldState copy = world;
    copy.Values().skyboxID = 3;
    copy.m_buffer.SetStringSlot(Sections::OpenedProject, "brain");
    EXPECT_EQ(int{world.Values().skyboxID}, 3);
    EXPECT_EQ(world.m_buffer.GetSlot(Sections::OpenedProject), "");
}

TEST_F(WorldStateTest, FreshBuffersStartAtTheDefaultsAndChangeAlone)
{
    const std::string defaults = Pack(StateBuffer());
    // One buffer is made before the change and another after it; writing into defaults that
    // buffers share would show in either.
    StateBuffer changed;
    const StateBuffer untouched;
    changed.SetStringSlot(Sections::OpenedProject, "brain");
    EXPECT_EQ(changed.GetSlot(Sections::OpenedProject), "brain");
    EXPECT_EQ(Pack(untouched), defaults);
    EXPECT_EQ(Pack(StateBuffer()), defaults);
    EXPECT_EQ(Pack(world.m_buffer), defaults);
}

TEST_F(WorldStateTest, FileCarriesEveryValueOfItsVersion)
{
    // Filling every byte with 1 makes a field that is not stored stand out, as it would come back
    // with another value. The padding of the confetti is cleared because files leave it out: 32
    // users * 7 bytes = 224, and 8204 - 224 = 7980.
    std::fill_n(world.m_values.GetPointer(), sizeof(WorldValues), 1);
    for (Confetti& confetti : world.Values().confetti)
        std::ranges::fill(confetti.padding, 0);
    world.Values().multiTrackingHash[64] = 0;
    world.Values().version = 28;
    world.m_buffer.SetStringSlot(Sections::OpenedProject, "brain");
    EXPECT_EQ(Pack(world.Values()).size(), 7980u);

    WorldStateTrack track;
    Unpack(Pack(WorldStateTrack{{5, {world, 9}}}), track);
    EXPECT_EQ(track.at(5).first.m_values.GetView(), world.m_values.GetView());
    EXPECT_EQ(track.at(5).first.m_buffer.GetSlot(Sections::OpenedProject), "brain");
    EXPECT_EQ(track.at(5).second, 9);

    // A file of version 1 ends after 6556 bytes, right behind the version number at 6552. Older
    // fields such as the palette are read from it, while later ones such as the hardware types get
    // their defaults.
    world.Values().version = 1;
    EXPECT_EQ(Pack(world.Values()).size(), 6556u);
    WorldState old;
    Unpack(Pack(world), old);
    EXPECT_EQ(int{old.Values().colorPalette}, 0x01010101);
    EXPECT_EQ(old.Values().hardwareTypes[31], 6);
}

TEST_F(WorldStateTest, DamagedRecordIsRefusedAndTheOldStateKept)
{
    const std::string good = Pack(world.m_buffer);
    world.m_buffer.SetStringSlot(Sections::OpenedProject, "brain");
    const std::string before = Pack(world.m_buffer);

    // The patches hit the second offset at 16, the last offset at 240 and the length at 248. At
    // 256 the first string claims 5 bytes although its section holds 4 in all. The section at 16
    // in the data starts with the number of users, 32, which becomes 31.
    const std::pair<const char*, std::string> cases[] = {{"offsets out of order", Patched(good, 16, 500)},
                                                         {"offset past the end", Patched(good, 240, 9999)},
                                                         {"length past the end", Patched(good, 248, 1ull << 40)},
                                                         {"string longer than its section", Patched(good, 256, 5)},
                                                         {"too few users", Patched(good, 256 + 16, 31)},
                                                         {"cut short", good.substr(0, good.size() - 1)}};
    for (const auto& [name, record] : cases)
    {
        EXPECT_ANY_THROW(Unpack(record, world.m_buffer)) << name;
        EXPECT_EQ(Pack(world.m_buffer), before) << name;
    }

    // A newer build's record is passed over whole, so that what follows it is read in step.
    const std::string newer = WithOneMoreSection(world.m_buffer, Pack(std::string("new"))) + Pack(0xC0FFEEu);
    // Comes out right if exactly the bytes of the newer record were skipped.
    uint32_t following = 0;
    const std::string log = LogOf([&] {
        ZRSerialisation::Serialiser s(ZR::FileHandle::ViewOf(newer), ZRSerialisation::Serialiser::Reading);
        EXPECT_NO_THROW(s(world.m_buffer, following));
    });
    EXPECT_THAT(log, testing::HasSubstr("E: Cannot read this WorldState, which is from a newer version of Tevoran"));
    EXPECT_EQ(Pack(world.m_buffer), before);
    EXPECT_EQ(following, 0xC0FFEEu);

    WorldStateTrack track{{1, {world, 2}}};
    const std::string two = Pack(WorldStateTrack{{1, {world, 7}}, {2, {world, 8}}});
    // The first state in `two` is complete and carries 7, yet the track must keep its 2: nothing
    // is taken over until everything has been read.
    EXPECT_ANY_THROW(Unpack(two.substr(0, two.size() - 1), track));
    EXPECT_EQ(track.size(), 1u);
    EXPECT_EQ(track.at(1).second, 2);
}

TEST_F(WorldStateTest, MovieWithAKeyFrameOfANewerVersionIsRefusedWhole)
{
    world.m_buffer.SetStringSlot(Sections::OpenedProject, "brain");
    const std::string values = Pack(world.Values());
    // Builds a track by hand: the number of key frames, then for each its key, values, sections
    // and trailing number. The assertion below compares this with the real form, so that the
    // second frame's sections can be exchanged with confidence.
    const auto movie = [&](const std::string& secondSections) {
        return Pack(3) + Pack(1) + values + Pack(world.m_buffer) + Pack(7) + Pack(2) + values + secondSections +
               Pack(8) + Pack(3) + values + Pack(world.m_buffer) + Pack(9);
    };
    ASSERT_EQ(movie(Pack(world.m_buffer)), Pack(WorldStateTrack{{1, {world, 7}}, {2, {world, 8}}, {3, {world, 9}}}));

    WorldStateTrack track{{5, {world, 1}}};
    const std::string newer = movie(WithOneMoreSection(world.m_buffer, Pack(std::string("new"))));
    std::string refusal;
    const std::string log = LogOf([&] {
        try
        {
            Unpack(newer, track);
        }
        catch (const std::exception& error)
        {
            refusal = error.what();
        }
    });
    EXPECT_EQ(refusal, "Cannot read this WorldState, which is from a newer version of Tevoran");
    // Within a movie the newer version is reported by the exception, whereas a lone buffer logs it
    // and reads on.
    EXPECT_EQ(log, "");
    ASSERT_EQ(track.size(), 1u);
    EXPECT_EQ(track.at(5).second, 1);
}

TEST_F(WorldStateTest, EntriesFollowTheirSpecialRules)
{
    const glm::mat4 moved(2.f);
    const glm::mat4 placement = world.Values().projectTransformation;
    // A zero matrix does not replace the project's placement, and head 40 is passed over without
    // disturbing the entries behind it. User 33 ends up as bit 33 - 32 = 1, hence the mask 2. An
    // identity matrix removes mesh "a", while two equal strokes are both kept. Twelve planes must
    // not run over into the head transforms, and the byte 7 is stored as a plain true.
    Process(Pack(201, glm::mat4(0.f), 204, 40, moved, 204, 3, moved, 228, 33, true, 206, 5) +
            Pack(519, std::string("a"), moved, 519, std::string("b"), moved, 519, std::string("a"), glm::mat4(1.f)) +
            Pack(512, WhiteboardStroke{}, 512, WhiteboardStroke{}, 223, 2, 1.5, uint8_t{7}) +
            Pack(203, std::vector<glm::vec4>(12, glm::vec4(1.f)), 400, 4, 2.5, 2, int16_t{-9}));

    const WorldValues& values = world.Values();
    EXPECT_TRUE(values.projectTransformation == placement);
    EXPECT_TRUE(values.headTransforms[3] == moved);
    EXPECT_TRUE(values.cutplanes[9] == glm::vec4(1.f) && values.headTransforms[0] == glm::mat4(0.f));
    EXPECT_EQ(uint32_t{values.mutedUsers}, 2u);
    EXPECT_EQ(int{values.shaderVariant}, 5);
    EXPECT_EQ(world.m_values.GetView().substr(6853 + 2 * 16, 9), Pack(1.5, true));
    EXPECT_THAT(world.m_buffer.GetSlot(Sections::IndependentMeshTransforms), testing::ElementsAre(testing::Key("b")));
    EXPECT_EQ(world.m_buffer.GetSlot(Sections::WhiteboardStrokes).size(), 2u);
    EXPECT_EQ(world.GetAudio(4).buffer[0], -9);
    EXPECT_EQ(world.GetAudio(4).timestamp, 2.5);
}

TEST_F(WorldStateTest, DamagedEntryChangesNothing)
{
    const std::string before = Pack(world);
    const std::string whole[] = {Pack(205, 1, glm::mat4(2.f), glm::mat4(3.f)),
                                 Pack(504, 1, std::string("pen"), std::string("ruler")),
                                 Pack(520, Raster::ConstructEmpty(Raster::RGBA8, {4, 1, 1})),
                                 Pack(700, std::string("slide"), uint64_t{4}, 0), Pack(210, glm::ivec4(1))};
    for (const std::string& entry : whole)
        for (size_t size = 1; size < entry.size(); ++size)
            EXPECT_ANY_THROW(Process(entry.substr(0, size)));

    for (const std::string& entry : {Pack(999), Pack(506, INT32_MAX), Pack(500, -1), Pack(520, 9, 1 << 30, 1 << 30, 9),
                                     Pack(400, 1, 0.0, std::string(2710, 'x'))})
        EXPECT_ANY_THROW(Process(entry));
    EXPECT_EQ(Pack(world), before);
    EXPECT_FALSE(world.m_isDirty);
}

TEST_F(WorldStateTest, ServerTakesOnlyWhatTheSenderMayChange)
{
    Process(Pack(206, 5), true);
    EXPECT_FALSE(world.m_isDirty);

    // Sender 2 may set its own colour and that of slot 0, but not slot 3's. Refused entries must
    // still be read to their end, or the ones after them would be misread.
    ProcessFrom(2, Pack(218, 3, 33, 218, 2, 22, 218, 0, 11, 228, 34, true, 231, uint16_t{0x0201}));
    EXPECT_EQ(world.m_values.GetView().substr(6684, 16), Pack(11, 0, 22, 0));
    EXPECT_EQ(uint32_t{world.Values().mutedUsers}, 0u);

    ProcessFrom(2, Pack(206, 7));
    ProcessFrom(3, Pack(206, 8, 218, 3, 33));
    EXPECT_EQ(int{world.Values().shaderVariant}, 7) << "slot 2 presents";
    EXPECT_EQ(int{world.Values().userColors[3]}, 33);

    // Whatever mask a sender sends, only its own bit of it changes.
    ProcessFrom(2, Pack(220, ~0u));
    ProcessFrom(5, Pack(220, ~0u));
    ProcessFrom(2, Pack(220, 0u));
    EXPECT_EQ(uint32_t{world.Values().areMenusOpen}, 1u << 5);
    Process(Pack(220, 6u));
    EXPECT_EQ(uint32_t{world.Values().areMenusOpen}, 6u) << "a recording or a snapshot is taken whole";
}

TEST_F(WorldStateTest, ChangeThatWouldPassTheRecordLimitIsRefusedAndChangesNothing)
{
    constexpr size_t k_limit = 8 << 20;
    world.m_buffer.SetRecordLimit(k_limit);
    const std::string name(4'500'000, 'a');
    Process(Pack(519, name, glm::mat4(2.f)));

    const std::string before = Pack(world.m_buffer);
    // Two names of 4,500,000 bytes exceed the limit of 8,388,608, though each fits alone.
    EXPECT_THROW(Process(Pack(519, std::string(4'500'000, 'b'), glm::mat4(2.f))), StateBuffer::LimitExceeded);
    EXPECT_EQ(Pack(world.m_buffer), before);
    EXPECT_EQ(world.m_buffer.GetRecordBytes(), before.size());

    const StateBuffer copy = world.m_buffer;
    // The limit goes along with a copy: the string alone is as long as the limit, and the header
    // comes on top.
    EXPECT_THROW(StateBuffer(copy).SetStringSlot(Sections::ShaderUniforms, std::string(k_limit, 'u')),
                 StateBuffer::LimitExceeded);
    // The identity matrix takes the first mesh out before the second comes in, so the same
    // addition now fits.
    Process(Pack(519, name, glm::mat4(1.f), 519, std::string(4'500'000, 'b'), glm::mat4(2.f)));
    const auto meshes = world.m_buffer.GetSlot(Sections::IndependentMeshTransforms);
    EXPECT_TRUE(meshes.size() == 1 && meshes.begin()->first.starts_with('b')) << "space that was freed is taken";
}
