/*
 * Records narrations in a running application, plays them back and compares the application with
 * the stored file. A test records through the fixture, where the player counts down, records frame
 * by frame and waits in the Recorded state until the take is saved; playback, pausing, trimming,
 * redubbing and restoring then work on the saved file. ReadRecords parses that file without the
 * player's reader, so an error shared by writing and reading would still show. Time advances by
 * Step, one frame each, so the results don't depend on the speed of the machine.
 */
#include "application/usergeometrysync.h"
#include "aws/s3handler.h"
#include "configsettings/configmanager.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/storage/libraryfiles.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "foundation/pointtracemanager/storage/onioncolors.h"
#include "foundation/pointtracemanager/storage/onionstorage.h"
#include "geometryrenderer/geometryrenderer.h"
#include "interactiveobject/objectscene.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/worldstatetrack.h"
#include "menustates/menumirror.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "qzapplication.h"
#include "room/roommanager.h"
#include "statesync/stateprocessorregister.h"
#include "statesync/worldstate.h"
#include "support/application/signedinuser.h"
#include "support/application/volumetest.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrbounds.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
using State = NarrationPlayer::State;

/// A record as the file holds it, read without the player's reader.
struct StoredRecord
{
    // Seconds from the start of the recording, as the tests compare it with the player's elapsed
    // time.
    double time;
    // One or more world state entries back to back, the first of which begins with its 32-bit
    // type.
    std::string entries;
};

/// The recording of a ".qzn" file, parsed by hand after docs/libraries.md.
std::vector<StoredRecord> ReadRecords(const std::string& file)
{
    ZR::ByteReader reader(file.data(), file.size());
    // The fixed fields before the lists aren't needed here.
    reader.Skip(2 + 4);
    // Either list is a 32-bit count followed by that many items, and each item is a 32-bit length
    // and its bytes. Both have to be walked, as nothing tells their total size.
    for (int list = 0; list < 2; ++list)
        for (int count = reader.Read<int32_t>(); count > 0; --count)
            reader.Skip(reader.Read<uint32_t>());
    reader.Skip(4);
    const uint64_t length = reader.Read<uint64_t>();
    // A reader over the recording alone, so the loop below ends at the recording's end and not at
    // the end of the file.
    ZR::ByteReader recording(reader.ReadBytes(length));
    std::vector<StoredRecord> records;
    while (recording.GetRemaining() > 0)
    {
        const double time = recording.Read<double>();
        // The inner Read takes the length first and ReadBytes then starts behind it. A record with
        // 20 bytes of entries thus takes 8 + 4 + 20 = 32 bytes.
        const auto bytes = recording.ReadBytes(recording.Read<uint32_t>());
        records.push_back({time, std::string(bytes.begin(), bytes.end())});
    }
    return records;
}

// Judges a record by its first entry alone. memcpy copes with unaligned bytes, and the min keeps
// it from reading past a record shorter than the type.
bool IsVoice(const StoredRecord& record)
{
    uint32_t type = 0;
    std::memcpy(&type, record.entries.data(), std::min(sizeof type, record.entries.size()));
    return type == IStateProcessor::UserAudioBuffer;
}

using TimedEntries = std::vector<std::pair<double, std::string>>;

/// The records that hold more than the voice; one with no entries is no update, and a redub leaves it out.
TimedEntries WithoutVoice(const std::vector<StoredRecord>& records)
{
    TimedEntries kept;
    for (const StoredRecord& record : records)
        if (!record.entries.empty() && !IsVoice(record))
            kept.emplace_back(record.time, record.entries);
    return kept;
}

size_t VoiceCount(const std::vector<StoredRecord>& records)
{
    return size_t(std::count_if(records.begin(), records.end(), IsVoice));
}

// Each frame has its own position, so a placement tells which frame it came from: frame 89 stands
// at x = 0.89.
glm::mat4 Placement(int frame) { return glm::translate(glm::mat4(1), glm::vec3(0.01f * float(frame), 0, 1.2f)); }

class Narrations : public VolumeTest
{
protected:
    NarrationPlayer& Player() { return *GetCore().GetNarrationPlayer(); }
    NarrationLibrary& Library() { return *GetCore().GetNarrationLibrary(); }

    /// Records for that many frames, calling `perFrame` before each, and stops.
    void Record(const std::string& name, int frames, const std::function<void(int)>& perFrame = {})
    {
        // Recording starts only once the countdown has run out, so the frames of `perFrame` are
        // counted from the Recording state.
        Player().RecordWithCountdown(name);
        ASSERT_TRUE(StepUntil([&] { return Player().GetState() == State::Recording; }));
        for (int frame = 0; frame < frames; ++frame)
        {
            // The change is made before the step, so that this frame's update can record it.
            if (perFrame)
                perFrame(frame);
            Step();
        }
        // The take is not stored yet: the caller has to call SaveRecording, or it stays in the
        // Recorded state.
        ASSERT_TRUE(Player().StopRecording());
        EXPECT_EQ(Player().GetState(), State::Recorded);
    }

    // Records one placement a frame and saves the take, which brings the player back to Idle and
    // ready to play.
    void RecordMovingProject(const std::string& name, int frames)
    {
        Record(name, frames,
               [&](int frame) { GetCore().GetMultiplayerClient()->UpdateProjectTransform(Placement(frame)); });
        Player().SaveRecording();
        EXPECT_EQ(Player().GetState(), State::Idle);
    }

    fs::path FileOf(const std::string& name)
    {
        return LibraryFiles::Locate(Library().GetPathFromFilename(name + ".qzn"));
    }

    // A file that can't be read gives an empty string, so comparing it with the expected bytes
    // fails the test instead of throwing.
    std::string Stored(const std::string& name) { return ZR::ReadWholeFile(FileOf(name)).value_or(""); }

    /// The project's placement after every record up to `time`, applied to a fresh world state.
    static glm::mat4 ExpectedPlacement(const std::vector<StoredRecord>& records, double time)
    {
        StateSync::WorldState world;
        world.Reset();
        for (const StoredRecord& record : records)
        {
            // Relies on the records being in order of time; a record stamped exactly `time` still
            // counts.
            if (record.time > time)
                break;
            // ProcessState moves the handle past the entry it applies, which is what brings this
            // loop to its end when a record holds several.
            for (const auto entries = ZR::FileHandle::ViewOf(record.entries); entries.GetRemaining() > 0;)
                StateProcessorRegister::ProcessState(&world, entries, false);
        }
        return world.Values().projectTransformation;
    }
};

TEST_F(Narrations, ARecordedTourReplaysTheProjectsPlacementAtItsTimesAfterARestart)
{
    Open();
    RecordMovingProject("tour", 90);
    ASSERT_THAT(Player().GetRecordingNames(), testing::Contains("tour"));
    const std::vector<StoredRecord> records = ReadRecords(Stored("tour"));
    ASSERT_GT(records.size(), 60u);
    // 90 frames at 60 a second are 1.5 s, and the duration is given in whole seconds, cut off
    // rather than rounded.
    EXPECT_EQ(Player().GetRecordingDurationSeconds("tour"), 1);

    // Starts the application again, so what is played can come only from the stored file.
    Reopen();
    ASSERT_TRUE(Player().Play("tour"));
    EXPECT_EQ(Player().GetState(), State::Playing);
    int sampled = 0;
    // The limit of 200 frames, more than twice the recording, ends the loop if playback never
    // does.
    for (int frame = 0; Player().GetState() == State::Playing && frame < 200; ++frame)
    {
        Step();
        // Samples frames 1, 5, 9 and so on, because ExpectedPlacement replays the records from the
        // start each time. The state is checked again since the step may have ended the playback.
        // 90 frames give some 22 samples, hence the 20 below.
        if (frame % 4 != 1 || Player().GetState() != State::Playing)
            continue;
        const double elapsed = Player().GetElapsedSeconds();
        EXPECT_EQ(GetCore().GetWorldState()->Values().projectTransformation, ExpectedPlacement(records, elapsed))
            << "at " << elapsed << " s";
        ++sampled;
    }
    EXPECT_GE(sampled, 20);
    EXPECT_EQ(Player().GetState(), State::Idle) << "it stops at the end";
    // The placement of the last recorded frame stays after the end.
    EXPECT_EQ(GetCore().GetWorldState()->Values().projectTransformation, Placement(89));
}

TEST_F(Narrations, TrimmingAtThePauseKeepsWhatWasPlayedAndItsDuration)
{
    Open();
    RecordMovingProject("long", 150);
    const size_t recordCount = ReadRecords(Stored("long")).size();

    ASSERT_TRUE(Player().Play("long"));
    // 80 of 150 frames are played, about 1.3 s of 2.5 s, so records remain on both sides of the
    // cut.
    Step(80);
    ASSERT_TRUE(Player().PausePlaying());
    const double elapsed = Player().GetElapsedSeconds();
    const float played = Player().GetPlaybackPercentage();
    EXPECT_GT(played, 0.0f);
    EXPECT_LT(played, 1.0f);
    ASSERT_TRUE(Player().TrimRemaining());
    EXPECT_EQ(Player().GetState(), State::Idle);

    const std::vector<StoredRecord> kept = ReadRecords(Stored("long"));
    EXPECT_LT(kept.size(), recordCount);
    // The cut is at the time of the pause: a record later than that must be gone.
    EXPECT_LE(kept.back().time, elapsed);
    EXPECT_EQ(Player().GetRecordingDurationSeconds("long"), int(elapsed));
    EXPECT_THAT(Player().GetRecordingNames(), testing::Contains("long"));
}

TEST_F(Narrations, ARefusedPlayLeavesThePausedNarrationAndTheUnsavedTakeAsTheyWere)
{
    Open();
    RecordMovingProject("long", 150);
    const size_t recordCount = ReadRecords(Stored("long")).size();

    ASSERT_TRUE(Player().Play("long"));
    Step(80);
    ASSERT_TRUE(Player().PausePlaying());
    const float played = Player().GetPlaybackPercentage();
    // The name must be looked up before the current narration is given up. Otherwise the paused
    // state would be lost and the trim below would have nothing to keep.
    EXPECT_FALSE(Player().Play("nowhere"));
    EXPECT_EQ(Player().GetState(), State::Paused);
    EXPECT_EQ(Player().GetPlaybackPercentage(), played);
    ASSERT_TRUE(Player().TrimRemaining());
    const size_t kept = ReadRecords(Stored("long")).size();
    EXPECT_GT(kept, 0u) << "the trim wrote an empty narration over the paused one";
    EXPECT_LT(kept, recordCount);

    // Record stops without saving, so this take exists in the player alone when the next Play is
    // refused.
    Record("take", 30);
    EXPECT_FALSE(Player().Play("nowhere"));
    EXPECT_EQ(Player().GetState(), State::Recorded);
    Player().SaveRecording();
    ASSERT_THAT(Player().GetRecordingNames(), testing::Contains("take")) << "the unsaved take was lost";
    EXPECT_FALSE(ReadRecords(Stored("take")).empty());
}

TEST_F(Narrations, ARedubKeepsEveryOtherRecordAndAStopHalfwayKeepsTheRestAsItWas)
{
    Open();
    RecordMovingProject("dub", 120);
    const std::vector<StoredRecord> original = ReadRecords(Stored("dub"));

    ASSERT_TRUE(Player().Play("dub"));
    // Set after Play, because starting a narration leaves redubbing off, as a later test checks.
    Player().SetIsRedubbingAudio(true);
    // 1354 samples of two bytes are the 2708 bytes handed over each frame.
    std::vector<int16_t> voice(1354, 1234);
    for (int frame = 0; frame < 60; ++frame)
    {
        Player().UpdateAudioBuffer(voice.data(), 2708, frame * 0.1);
        Step();
    }
    // Stops after 60 of 120 frames, so the file is put together from the redubbed first second and
    // the untouched second one.
    ASSERT_TRUE(Player().StopPlaying());

    const std::vector<StoredRecord> redubbed = ReadRecords(Stored("dub"));
    // Voice records are left out on both sides because the redub replaces them; the rest has to
    // match in number, time and bytes.
    const TimedEntries before = WithoutVoice(original), after = WithoutVoice(redubbed);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ(after[i].first, before[i].first) << "record " << i;
        EXPECT_EQ(after[i].second, before[i].second) << "record " << i << ", the unplayed half included";
    }
    EXPECT_GT(VoiceCount(redubbed), 10u) << "the new voice";
    // About 1 s was played, so a record later than 1.5 s can come only from the part that was
    // never reached.
    EXPECT_GT(redubbed.back().time, 1.5) << "the records not yet played are kept";
}

TEST_F(Narrations, PlayingFromAPausedRedubStoresItInItsOwnNarrationAndLeavesTheNextAlone)
{
    Open();
    RecordMovingProject("dub", 120);
    RecordMovingProject("other", 60);
    const TimedEntries dub = WithoutVoice(ReadRecords(Stored("dub")));
    const std::string other = Stored("other");
    std::vector<int16_t> voice(1354, 1234);
    // Leaves a redub unfinished in the paused state, 40 of 120 frames in. The player then has to
    // store it when Play is called next.
    const auto redubAndPause = [&] {
        ASSERT_TRUE(Player().Play("dub"));
        Player().SetIsRedubbingAudio(true);
        for (int frame = 0; frame < 40; ++frame)
        {
            Player().UpdateAudioBuffer(voice.data(), 2708, frame * 0.1);
            Step();
        }
        ASSERT_TRUE(Player().PausePlaying());
    };
    // Play must have finished the old redub and switched redubbing off by the time it returns;
    // otherwise the new playback would be recorded too.
    const auto playToTheEnd = [&](const std::string& name) {
        ASSERT_TRUE(Player().Play(name));
        EXPECT_FALSE(Player().GetIsRedubbingAudio());
        EXPECT_TRUE(StepUntil([&] { return Player().GetState() == State::Idle; }));
    };

    redubAndPause();
    playToTheEnd("other");
    // Compared inside EXPECT_TRUE, so a failure doesn't print two binary files.
    EXPECT_TRUE(Stored("other") == other) << "the paused redub was written over the next narration";
    std::vector<StoredRecord> redubbed = ReadRecords(Stored("dub"));
    EXPECT_TRUE(WithoutVoice(redubbed) == dub);
    EXPECT_GT(VoiceCount(redubbed), 10u) << "the paused redub was lost";

    // The harder case: the narration to play is the one being redubbed, so the redub has to be
    // stored before the file is read again.
    redubAndPause();
    playToTheEnd("dub");
    redubbed = ReadRecords(Stored("dub"));
    EXPECT_TRUE(WithoutVoice(redubbed) == dub) << "replaying the redubbed narration mixed into its redub";
    EXPECT_GT(VoiceCount(redubbed), 10u);
}

TEST_F(Narrations, RefusalsLogWhyAndChangeNothing)
{
    LogCapture log;
    EXPECT_FALSE(Player().Play("nowhere"));
    EXPECT_EQ(log.Count("Narration Library does not contain file 'nowhere.qzn'"), 1u);
    EXPECT_EQ(log.Count("Recording named 'nowhere' not found. Not playing."), 1u);
    EXPECT_EQ(Player().GetState(), State::Idle);

    EXPECT_FALSE(Player().RestoreState("nowhere"));
    EXPECT_FALSE(Player().GetIsRestoringState()) << "the frame loop would apply the state for ever";

    std::string empty = "empty";
    // The narration is in the library but its recording has no bytes, so the name is found and the
    // refusal comes from the content.
    Library().CreateNarrationFile(1, empty, ZR::FileHandle::CreateInMemory(), 0, {}, {},
                                  ZR::FileHandle::CreateInMemory());
    EXPECT_FALSE(Player().Play("empty")) << "an empty recording is as good as none";
    EXPECT_EQ(Player().GetPlaybackPercentage(), 0.0f);

    // With no take at hand, saving and discarding must do nothing; the list of names still holds
    // just "empty".
    Player().SaveRecording();
    Player().DiscardRecording();
    EXPECT_EQ(Player().GetRecordingNames(), std::vector<std::string>{"empty"});
    Player().RecordVideo();
    EXPECT_FALSE(Player().StopPlaying());
    EXPECT_FALSE(Player().PausePlaying());
    EXPECT_FALSE(Player().ResumePlaying());
    EXPECT_FALSE(Player().TrimRemaining());
    EXPECT_EQ(Player().GetState(), State::Idle);
    // RecordVideo was called while idle, so not even the folder for videos may appear.
    EXPECT_FALSE(fs::exists(ZR::FileSystem::GetLocationPath(ZR::Location::UserVideos)));

    // A buffer far larger than the 2708 bytes used above, handed over while nothing is being
    // recorded. The call just has to return.
    std::vector<uint8_t> tooMuch(10000, 7);
    Player().UpdateAudioBuffer(tooMuch.data(), tooMuch.size(), 1.0);
}

// The slash would make the name a path into a folder, so the player falls back to a name such as
// 2027-03-14_09-05-00.
TEST_F(Narrations, ANameThatIsNoPlainFileNameIsSavedUnderTheTime)
{
    Record("scripts/tour", 10);
    Player().SaveRecording();
    const std::vector<std::string> names = Player().GetRecordingNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_THAT(names[0], testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}"));
}

TEST_F(Narrations, ASavedNarrationGoesToTheSignedInUsersStorageWhenTheHeadsetBindsItself)
{
    SignedInUser user;
    user.SignIn(GetCore());
    // Saved before auto-binding is switched on, so it must stay local. The single upload target
    // expected at the end proves that it did.
    Record("unbound", 10);
    Player().SaveRecording();
    Step(5);

    GetCore().GetVRSelector()->SetAutoBindSteamVR(true);
    Record("tour", 10);
    Player().SaveRecording();
    ASSERT_TRUE(
        StepUntil([&] { return !GetCore().GetS3Handler()->GetIsInProgress() && !user.GetUploadedTargets().empty(); }));
    const std::string target = SignedInUser::k_storageFolder + std::string("tour.qzn");
    EXPECT_EQ(user.GetUploadedTargets(), std::vector<std::string>{target});
    EXPECT_EQ(user.GetUploadedBytes(target), Stored("tour"));
}

TEST_F(Narrations, DamagedNarrationsPlayUpToTheDamageAndLeaveTheLibraryAlone)
{
    Open();
    RecordMovingProject("good", 40);
    const std::string good = Stored("good");

    // The fixed seed repeats the same damage on each run, so a failing name such as "bad17" can be
    // looked into again.
    std::mt19937 random(7);
    std::vector<std::string> damaged = {
        good.substr(0, good.size() / 2),
    };
    // Replaces one byte in each copy, at any position, so headers, lengths, times and entries may
    // all be hit.
    for (int mutant = 0; mutant < 200; ++mutant)
    {
        std::string bytes = good;
        bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random)] = char(random());
        damaged.push_back(bytes);
    }
    // Damaged data may trip assertions, which would end the process before the player's own
    // handling is tested.
    const NoAssertions noAssertions;
    LogCapture log;
    // Imports all the files before any is played, so one damaged narration has the chance to
    // disturb the others in the library.
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const fs::path source = fs::absolute("bad" + std::to_string(i) + ".qzn");
        ASSERT_TRUE(ZR::ReplaceFile(source, damaged[i]));
        Library().ImportFile(source, "");
    }
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const std::string name = "bad" + std::to_string(i);
        Player().GetRecordingDurationSeconds(name);
        // The player alone is stepped, a minute at most.
        const bool isPlaying = Player().Play(name);
        for (int frame = 0; isPlaying && frame < 3600 && Player().GetState() != State::Idle; ++frame)
            Player().Update(k_frameSeconds);
        // Holds for a refused narration as well as for one that ended early or ran to its end; a
        // wildly wrong time in a record must not keep the player waiting.
        EXPECT_EQ(Player().GetState(), State::Idle) << name;
        // Neither the import nor the playback may repair or rewrite the file.
        EXPECT_EQ(Stored(name), damaged[i]) << name;
    }
    EXPECT_EQ(Stored("good"), good);
    EXPECT_GT(log.Count("E: Unknown state processor type"), 0u);
}
} // namespace

namespace
{
TEST_F(Narrations, TheKeyFrameEditingPreviewLeavesAReplayedNarrationAlone)
{
    Open();
    RecordMovingProject("tour", 60);
    const std::vector<StoredRecord> records = ReadRecords(Stored("tour"));
    KeyFrameManager& keyFrames = *GetCore().GetKeyFrameManager();
    constexpr int k_keyFrameSky = 7;
    // The key frame takes its values from the current world state, so the sky has to be set before
    // the key frame is added.
    GetCore().GetWorldState()->Values().skyboxID = k_keyFrameSky;
    keyFrames.GetWorldStateTrack().AddWorldStateKeyFrame(0, 0, true);
    keyFrames.SetAreKeyFramesActive(true);

    ASSERT_TRUE(Player().Play("tour"));
    for (int frame = 0; frame < 30; ++frame)
    {
        // Switches between times 0 and 1, so that the key frames see a new time each frame and
        // have cause to apply themselves.
        keyFrames.SetTime(frame % 2, false);
        Step();
    }
    ASSERT_EQ(Player().GetState(), State::Playing);
    EXPECT_NE(int32_t{GetCore().GetWorldState()->Values().skyboxID}, k_keyFrameSky)
        << "the key frame's sky was applied";
    // The sky alone would not show that the narration still runs, so the project's placement is
    // compared with the records as well.
    EXPECT_EQ(GetCore().GetWorldState()->Values().projectTransformation,
              ExpectedPlacement(records, Player().GetElapsedSeconds()));
}
} // namespace

namespace
{
TEST_F(Narrations, AReplayShowsTheRecordedRoomAndTheNarratorUntilItStops)
{
    Open();
    RoomManager& room = *GetCore().GetRoom();
    const int ownSky = room.GetSkyboxID();
    // Any sky but the user's own will do: 2 if that is 1, and 1 otherwise. With equal skies the
    // checks below would prove nothing.
    const int recordedSky = ownSky == 1 ? 2 : 1;
    Record("sky", 30, [&](int frame) {
        GetCore().GetMultiplayerClient()->UpdateSkyboxID(recordedSky);
        // The recording's preview is taken as a frame is drawn.
        if (frame == 0)
            RunFrames(3);
    });
    Player().SaveRecording();
    Step();
    ASSERT_EQ(room.GetSkyboxID(), ownSky) << "alone, the room is the user's own";

    ASSERT_TRUE(Player().Play("sky"));
    Step(5);
    ASSERT_TRUE(Player().PausePlaying());
    Step();
    EXPECT_EQ(room.GetSkyboxID(), recordedSky) << "paused, the room is still the narration's";

    // The narrator stands before the camera, beside the volume.
    const ZR::Camera& camera = *GetCore().GetCamera();
    // The cross product of the viewing direction and the up vector points to the camera's right.
    const glm::vec3 right = glm::normalize(glm::cross(camera.GetDirection(), camera.GetUp()));
    glm::mat4 narrator(1);
    narrator[3] = glm::vec4(camera.GetPosition() + 0.8f * camera.GetDirection() + 0.3f * right, 1);
    glm::mat4 away = narrator;
    // Three units behind the camera, where the avatar is out of view. The two pictures then differ
    // by the avatar alone.
    away[3] = glm::vec4(camera.GetPosition() - 3.0f * camera.GetDirection(), 1);
    // Places the head in slot 0 of the world state directly and renders without a step, so the
    // playback can't move it back in between.
    const auto renderWith = [&](const glm::mat4& head) {
        GetCore().GetWorldState()->Values().headTransforms[0] = head;
        return Render();
    };
    const Picture replayed = renderWith(narrator);
    replayed.Save("narration_narrator");
    EXPECT_GT(replayed.CountDifferent(renderWith(away), 30), 200) << "the narrator's avatar";

    ASSERT_TRUE(Player().StopPlaying());
    Step();
    EXPECT_EQ(room.GetSkyboxID(), ownSky);
    // The same two placements as before, but no avatar is drawn now; a few differing pixels are
    // allowed for.
    EXPECT_LT(renderWith(narrator).CountDifferent(renderWith(away), 30), 20) << "no narrator once stopped";
}
} // namespace

namespace
{
TEST_F(Narrations, AReplayShowsTheNarratorsToolGeometryAndKeepsItsColours)
{
    Open();
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    Record("pointer", 30, [&](int) {
        // The point has to be added before RecordPoints copies the geometry, and CommitPoints
        // closes the frame's points afterwards.
        renderer.AddVertex({0, 0, 1}, 0.01f, glm::ivec4(255, 0, 0, 255));
        GetCore().GetUserGeometrySync()->RecordPoints();
        renderer.CommitPoints();
    });
    Player().SaveRecording();
    // Clears the lists before the step, so the count holds what that one frame added and no
    // leftovers.
    const auto pointsAfterAFrame = [&] {
        renderer.Reset(false);
        Step();
        return renderer.GetLists().points.size();
    };
    EXPECT_EQ(pointsAfterAFrame(), 0u) << "alone, nobody's geometry is replayed";

    VoxelProject& volume = Volume();
    const VoxelProject::Colors recorded = volume.GetColorIdForChannel(0);
    // Has to differ from the recorded colour, or a change that went through could not be told from
    // one that was refused.
    const VoxelProject::Colors other = recorded == VoxelProject::Red ? VoxelProject::Blue : VoxelProject::Red;
    ASSERT_TRUE(Player().Play("pointer"));
    Step(3);
    EXPECT_GT(pointsAfterAFrame(), 0u) << "the narrator's pointer";
    // The call is ignored during playback; the same call is accepted after the stop below.
    volume.SetColorIdForChannel(0, other);
    EXPECT_EQ(volume.GetColorIdForChannel(0), recorded) << "the narration owns the colours";

    ASSERT_TRUE(Player().StopPlaying());
    EXPECT_EQ(pointsAfterAFrame(), 0u);
    volume.SetColorIdForChannel(0, other);
    EXPECT_EQ(volume.GetColorIdForChannel(0), other);
}
} // namespace

namespace
{
TEST_F(Narrations, APlayedNarrationDrawsTheNarratorsStrokesAgainAndRepeatsNoHeldNode)
{
    Open();
    using Records::NodeCommand;
    const auto node = [](float x, uint16_t stroke, NodeCommand command = NodeCommand::AddPoint) {
        return Records::DrawingNode{.position = {x, 0, 0}, .size = 1, .strokeId = stroke, .command = command};
    };
    // Two strokes, each node held for two frames, then an eraser over the first.
    const std::vector<Records::DrawingNode> drawn = {node(0, 1),  node(1, 1),  node(2, 1),
                                                     node(10, 2), node(11, 2), node(0.5f, 65535, NodeCommand::Erase)};
    // Six nodes of two frames each and five more frames make 17. A node is set on even frames and
    // merely held on odd ones, so the recording meets each of them twice.
    Record("drawing", int(drawn.size()) * 2 + 5, [&](int frame) {
        if (size_t(frame / 2) < drawn.size() && frame % 2 == 0)
            GetCore().GetMultiplayerClient()->UpdateDrawingPoints(drawn[frame / 2]);
    });
    Player().SaveRecording();
    DrawingManager& drawing = *Volume().GetDrawingManager();
    ASSERT_TRUE(drawing.GetUserStrokes()->empty()) << "the strokes drawn while recording are not kept";

    ASSERT_TRUE(Player().Play("drawing"));
    std::vector<size_t> strokeCounts;
    while (Player().GetState() == State::Playing && strokeCounts.size() < 100)
    {
        Step();
        // Notes the number of strokes only when it changes, so the list shows the stages of the
        // drawing and not its frames.
        if (strokeCounts.empty() || drawing.GetUserStrokes()->size() != strokeCounts.back())
            strokeCounts.push_back(drawing.GetUserStrokes()->size());
    }
    EXPECT_THAT(strokeCounts, testing::IsSupersetOf({1u, 2u})) << "both strokes were drawn";
    const std::vector<DrawingManager::Stroke>& strokes = *drawing.GetUserStrokes();
    ASSERT_EQ(strokes.size(), 1u) << "the eraser took the first stroke";
    // The eraser at x = 0.5 lies between the points 0 and 1 of the first stroke and removes all of
    // it. The second stroke keeps 10 and 11; a repeated held node would make it longer.
    ASSERT_EQ(strokes[0].size(), 2u) << "each held node once";
    EXPECT_EQ(strokes[0][1].position, glm::vec3(11, 0, 0));
}
} // namespace

namespace
{
TEST_F(Narrations, RestoringTheStartOpensItsProjectAndThenLetsTheWorldStateRest)
{
    Open();
    RecordMovingProject("tour", 30);
    // With no project open, the restore must first open the one named in the narration and wait
    // for it.
    GetCore().CloseProjects();
    Step();
    ASSERT_FALSE(GetCore().GetProject());

    ASSERT_TRUE(Player().RestoreState("tour"));
    EXPECT_TRUE(StepUntil([&] { return GetCore().GetProject() && !Player().GetIsRestoringState(); }));
    Step(2);
    // A restore that never finished would apply the state each frame and mark the world state
    // dirty again.
    EXPECT_FALSE(GetCore().GetWorldState()->m_isDirty) << "applied once the project is open, then left alone";
}

TEST_F(Narrations, RestoringWhileANarrationPlaysOnlyRestoresTheStart)
{
    Open();
    RecordMovingProject("tour", 60);
    ASSERT_TRUE(Player().Play("tour"));
    Step(5);
    ASSERT_EQ(Player().GetState(), State::Playing);

    ASSERT_TRUE(Player().RestoreState("tour"));
    // RestoreState has to stop the running playback first, and that stop must not clear the
    // restore which has just been asked for.
    EXPECT_TRUE(Player().GetIsRestoringState()) << "the stop of the playback before it ended the restore";
    int frames = 0;
    for (; Player().GetState() != State::Idle && frames < 60; ++frames)
        Step();
    // Some 55 of the 60 frames were still to be played, so an end within five can't come from
    // playing on.
    EXPECT_LT(frames, 5) << "the restore played the narration through";
    EXPECT_FALSE(Player().GetIsRestoringState());
}
} // namespace

namespace
{
TEST_F(Narrations, AMenuOpenedWhileRecordingOpensInThePlaybackWithinAFrameOfItsTime)
{
    Open();
    MenuStateMachine& menus = *GetCore().GetMenuStateMachine();
    const MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    std::optional<double> openedAt;
    // The change is recorded at the client's next update, and stamped with its time.
    Record("menu", 90, [&](int frame) {
        if (frame == 40)
            menus.OpenMenu(MenuId::Config);
        // Read before the step of frame 41, this is still the time at which the step of frame 40
        // recorded the menu.
        if (frame == 41)
            openedAt = client.GetTime();
    });
    Player().SaveRecording();
    // Closes the user's own menus, so that the one seen later comes from the playback.
    menus.PopOpenMenus();
    Step();
    ASSERT_TRUE(openedAt);

    ASSERT_TRUE(Player().Play("menu"));
    std::optional<double> shownAt;
    while (Player().GetState() == State::Playing && !shownAt)
    {
        Step();
        const MenuState* mirrored = menus.GetMirror().GetState();
        // The first frame that mirrors the menu counts; the loop ends there, and later frames
        // can't overwrite the time.
        if (mirrored && mirrored->GetMenuId() == MenuId::Config)
            shownAt = Player().GetElapsedSeconds();
    }
    ASSERT_TRUE(shownAt) << "the settings were mirrored";
    // Playback shows a change at the first frame at or after its time, so it may lag by one frame;
    // the millisecond covers rounding.
    EXPECT_NEAR(*shownAt, *openedAt, k_frameSeconds + 1e-3);
}

TEST_F(Narrations, APlayedNarrationMovesTheOnionSeriesWhenTheyWereMoved)
{
    const glm::vec3 made(-8, 0, 0), moved(8, 0, 0);
    // All voxels are transparent, so nothing hides the series when its pixels are read below.
    Open(TestVolume{.voxels = [](glm::ivec3, int) { return glm::vec4(0); }});
    HideSurroundings();
    ConfigManager::SetFloatVariable("radiusMultiplier", 4);
    OnionTrackingManager& onions = *Volume().GetOnionTrackingManager();
    // Gives null if no handle lies within 0.01 of the position, which makes it a test for whether
    // a series stands there.
    const auto handleAt = [&](glm::vec3 position) {
        return onions.GetObjectScene()->GetClosestObject(position, 0.01f);
    };
    constexpr int k_green = 3;
    InteractiveObjectPtr handle;
    std::optional<double> movedAt;
    // Made, then dragged for a frame and let go, as the onion tool does.
    Record("onions", 60, [&](int frame) {
        // The recording's preview is taken as a frame is drawn.
        if (frame == 0)
            RunFrames(3);
        if (frame == 5)
            onions.CreatePointSeries(0, made, GetOnionColorValue(k_green));
        if (frame == 20)
        {
            handle = handleAt(made);
            ASSERT_TRUE(handle);
            // Grabbed for one whole step, then let go and written to the world state by
            // UpdateWorldState; the step of frame 21 records the move.
            handle->m_isGrabbed = true;
            handle->SetPosition(moved);
        }
        if (frame == 21)
        {
            handle->m_isGrabbed = false;
            onions.UpdateWorldState();
        }
        // Frame 22 begins with the time of the step that recorded the move.
        if (frame == 22)
            movedAt = GetCore().GetMultiplayerClient()->GetTime();
    });
    Player().SaveRecording();
    // Removed from the user's own project, so a series found during playback must have been made
    // by the narration.
    onions.DeleteSeries(handleAt(moved));
    Step();
    ASSERT_FALSE(handleAt(moved));
    ASSERT_TRUE(movedAt);

    ASSERT_TRUE(Player().Play("onions"));
    std::optional<double> madeShownAt, movedShownAt;
    while (Player().GetState() == State::Playing && !movedShownAt)
    {
        Step();
        if (!madeShownAt && handleAt(made))
            madeShownAt = Player().GetElapsedSeconds();
        if (handleAt(moved))
        {
            movedShownAt = Player().GetElapsedSeconds();
            // The moved series must leave its old place in the same frame, or it would stand in
            // both.
            EXPECT_FALSE(handleAt(made)) << "moved, not copied";
        }
    }
    ASSERT_TRUE(madeShownAt) << "the series first stood where it was made";
    ASSERT_TRUE(movedShownAt) << "and then where it was dragged";
    EXPECT_NEAR(*movedShownAt, *movedAt, k_frameSeconds + 1e-3);

    ASSERT_TRUE(Player().PausePlaying());
    const Picture picture = RenderComplete({800, 600});
    picture.Save("narration_onions");
    const glm::ivec2 shown = PixelOf(moved, picture), left = PixelOf(made, picture);
    // The series is green: a high value where it was dragged to, and nearly none of it where it
    // was made.
    EXPECT_GT(picture.At(shown.x, shown.y).g, 150) << "drawn where the playback has it";
    EXPECT_LT(picture.At(left.x, left.y).g, 40) << "and no longer where it was made";
}

TEST_F(Narrations, AfterAPlaybackTheStoredSeriesMeasurementsAndCountsAreShownAndEditedAgain)
{
    const glm::vec3 kept(-8, 0, 0), placed(8, 0, 0), counted(0, 8, 0);
    Open(TestVolume{});
    OnionTrackingManager& onions = *Volume().GetOnionTrackingManager();
    MeasuringToolManager& measures = *Volume().GetMeasuringToolManager();
    CountingPointManager& counts = *Volume().GetCountingPointManager();
    const auto countedAt = [&] {
        std::vector<glm::vec3> positions;
        for (const CountingPointManager::ColorPoint& point : counts.GetCountPointList())
            positions.push_back(point.position);
        return positions;
    };
    const auto handleAt = [&](glm::vec3 position) {
        return onions.GetObjectScene()->GetClosestObject(position, 0.01f);
    };
    const auto measure = [&](glm::vec3 from) {
        measures.AddLengthMeasurement({from, from + glm::vec3(0, 5, 0)}, {0, 5});
    };
    const glm::ivec3 green = GetOnionColorValue(3);
    onions.CreatePointSeries(0, kept, green);
    // Stored before the recording begins, so the narration starts with both the series and the
    // measurement and can delete them.
    measure(kept);
    // A narration that ends with both deleted, and a point counted that is not stored.
    int narratedId = -1;
    Record("deleted", 30, [&](int frame) {
        if (frame == 5)
        {
            onions.DeleteSeries(handleAt(kept));
            measures.RemoveLastLengthMeasurement();
            counts.InsertPoint(counted, 0);
            narratedId = counts.GetCountPointList().back().uniqueID;
        }
    });
    Player().SaveRecording();
    counts.InsertPoint(kept, 0);
    // The narrated point was dropped after the recording and its id is free again. The stored
    // point gets the same id but another position, so a mix-up of the two would show.
    ASSERT_EQ(counts.GetCountPointList().back().uniqueID, narratedId) << "stored under the id of the narration's point";

    // Playback may end by itself or by StopPlaying, and the stored items must return either way.
    // The second pass also shows that the first left nothing behind.
    for (const bool stopped : {false, true})
    {
        SCOPED_TRACE(stopped ? "stopped by the user" : "played to its end");
        ASSERT_TRUE(Player().Play("deleted"));
        // Waits for one frame in which all the changes hold: series and measurement gone, and the
        // one point at the narrated position.
        ASSERT_TRUE(StepUntil([&] {
            return !handleAt(kept) && measures.GetLengthMeasurements().empty() && countedAt().size() == 1 &&
                   countedAt().front() == counted;
        })) << "the playback shows its own";
        if (stopped)
        {
            ASSERT_TRUE(Player().StopPlaying());
        }
        ASSERT_TRUE(StepUntil([&] { return Player().GetState() == State::Idle; }));
        Step();
        EXPECT_TRUE(handleAt(kept)) << "the stored series is back";
        EXPECT_EQ(measures.GetLengthMeasurements().size(), 1u) << "and so is the stored measurement";
        EXPECT_THAT(countedAt(), testing::ElementsAre(kept)) << "and the stored point, not the narration's of its id";
    }

    // New ones are stored beside the stored ones, not over them.
    onions.CreatePointSeries(0, placed, green);
    measure(placed);
    ProjectIO::DBAccessor db = Volume().GetProjectFile().GetDBAccessor();
    std::vector<glm::vec3> series;
    for (const auto& [id, one] : OnionStorage::Load(db))
        series.push_back(one.m_framePositions.begin()->second);
    // Read from the project's database and not from the manager. If the new series had reused the
    // stored one's id, only one would be left.
    EXPECT_THAT(series, testing::ElementsAre(kept, placed));
    // A second manager that knows nothing but the database shows what was really stored.
    MeasuringToolManager stored;
    stored.InjectDB(db);
    std::vector<glm::vec3> starts;
    for (const std::vector<MeasuringToolManager::Anchor>& length : stored.GetLengthMeasurements())
        starts.push_back(length.front().position);
    EXPECT_THAT(starts, testing::ElementsAre(kept, placed));
}

TEST_F(Narrations, SwitchingProjectsDuringAPlaybackLeavesTheViewerWhereTheNarrationPlacedThem)
{
    // Where a viewer enters the room.
    const glm::vec3 entrance(0, -1.5f, 1.5f);
    const fs::path first = TestVolume{.name = "first"}.Write(), second = TestVolume{.name = "second"}.Write();
    Open(first);
    ZR::VRWorldTransform& room = *GetCore().GetVRWorldTransform();
    ASSERT_LT(glm::distance(room.GetTranslation(), entrance), 1e-4f);
    // Moves the viewer by the square root of 2, about 1.41, so a distance above 1 from the
    // entrance later tells that the narration has placed them.
    room.SetTranslation(entrance + glm::vec3(1, -1, 0));
    Record("switch", 60, [&](int frame) {
        if (frame == 20)
        {
            ASSERT_TRUE(App().OpenProjectByPath(second.string()));
        }
    });
    Player().SaveRecording();
    ASSERT_EQ(GetCore().GetProject()->GetProjectName(), "second") << "opened while recording";

    Open(first);
    // Back to the entrance, so the offset seen during playback can't be left over from the
    // recording.
    room.SetTranslation(entrance);
    const auto isOpen = [&](const std::string& name) {
        return GetCore().GetProject() && GetCore().GetProject()->GetProjectName() == name;
    };
    ASSERT_TRUE(Player().Play("switch"));
    ASSERT_TRUE(StepUntil([&] { return glm::distance(room.GetTranslation(), entrance) > 1; }))
        << "the narration places the viewer where it was recorded";
    const glm::vec3 placed = room.GetTranslation();
    const glm::vec3 looking = GetCore().GetCamera()->GetDirection();
    ASSERT_TRUE(isOpen("first"));
    // Opening a project normally puts the viewer at the entrance. Here the position and the
    // viewing direction noted just before must survive the switch.
    ASSERT_TRUE(StepUntil([&] { return isOpen("second"); }));
    ASSERT_EQ(Player().GetState(), State::Playing);
    EXPECT_LT(glm::distance(room.GetTranslation(), placed), 1e-4f);
    EXPECT_LT(glm::distance(GetCore().GetCamera()->GetDirection(), looking), 1e-4f);

    ASSERT_TRUE(Player().StopPlaying());
    App().CloseOpenedProject();
    // The counterpart: once the playback is stopped, closing a project moves the viewer again.
    EXPECT_LT(glm::distance(room.GetTranslation(), entrance), 1e-4f) << "alone, closing goes back to the entrance";
}

TEST_F(Narrations, ClosingTheProjectsWhileAPresentationRunsLeavesTheViewerInPlace)
{
    Open();
    RecordMovingProject("tour", 120);
    ASSERT_TRUE(CreateNarratedPresentation(GetCore(), "Lecture", "tour"));
    PresentationManager& presentations = *GetCore().GetPresentationManager();
    ASSERT_TRUE(presentations.PlayPresentation("Lecture"));
    // Waits until the project is open and the narration is well under way, so the pause doesn't
    // fall into the loading.
    ASSERT_TRUE(StepUntil([&] { return GetCore().GetProject() && Player().GetElapsedSeconds() > 0.2; }));
    // Paused, the narration no longer places the viewer; the presentation that it belongs to still does.
    ASSERT_TRUE(Player().PausePlaying());
    ASSERT_EQ(presentations.GetState(), PresentationManager::Playing);

    ZR::VRWorldTransform& room = *GetCore().GetVRWorldTransform();
    // A place away from the entrance and from where the narration put the viewer, so staying there
    // can't be a coincidence.
    const glm::vec3 placed = room.GetTranslation() + glm::vec3(1, -1, 0);
    room.SetTranslation(placed);
    App().CloseOpenedProject();
    EXPECT_FALSE(GetCore().GetProject());
    // The player's state alone is not enough to decide this: it is paused, and the running
    // presentation is what keeps the viewer in place.
    EXPECT_LT(glm::distance(room.GetTranslation(), placed), 1e-4f);
}
} // namespace
