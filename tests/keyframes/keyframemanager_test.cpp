/*
 * Drives the key frame manager and its movie track through a running application, and checks the
 * timeline, the stored record, playback and the films taken from it. Tests set up the live world
 * state, record it as key frames, move the time or step the application, then read back the live
 * state, the track, the project's database or a video file. External programs act as independent
 * witnesses: a reference command inspects the project folder, while ffmpeg and ffprobe inspect the
 * films. Recording takes a snapshot of the live state, so the live values have to be set before
 * each key frame is added. Stepping matters just as much, since a new time reaches the live state
 * in a step.
 */
#include "capture/capturemanager.h"
#include "capture/keyframecapturereceiver.h"
#include "configsettings/configmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/worldstatetrack.h"
#include "projectfileio/project.h"
#include "room/roommanager.h"
#include "statesync/worldstate.h"
#include "support/application/headsettest.h"
#include "vrselector/screensaver.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrscene/zrscenenode.h"

#include <gmock/gmock.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtx/component_wise.hpp>

#include <cstdarg>
#include <cstdio>

namespace
{
// Runs the reference command through the shell and takes exit status 0 as agreement. The argument
// is put in single quotes so that a list such as "[(0, 0), (2500, 500)]" arrives as one word; it
// must not contain a single quote itself. The folder is passed unquoted, so its path needs to be
// free of blanks.
bool Reference(const std::string& command, const fs::path& folder, const std::string& argument = "")
{
    return std::system((REFERENCE_COMMAND " " + command + " " + folder.string() + " '" + argument + "'").c_str()) == 0;
}

// Reads and writes under this key go straight to the database, past the track, so it has to be the
// key the track itself uses.
constexpr const char* k_movieKey = "default::worldStateTrack";

/// The stored movie of a closed project; empty when there is none.
std::string StoredMovie(const fs::path& file)
{
    ProjectIO::Project project = ProjectIO::OpenProject(file);
    std::string bytes;
    project.GetDBAccessor().GetRaw(k_movieKey, bytes);
    project.Close();
    return bytes;
}

// Replaces the record without involving the key frame manager, which lets a test plant bytes the
// track would not write. Callers close the project in the application first and open it again
// afterwards.
void StoreMovie(const fs::path& file, const std::string& bytes)
{
    ProjectIO::Project project = ProjectIO::OpenProject(file);
    project.GetDBAccessor().PutRaw(k_movieKey, bytes);
    project.Close();
}

// Returns what the command writes to standard output. The exit status is dropped by the pipe's
// deleter, so a failed command shows up only as empty or short output, which callers have to check
// for.
std::string Execute(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    // The length is passed to append because raw pixels contain zero bytes, which would end a C
    // string early. A read of 0 bytes ends the loop.
    for (char buffer[4096]; size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get());)
        output.append(buffer, read);
    return output;
}

/// A film's frame size, and the field of view it is taken with.
constexpr glm::ivec2 k_filmSize{426, 240};
constexpr float k_filmFieldOfView = 75;

/// The film's frame at that time, as ffmpeg decodes it.
Picture FilmFrameAt(const std::string& film, const std::string& seconds)
{
    const std::string rgb =
        Execute("ffmpeg -v error -ss " + seconds + " -i " + film + " -frames 1 -f rawvideo -pix_fmt rgb24 -");
    Picture picture{k_filmSize};
    for (size_t at = 0; at + 3 <= rgb.size(); at += 3)
        picture.pixels.emplace_back(uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2]), 255);
    // A whole frame has 426 * 240 = 102240 pixels. With any other count, for instance none after a
    // failed decode, the size becomes zero, so a comparison with k_filmSize fails.
    if (picture.pixels.size() != size_t(k_filmSize.x) * k_filmSize.y)
        picture.size = glm::ivec2(0);
    return picture;
}

/// The mean column of the lit pixels; -1 without any.
float LitColumn(const Picture& picture)
{
    constexpr int k_lit = 100;
    double sum = 0;
    int count = 0;
    // The conversion to ivec3 drops alpha, which is 255 in decoded frames and would make every
    // pixel count as lit. The index modulo the width gives the column: at a width of 426, pixel
    // 430 lies in column 4.
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        if (glm::compMax(glm::ivec3(picture.pixels[i])) > k_lit)
            sum += double(i % size_t(picture.size.x)), ++count;
    return count ? float(sum / count) : -1.f;
}

/// The mean absolute difference of the colour channels, in levels.
double MeanDifference(const Picture& a, const Picture& b)
{
    double sum = 0;
    // Going through ivec3 keeps the subtraction signed, as 10 - 12 in bytes would wrap to 254, and
    // leaves alpha out. A smaller second picture makes at() throw; an empty first one yields 0 /
    // 0, which is not a number and fails an upper bound check.
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += glm::compAdd(glm::abs(glm::ivec3(a.pixels[i]) - glm::ivec3(b.pixels.at(i))));
    return sum / (3.0 * double(a.pixels.size()));
}

/// The lines logged while it lives.
class LogLines
{
public:
    // Takes the place of the global logging function until destruction, so the previous one
    // receives nothing meanwhile. Collect has no object to write to, hence the text is static and
    // shared: a second instance alive at the same time would clear the first one's lines.
    LogLines() : m_previous(std::exchange(LoggingFunc, &Collect)) { s_text.clear(); }
    ~LogLines() { LoggingFunc = m_previous; }

    int Count(const std::string& part) const
    {
        int count = 0;
        // Searching on from at + 1 also counts overlapping matches: "aa" occurs twice in "aaa".
        for (size_t at = s_text.find(part); at != std::string::npos; at = s_text.find(part, at + 1))
            ++count;
        return count;
    }

private:
    static void Collect(const char* format, va_list arguments)
    {
        // Messages longer than 4095 characters are cut here, so a search for text beyond that
        // point finds nothing.
        char line[4096];
        std::vsnprintf(line, sizeof line, format, arguments);
        s_text += line;
    }

    static inline std::string s_text;
    decltype(LoggingFunc) m_previous;
};

// The helpers ask the core anew on each call instead of keeping pointers, so they can be used
// across closing and reopening a project. Those that go through Volume() need an open project.
class KeyFrames : public VolumeTest
{
protected:
    KeyFrameManager& Manager() { return *GetCore().GetKeyFrameManager(); }
    WorldStateTrack& Movie() { return Manager().GetWorldStateTrack(); }
    StateSync::WorldValues& Live() { return GetCore().GetWorldState()->Values(); }
    fs::path Folder() { return Volume().GetPathToProjectFile().parent_path(); }

    /// Key frames at 0, 2000 (hold 500) and 4000, each with its own sky box.
    void RecordThree()
    {
        for (const auto& [start, hold] : {std::pair{0, 0}, {2000, 500}, {4000, 0}})
        {
            // The sky boxes are 0, 2 and 4, so the value in a state tells which key frame it came
            // from, even after that key frame has moved. It has to be set before the snapshot in
            // the next line.
            Live().skyboxID = start / 1000;
            Movie().AddWorldStateKeyFrame(start, hold, true);
        }
    }
};

TEST_F(KeyFrames, TimelineKeepsWholeMillisecondsAndItsLength)
{
    KeyFrameManager& manager = Manager();
    manager.SetAreKeyFramesActive(true);
    manager.SetPlayKeyFrameSequence(true);
    // Puts the movie's end at a minute, far beyond the times used here, so playback does not reach
    // it and start again.
    Movie().AddWorldStateKeyFrame(60000, 0, true);

    // 1.5 ms shows as 1, and the remaining half is carried over: 1.5 + 1.5 = 3, where dropping it
    // each time would give 2.
    manager.Update(0.0015f);
    EXPECT_EQ(manager.GetTime(), 1);
    manager.Update(0.0015f);
    EXPECT_EQ(manager.GetTime(), 3);

    manager.SetTime(12345, false);
    // A negative time is ignored entirely: the time stays 12345, and the last time stays 3, the
    // one before the previous change.
    manager.SetTime(-5, true);
    EXPECT_EQ(std::pair(manager.GetTime(), manager.GetLastTime()), std::pair(12345, 3));
    // Stopping playback brings the time to a whole tenth of a second, here from 12345 to 12300.
    manager.SetPlayKeyFrameSequence(false);
    EXPECT_EQ(manager.GetTime(), 12300);

    manager.DeleteAllKeyFrames();
    manager.ResetUserKeyFrames();
    // Without key frames the timeline's length follows the time and ends 500 ms after it: 20000 +
    // 500 = 20500.
    manager.SetTime(20000, false);
    EXPECT_EQ(manager.GetTotalTime(), 20500);
}

TEST_F(KeyFrames, EmptyMovieStaysAtItsStart)
{
    Open();
    Manager().SetAreKeyFramesActive(true);
    Manager().SetPlayKeyFrameSequence(true);
    Step(5);
    EXPECT_EQ(Manager().GetTime(), 0);
    EXPECT_EQ(Manager().GetEndTime(), 0);
}

TEST_F(KeyFrames, MoveCarriesTheLaterKeyFramesAlongAndWritesOnce)
{
    Open();
    RecordThree();
    // 2200 lies within the second key frame, which lasts from 2000 to 2500. Moving the cursor to
    // 2700 is a shift of 500, so that key frame starts at 2500, the later one goes from 4000 to
    // 4500, and the cursor keeps its distance of 200 from the start.
    Manager().SetTime(2200, false);
    Manager().SetTimeAndMoveKeyFrame(KeyFrameManager::MovieTrack, 2700);
    EXPECT_EQ(Movie().GetKeyFrameTimes(), (std::map<int, int>{{0, 0}, {2500, 500}, {4500, 0}}));
    EXPECT_EQ(Manager().GetTime(), 2700);
    EXPECT_EQ(int32_t{Movie().GetStateAt(4500).Values().skyboxID}, 4);

    // A move into the first key frame's place is refused, and nothing follows it.
    Manager().SetTime(2500, false);
    Manager().SetTimeAndMoveKeyFrame(KeyFrameManager::MovieTrack, 0);
    EXPECT_EQ(Movie().GetKeyFrameTimes(), (std::map<int, int>{{0, 0}, {2500, 500}, {4500, 0}}));
    EXPECT_TRUE(Reference("movie", Folder(), "[(0, 0), (2500, 500), (4500, 0)]"));
}

TEST_F(KeyFrames, AMoveStoresTheMovieOnceAndAnUnchangedPreviewAppliesNothing)
{
    Open();
    RecordThree();
    // The database appends each write to its log.
    const fs::path database = Folder() / (Folder().filename().string() + "_meta");
    // Sums the sizes of the log files, so the difference between two calls is the number of bytes
    // written in between.
    const auto logged = [&] {
        uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(database))
            if (entry.path().extension() == ".log")
                bytes += fs::file_size(entry.path());
        return bytes;
    };
    Manager().SetTime(2200, false);
    uintmax_t before = logged();
    Manager().SetTimeAndMoveKeyFrame(KeyFrameManager::MovieTrack, 2700);
    const uintmax_t rippled = logged() - before;
    before = logged();
    // The cursor is already at 2700, so the shift is zero.
    Manager().SetTimeAndMoveKeyFrame(KeyFrameManager::MovieTrack, 2700);
    EXPECT_EQ(logged(), before) << "a move that changes nothing stores nothing";

    // One store of the three key frames, for a measure.
    Live().skyboxID = 7;
    before = logged();
    // A key frame exists at 4500 already and is replaced, so there are still three and the record
    // is comparable in size to the one the move wrote.
    Movie().AddWorldStateKeyFrame(4500, 0, true);
    const uintmax_t once = logged() - before;
    ASSERT_EQ(Movie().GetKeyFrameTimes().size(), 3u);
    // Two stores would come to about twice the measure. If one store takes 30000 bytes, the move
    // has to write between 15000 and 45000, and a second store would bring it to 60000.
    EXPECT_GT(rippled, once / 2);
    EXPECT_LT(rippled, once * 3 / 2) << "a move that carries two key frames along stores the movie once";

    Manager().SetAreKeyFramesActive(true);
    Manager().SetTime(0, false);
    const glm::mat4 moved = glm::translate(glm::mat4(1), {5, 0, 0});
    // The transformation serves as a marker: it is gone if a step applies the movie and remains if
    // it does not. It is set again below because the first step overwrites it. That first check is
    // an assertion since the second would prove nothing if the movie held the same matrix.
    Live().projectTransformation = moved;
    Step();
    ASSERT_NE(glm::mat4(Live().projectTransformation), moved) << "a new time shows the movie";
    Live().projectTransformation = moved;
    Step(2);
    EXPECT_EQ(glm::mat4(Live().projectTransformation), moved) << "the same time leaves the live state as it is";
}

TEST_F(KeyFrames, MovieSurvivesClosingAndOnlyDeletingAllRemovesIt)
{
    Open();
    RecordThree();
    EXPECT_TRUE(Reference("movie", Folder(), "[(0, 0), (2000, 500), (4000, 0)]"));
    std::string stored;
    Volume().GetProjectFile().GetDBAccessor().GetRaw(k_movieKey, stored);
    const fs::path file = Volume().GetPathToProjectFile();

    // Closing empties the track in memory, and that must not reach the database as a deletion. The
    // record is therefore compared byte for byte with the one read while the project was open.
    GetCore().CloseProjects();
    EXPECT_TRUE(Movie().GetKeyFrameTimes().empty());
    EXPECT_EQ(StoredMovie(file), stored);

    Open(file);
    EXPECT_EQ(Movie().GetKeyFrameTimes(), (std::map<int, int>{{0, 0}, {2000, 500}, {4000, 0}}));
    // 2100 falls into the hold of the key frame at 2000, so its sky box, 2, is expected unblended.
    EXPECT_EQ(int32_t{Movie().GetStateAt(2100).Values().skyboxID}, 2);

    Manager().DeleteAllKeyFrames();
    EXPECT_TRUE(Reference("absent", Folder()));
    GetCore().CloseProjects();
    EXPECT_EQ(StoredMovie(file), "");
}

TEST_F(KeyFrames, HostCanStoreTheIntroTrack)
{
    Open();
    ITrack& intro = *Manager().GetKeyFrameTrack(KeyFrameManager::IntroTrack);
    // The track needs its database before the key frame is added, as adding is what writes the
    // record checked below.
    intro.InjectDB(Volume().GetProjectFile().GetDBAccessor());
    intro.AddCameraKeyFrame(250, 40, glm::translate(glm::mat4(1), {1, 2, 3}));
    EXPECT_TRUE(Reference("camera", Folder(), "[(250, (1.0, 2.0, 3.0), 40)]"));
}

TEST_F(KeyFrames, StoredKeyFramesDoNotFollowTheLiveState)
{
    Open();
    Live().skyboxID = 3;
    GetCore().GetWorldState()->m_buffer.SetStringSlot(StateSync::Sections::ShaderUniforms, "{\"a\": \"1\"}");
    Movie().AddWorldStateKeyFrame(0, 0, true);
    Live().skyboxID = 5;
    GetCore().GetWorldState()->m_buffer.SetStringSlot(StateSync::Sections::ShaderUniforms, "{}");
    EXPECT_EQ(int32_t{Movie().GetStateAt(0).Values().skyboxID}, 3);

    // The address is compared, not the content: applying a key frame has to copy into the existing
    // state, so that references such as the one from Live() remain valid.
    const StateSync::WorldValues* live = &Live();
    Movie().Apply(0);
    EXPECT_EQ(&Live(), live) << "the live state keeps its memory";
    EXPECT_EQ(int32_t{Live().skyboxID}, 3);
    // Changing the live state after Apply shows that the key frame and the live state share no
    // memory in this direction either.
    Live().skyboxID = 6;
    EXPECT_EQ(int32_t{Movie().GetStateAt(0).Values().skyboxID}, 3);
    EXPECT_EQ(Movie().GetStateAt(0).m_buffer.GetSlot(StateSync::Sections::ShaderUniforms), "{\"a\": \"1\"}");
}

// Returns the record spoilt in the named way; a name other than "truncated" and "newer" gives
// noise that has nothing to do with the record.
std::string Damaged(std::string record, const std::string& damage)
{
    // The state buffer's section count follows the start and the values record of version 28.
    constexpr size_t k_firstSectionCount = 8 + 7980;
    if (damage == "truncated")
        return record.substr(0, record.size() - 9);
    if (damage == "newer")
    {
        const uint64_t sections = 31;
        // Overwrites the eight bytes at offset 8 + 7980 = 7988 with a section count of 31 and
        // leaves the length as it was. The record has to be at least 7996 bytes long.
        std::memcpy(record.data() + k_firstSectionCount, &sections, sizeof sections);
        return record;
    }
    std::string noise(4096, '\0');
    // The bytes come from a formula instead of a random generator, so every run tests the same
    // noise: it begins with 13, then 7932 % 251 = 151.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    return noise;
}

TEST_F(KeyFrames, UnreadableMovieIsKeptAsStoredAndTheProjectOpens)
{
    // One project serves all three rounds. Each round ends by deleting the movie and closing, so
    // the next one records into a project without a stored movie.
    const fs::path file = TestVolume().Write();
    for (const char* damage : {"truncated", "newer", "random"})
    {
        Open(file);
        RecordThree();
        GetCore().CloseProjects();
        const std::string record = Damaged(StoredMovie(file), damage);
        StoreMovie(file, record);
        // Leaves a copy of the planted bytes in the folder that the "unchanged" check is given.
        // The temporary stream is closed at the end of the statement, so the copy is complete
        // before the project opens.
        std::ofstream(file.parent_path() / "stored.bin", std::ios::binary) << record;

        // Has to exist before the project opens, because the message is logged while it loads.
        LogLines log;
        Open(file);
        EXPECT_EQ(log.Count("E: Could not read the key frames of the project volume"), 1) << damage;
        EXPECT_TRUE(Movie().GetKeyFrameTimes().empty()) << damage;

        Movie().AddWorldStateKeyFrame(700, 0, true);
        Manager().SetTime(700, false);
        Manager().SetTimeAndMoveKeyFrame(KeyFrameManager::MovieTrack, 900);
        EXPECT_EQ(Movie().GetKeyFrameTimes(), (std::map<int, int>{{900, 0}})) << "edits stay in memory";
        EXPECT_TRUE(Reference("unchanged", Folder())) << damage;

        // Deleting all key frames is an explicit request and removes even a record that could not
        // be read, unlike the edits above.
        Manager().DeleteAllKeyFrames();
        EXPECT_TRUE(Reference("absent", Folder())) << damage;
        GetCore().CloseProjects();
    }
}

TEST_F(KeyFrames, IntroToursTheRoomsCameras)
{
    Open();
    const auto cameraAt = [&](const char* name) {
        return glm::vec3(GetCore().GetRoom()->GetNode()->FindNode(name)->GetWorldMatrix()[3]);
    };
    const auto viewer = [&] { return GetCore().GetVRWorldTransform()->GetTranslation(); };
    KeyFrameManager& manager = Manager();

    App().OnShow();
    ASSERT_TRUE(manager.GetPlayIntroSequence());
    EXPECT_EQ(manager.GetEndTime(), 19000);
    // The tour cuts between 6000 and 6001: one stretch ends at Camera_002 and the next begins at
    // Camera_003 a millisecond later.
    for (const auto& [time, camera] : {std::pair{0, "Camera_000"}, {6000, "Camera_002"}, {6001, "Camera_003"}})
    {
        manager.SetTime(time, true);
        const glm::vec3 expected = cameraAt(camera);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(viewer()[i], expected[i], 1e-4) << camera;
    }

    // It plays by itself, with the key frames switched off.
    manager.SetTime(5990, false);
    Step(1, 0.02f);
    EXPECT_EQ(manager.GetTime(), 6010);
    // A step of zero length leaves the time at 6010, so the viewer can be compared with the
    // position for exactly that time.
    Step(1, 0.f);
    // 6010 is 9 ms into the stretch that starts at 6001 and lasts 2999 ms, so the viewer is about
    // 0.3 percent of the way to Camera_004.
    const glm::vec3 moving = glm::mix(cameraAt("Camera_003"), cameraAt("Camera_004"), 9.f / 2999.f);
    EXPECT_NEAR(glm::distance(viewer(), moving), 0, 1e-4);

    manager.ResetCameraTransformation();
    EXPECT_FALSE(manager.GetPlayIntroSequence());
    EXPECT_EQ(manager.GetEndTime(), 0);
}

TEST_F(KeyFrames, PlaybackEasesBetweenKeyFramesAndRepeats)
{
    Open();
    Step(2);
    Live().projectTransformation = glm::mat4(1);
    Movie().AddWorldStateKeyFrame(0, 0, true);
    Live().projectTransformation = glm::translate(glm::mat4(1), {1, 0, 0});
    Movie().AddWorldStateKeyFrame(1000, 0, true);

    Manager().SetPlayKeyFrameSequence(true);
    Manager().SetAreKeyFramesActive(true);
    Manager().SetTime(500, false);
    Step(1, 0.f);
    // Halfway in time, a symmetric easing curve has covered half the distance, as a straight line
    // would, so 0.5 does not depend on the curve's shape.
    EXPECT_NEAR(glm::mat4(Live().projectTransformation)[3].x, 0.5f, 1e-5);
    // 500 + 600 = 1100 is past the end at 1000. The time returns to 0 and does not carry over the
    // surplus of 100.
    Step(1, 0.6f);
    EXPECT_EQ(Manager().GetTime(), 0) << "past the end it starts again";
}
TEST_F(KeyFrames, CaptureFilmsTheMovieAtTheVideosPace)
{
    ConfigManager::SetIntVariable("captureFrameRate", 30);
    Open();
    // LitColumn takes every bright pixel for the volume, so nothing else may be lit.
    HideSurroundings();
    Step(2);
    // As the key frame tool records them, the key frames hold how the volume is shown.
    Volume().ShareProjectSettings();
    // The volume passes before the viewer, who looks along +y, from their left to their right and back to the middle.
    const glm::mat4 placed = Live().projectTransformation;
    const glm::vec3 eye(0, -1.5f, 1.5f);
    // A camera looks along -z; a quarter turn about x points it along +y and makes +z its up
    // direction.
    const glm::mat4 viewer =
        glm::translate(glm::mat4(1), eye) * glm::rotate(glm::mat4(1), glm::half_pi<float>(), {1, 0, 0});
    // The shift is multiplied from the left, so it runs along the world's x axis whatever rotation
    // and scale the placement has.
    const auto placedAt = [&](float x) { return glm::translate(glm::mat4(1), {x, 0, 0}) * placed; };
    for (const auto& [start, hold, x] : {std::tuple{0, 0, -0.3f}, {2000, 500, 0.3f}, {4000, 0, 0.f}})
    {
        Live().projectTransformation = placedAt(x);
        Live().headTransforms[0] = viewer;
        Movie().AddWorldStateKeyFrame(start, hold, true);
    }

    CaptureManager& capture = *GetCore().GetCaptureManager();
    auto receiver =
        std::make_shared<KeyframeCaptureReceiver>("film/movie", k_filmSize, Manager().GetEndTime(), &GetCore());
    capture.SetReciever(receiver);
    // This only requests the capture; stepping the application starts it. The end shows in the
    // capture manager letting go of its receiver, after which the test gives up its own share too.
    Manager().SetShouldStartCapture(true);
    ASSERT_TRUE(RunUntil([&] { return Manager().GetIsCapturing(); }));
    ASSERT_TRUE(RunUntil([&] { return !capture.GetCaptureReceiver(); }));
    receiver.reset();

    EXPECT_EQ(Manager().GetTime(), 0);
    EXPECT_EQ(Manager().GetAreMenusDirty(), std::pair(true, true));
    EXPECT_FALSE(Manager().GetIsCapturing());

    EXPECT_EQ(Execute("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height,r_frame_rate "
                      "-of csv=p=0 film/movie.mp4"),
              "h264,426,240,30/1\n");
    const float duration =
        std::stof(Execute("ffprobe -v error -show_entries format=duration -of csv=p=0 film/movie.mp4"));
    // Its last frame shows the movie's end itself; the container rounds to milliseconds.
    EXPECT_NEAR(duration, 4 + 1.0 / 30, 0.002);
    const Picture first = FilmFrameAt("film/movie.mp4", "0"), middle = FilmFrameAt("film/movie.mp4", "1.25"),
                  last = FilmFrameAt("film/movie.mp4", "4");
    ASSERT_EQ(first.size, k_filmSize);
    EXPECT_GT(first.CountDifferent(middle), 0);
    EXPECT_GT(middle.CountDifferent(last), 0);
    first.Save("keyframe-film-start");
    last.Save("keyframe-film-end");

    // The first and the last frame are what the viewer sees there and then, and show the volume where the movie
    // has placed it.
    const float focalLength = float(k_filmSize.y) / 2 / std::tan(glm::radians(k_filmFieldOfView / 2));
    for (const auto& [film, time, x] : {std::tuple{&first, 0, -0.3f}, {&last, 4000, 0.f}})
    {
        // The flag is on as it was during filming, so the view is rendered under the same
        // conditions. The step then applies the movie at the new time; without it the picture
        // would show the earlier state.
        Manager().SetIsCapturing(true);
        Manager().SetTime(time, true);
        Step();
        const Picture seen = ToPicture(App().OffScreenRender(k_filmSize, false, k_filmFieldOfView));
        Manager().SetIsCapturing(false);
        seen.Save(time == 0 ? "keyframe-view-start" : "keyframe-view-end");
        // The film has been through lossy compression, so a mean of up to 3 of 255 levels is
        // allowed.
        EXPECT_LT(MeanDifference(*film, seen), 3.0) << "at " << time;
        // The volume's centre is 1.5 before the viewer.
        EXPECT_NEAR(LitColumn(*film), float(k_filmSize.x) / 2 + focalLength * x / 1.5f, 5) << "at " << time;
    }
}
TEST_F(KeyFrames, EditsRerecordTheKeyFrameUnderTheCursorKeepingItsViewpoint)
{
    Open();
    Live().headTransforms[0] = glm::translate(glm::mat4(1), {0, -2, 1});
    Movie().AddWorldStateKeyFrame(1000, 500, true);
    Live().headTransforms[0] = glm::translate(glm::mat4(1), {5, 5, 5});
    Live().skyboxID = 4;
    // 1200 is within the hold of the key frame at 1000, so that is the one to be recorded again,
    // with its start and hold unchanged.
    Manager().SetTime(1200, false);

    Volume().GetROIManager()->UpdateKeyFrame();
    EXPECT_EQ(int32_t{Movie().GetStateAt(1000).Values().skyboxID}, -1) << "only while key frames are on";

    Manager().SetAreKeyFramesActive(true);
    Volume().GetROIManager()->UpdateKeyFrame();
    const StateSync::WorldState stored = Movie().GetStateAt(1000);
    EXPECT_EQ(int32_t{stored.Values().skyboxID}, 4);
    // The edit takes the sky box from the live state but keeps the recorded head position, not the
    // live one at (5, 5, 5).
    EXPECT_EQ(glm::vec3(glm::mat4(stored.Values().headTransforms[0])[3]), glm::vec3(0, -2, 1));
    EXPECT_EQ(Movie().GetKeyFrameTimes(), (std::map<int, int>{{1000, 500}}));
}

TEST_F(KeyFrames, StepsThroughATimeSeriesMoveTheTimeline)
{
    TestVolume series;
    series.frameCount = 3;
    VoxelProject& volume = Open(series);
    volume.LoadNextFrame();
    EXPECT_EQ(volume.GetCurrentFrameId(), 1);
    // Frame n belongs to n * 1000 / rate milliseconds, rounded up so that the time does not fall
    // short of the frame's start: at a rate of 30.0, frame 1 gives 34, not 33.
    EXPECT_EQ(Manager().GetTime(), int(std::ceil(1000 / volume.GetFrameHzValue())));
    EXPECT_EQ(Manager().GetAreMenusDirty(), std::pair(true, true));

    // While the movie plays the timeline leads, and the frames follow it.
    Manager().SetPlayKeyFrameSequence(true);
    volume.LoadNextFrame();
    EXPECT_EQ(volume.GetCurrentFrameId(), 2);
    EXPECT_EQ(Manager().GetTime(), int(std::ceil(1000 / volume.GetFrameHzValue())));
    Manager().SetPlayKeyFrameSequence(false);

    // Looping, the series carries the timeline on past its last frame while the movie lasts longer.
    Movie().AddWorldStateKeyFrame(0, 0, true);
    Movie().AddWorldStateKeyFrame(10000, 0, true);
    volume.LoadNextFrame();
    EXPECT_EQ(volume.GetCurrentFrameId(), 0);
    // Back at frame 0, the series is at its fourth step, number 3 counted from 0. The step made
    // during playback did not move the timeline, yet it is included here, so the time follows from
    // the frame and not from adding one frame to the old time.
    EXPECT_EQ(Manager().GetTime(), int(std::ceil(3000 / volume.GetFrameHzValue())));
    volume.LoadNextFrame();
    EXPECT_EQ(volume.GetCurrentFrameId(), 1);
    EXPECT_EQ(Manager().GetTime(), int(std::ceil(4000 / volume.GetFrameHzValue())));

    // Past the movie's end it starts again from the first frame.
    Manager().DeleteAllKeyFrames();
    // A single key frame at 0 makes the movie end at 0, so the series cannot carry the timeline on
    // and the count starts afresh: frame 1 gives 1000 / rate, not 4000 / rate.
    Movie().AddWorldStateKeyFrame(0, 0, true);
    volume.LoadFrame(2);
    volume.LoadNextFrame();
    EXPECT_EQ(volume.GetCurrentFrameId(), 0);
    volume.LoadNextFrame();
    EXPECT_EQ(volume.GetCurrentFrameId(), 1);
    EXPECT_EQ(Manager().GetTime(), int(std::ceil(1000 / volume.GetFrameHzValue())));
}
TEST_F(KeyFrames, StereoCaptureFilmsAnOverUnderPanorama)
{
    ConfigManager::SetIntVariable("captureFrameRate", 10);
    ConfigManager::SetStringVariable("videoCaptureMode", "Stereo for Phone");
    Open();
    Step(2);
    for (const int start : {0, 1000})
    {
        // Both key frames hold the same viewpoint, so the halves of a frame cannot differ because
        // of a moving camera.
        Live().headTransforms[0] = glm::translate(glm::mat4(1), {0, -1.5f, 1.5f});
        Movie().AddWorldStateKeyFrame(start, 0, true);
    }

    CaptureManager& capture = *GetCore().GetCaptureManager();
    capture.SetReciever(std::make_shared<KeyframeCaptureReceiver>("film/panorama", glm::ivec2(256, 256),
                                                                  Manager().GetEndTime(), &GetCore()));
    Manager().SetShouldStartCapture(true);
    ASSERT_TRUE(RunUntil([&] { return !capture.GetCaptureReceiver(); }));
    capture.SetReciever(nullptr);

    EXPECT_EQ(Execute("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "
                      "film/panorama.mp4"),
              "256,256\n");
    const std::string frame = Execute("ffmpeg -v error -i film/panorama.mp4 -frames 1 -f rawvideo -pix_fmt gray -");
    ASSERT_EQ(frame.size(), 256u * 256);
    // Gray output has one byte per pixel with the top row first, so the first 32768 of 65536 bytes
    // are the upper picture.
    const std::string top = frame.substr(0, frame.size() / 2), bottom = frame.substr(frame.size() / 2);
    EXPECT_NE(top, bottom) << "the eyes are apart";
    // Two black or nearly empty halves could still differ, so over a tenth of each has to be
    // brighter than 20. The cast is needed where char is signed, as bright pixels would otherwise
    // be negative.
    for (const std::string& half : {top, bottom})
        EXPECT_GT(std::ranges::count_if(half, [](char c) { return uint8_t(c) > 20; }), int(half.size() / 10))
            << "each half is a picture of the room";
}

class KeyFramesInHeadset : public HeadsetTest
{
};

TEST_F(KeyFramesInHeadset, AStereoFilmIsTakenAsScriptedWhateverTheHeadsetDoes)
{
    ConfigManager::SetIntVariable("captureFrameRate", 10);
    ConfigManager::SetStringVariable("videoCaptureMode", "Stereo for Phone");
    Open();
    EnterVR();
    KeyFrameManager& manager = *GetCore().GetKeyFrameManager();
    for (const int start : {0, 1000})
        manager.GetWorldStateTrack().AddWorldStateKeyFrame(start, 0, true);

    CaptureManager& capture = *GetCore().GetCaptureManager();
    capture.SetReciever(std::make_shared<KeyframeCaptureReceiver>("film/headset", glm::ivec2(256, 256),
                                                                  manager.GetEndTime(), &GetCore()));
    manager.SetShouldStartCapture(true);
    ASSERT_TRUE(RunUntil([&] { return manager.GetIsCapturing(); }));
    // Taken once filming has begun; as long as it lasts the count must stand still, which shows
    // that the headset is not asked for its pose.
    const int updates = m_headset.updates;
    int filmed = 0;
    ASSERT_TRUE(RunUntil([&] {
        // Checked before the count is compared, because the headset may be updated again as soon
        // as the film is finished.
        if (!manager.GetIsCapturing())
            return true;
        EXPECT_EQ(m_headset.updates, updates) << "frame " << filmed;
        ++filmed;
        return false;
    }));
    // One second at 10 frames a second. The lower bound also makes sure that the comparison above
    // really ran and the wait did not end at once.
    EXPECT_GE(filmed, 10);
    capture.SetReciever(nullptr);
    Step();
    EXPECT_GT(m_headset.updates, updates) << "the headset is followed again after the film";
}
} // namespace
