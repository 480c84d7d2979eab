/*
 * Tests the byte records in which camera and world-state tracks are kept, and their way into and
 * out of a project database. A record is an int32 count followed by the key frames, each beginning
 * with its start time. Encoding and decoding are checked first, on records put together by hand
 * where needed; storing and loading then build on them, and the last test checks that copied
 * states are independent.
 */
#include "keyframes/timeline/trackrecords.h"
#include "statesync/sectiontypes.h"

#include <gmock/gmock.h>

using namespace StateSync;

namespace
{
// Appends the value's bytes as they lie in memory, so T has to be a plain type such as int32_t or
// float.
template <class T>
void Put(std::string& bytes, T value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST(TrackRecords, CameraRecordTakesSeventyTwoBytesAKeyFrameAndKeepsTheFirstOfTwins)
{
    KeyPose pose;
    pose.position = {1, 2, 3};
    pose.rotation = glm::quat(0.5f, 0.5f, -0.5f, 0.5f);
    const std::string bytes = EncodeCameraTrack({{0, {pose, 250}}, {3000, {KeyPose{}, 0}}});
    ASSERT_EQ(bytes.size(), 4u + 2 * 72);

    // The floats begin at byte 8, after the count and the first start time; 4 + 16 * 4 + 4 gives
    // the 72 bytes of a key frame. The quaternion is built with w first but stored as x, y, z, w.
    float floats[16];
    std::memcpy(floats, bytes.data() + 8, sizeof floats);
    EXPECT_THAT(floats, testing::ElementsAre(1, 2, 3, 0.5f, -0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 0, 0, 0, 1, 1));

    std::string twins;
    Put(twins, int32_t(2));
    for (const float x : {5.f, 6.f})
    {
        Put(twins, int32_t(100));
        for (int i = 0; i < 16; ++i)
            Put(twins, i == 0 ? x : 0.f);
        Put(twins, int32_t(7));
    }
    const CameraFrames frames = DecodeCameraTrack(twins);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.at(100).first.position.x, 5);
    EXPECT_ANY_THROW(DecodeCameraTrack(std::string_view(bytes).substr(0, bytes.size() - 1)));
}

TEST(TrackRecords, WorldStateRecordRoundTripsAndKeepsTheLastOfTwins)
{
    WorldState first, second;
    first.Reset();
    second.Reset();
    first.Values().skyboxID = 1;
    second.Values().skyboxID = 2;
    second.m_buffer.SetStringSlot(Sections::ShaderUniforms, "{}");

    const std::string one = EncodeWorldStateTrack({{40, {first, 5}}});
    const std::string other = EncodeWorldStateTrack({{40, {second, 6}}});
    std::string twins;
    Put(twins, int32_t(2));
    // Both records lose their own 4-byte count, so that the two key frames at 40 follow the single
    // count of 2.
    twins += one.substr(4) + other.substr(4);

    const WorldStateFrames frames = DecodeWorldStateTrack(twins);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(int32_t{frames.at(40).first.Values().skyboxID}, 2);
    EXPECT_EQ(frames.at(40).first.m_buffer.GetSlot(Sections::ShaderUniforms), "{}");
    EXPECT_EQ(frames.at(40).second, 6);
    EXPECT_EQ(EncodeWorldStateTrack(frames), other);
}

TEST(TrackRecords, AMovieIsStoredOnlyWhenItsRecordWouldChange)
{
    ProjectIO::DBAccessor db = ProjectIO::DBAccessor::CreateInMemory();
    constexpr const char* key = "default::worldStateTrack";
    EXPECT_TRUE(LoadWorldStateTrack(db, key).empty());

    WorldState state;
    state.Reset();
    state.m_buffer.SetStringSlot(Sections::ShaderUniforms, "{}");
    WorldStateFrames frames{{0, {state, 250}}, {1000, {CopyWorldState(state), 0}}};
    std::optional<std::string> stored;
    EXPECT_TRUE(StoreWorldStateTrack(db, key, frames, stored));
    EXPECT_FALSE(StoreWorldStateTrack(db, key, frames, stored));
    // Without the remembered record, the call has to compare with the database, and it fills
    // stored again from there.
    stored.reset();
    EXPECT_FALSE(StoreWorldStateTrack(db, key, frames, stored)) << "an unknown record is looked up";
    ASSERT_TRUE(stored);

    frames.at(1000).second = 100;
    EXPECT_TRUE(StoreWorldStateTrack(db, key, frames, stored));
    std::string bytes;
    db.GetRaw(key, bytes);
    EXPECT_EQ(bytes, EncodeWorldStateTrack(frames));
    EXPECT_EQ(stored, bytes);

    const WorldStateFrames loaded = LoadWorldStateTrack(db, key);
    EXPECT_EQ(EncodeWorldStateTrack(loaded), bytes);
    EXPECT_EQ(loaded.at(1000).first.m_buffer.GetSlot(Sections::ShaderUniforms), "{}");

    db.PutRaw(key, bytes.substr(0, bytes.size() - 1));
    EXPECT_ANY_THROW(LoadWorldStateTrack(db, key));
    // Forgetting the record forces a look at the database, whose last byte was cut off above; that
    // must count as different and be overwritten.
    stored.reset();
    EXPECT_TRUE(StoreWorldStateTrack(db, key, frames, stored)) << "a damaged record is not the movie";

    ProjectIO::DBAccessor gone;
    // The hold has to change first: with an unchanged record the call would return false before
    // trying to write. Clearing stored after the failure keeps a later call from skipping the
    // movie as already written.
    frames.at(0).second = 1;
    EXPECT_FALSE(StoreWorldStateTrack(gone, key, frames, stored));
    EXPECT_FALSE(stored) << "what could not be written is not taken as stored";
}

TEST(TrackRecords, CopiesAndAssignmentsShareNoMemory)
{
    WorldState live;
    live.Reset();
    // Remembered to show that assignment fills the existing values in place, so pointers to them
    // stay valid.
    const WorldValues* values = &live.Values();

    WorldState stored = CopyWorldState(live);
    live.Values().skyboxID = 9;
    live.m_buffer.SetStringSlot(Sections::OpenedProject, "brain");
    EXPECT_EQ(int32_t{stored.Values().skyboxID}, -1);
    EXPECT_EQ(stored.m_buffer.GetSlot(Sections::OpenedProject), "");

    AssignWorldState(live, stored);
    EXPECT_EQ(&live.Values(), values) << "the live state keeps its memory";
    EXPECT_EQ(int32_t{live.Values().skyboxID}, -1);
    live.Values().skyboxID = 3;
    EXPECT_EQ(int32_t{stored.Values().skyboxID}, -1);
}
} // namespace
