/*
 * Runs the whole application on a simulated sound system: a 330 Hz voice goes in through the
 * microphone, and what would be heard is read back from a sound file. Narrations are recorded and
 * saved, then played with the narrator's head placed by the test, and scripts measure loudness and
 * pitch of the result. Other tests cover voice memos, user gains, a change of the output device
 * and films made from a narration. The sound moves on with the frames, not with the clock, so
 * lengths are reckoned in frames.
 */
#include "application/narratorview.h"
#include "audio/audiodeviceselector.h"
#include "audio/audiorecorder.h"
#include "audio/scene/audioscene.h"
#include "audio/soundsystem.h"
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "narration/narrationplayer.h"
#include "statesync/worldstate.h"
#include "support/application/apptest.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <fstream>

namespace
{
// The text has to be taken from the result, as the next call overwrites the file.
std::string Execute(const std::string& command)
{
    EXPECT_EQ(std::system((command + " > output.txt").c_str()), 0) << command;
    return ZR::ReadWholeFile(fs::absolute("output.txt")).value_or("");
}

/// The microphone plays a 330 Hz voice, and what is heard goes to "output.wav"; set up before the application starts.
struct Microphone
{
    // 60 s are 720,000 samples, or about 531 buffers of 1,354, one of which is read per frame.
    SoundSystem sound{SoundSystem::Sine(330, 60)};
};

// The order of the bases matters: Microphone is constructed first and destroyed last, so its
// environment is in place for the application's whole life.
class AudioScenes : public Microphone, public AppTest
{
protected:
    AudioScene& Scene() { return *GetCore().GetAudioScene(); }
    NarrationPlayer& Player() { return *GetCore().GetNarrationPlayer(); }

    /// Records the microphone for that many frames and saves it.
    void RecordVoice(const std::string& name, int frames)
    {
        Player().RecordWithCountdown(name);
        // Recording starts only after the countdown, so the frames are counted from here. A failed
        // assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(StepUntil([&] { return Player().GetState() == NarrationPlayer::Recording; }));
        Step(frames);
        ASSERT_TRUE(Player().StopRecording());
        Player().SaveRecording();
    }

    /// Plays it with the narrator's voice placed `offset` from the listener along the camera's right.
    void PlayWithVoiceAt(const std::string& name, float offset)
    {
        ASSERT_TRUE(Player().Play(name));
        // The head is written anew before each step, so that it keeps its offset even if the
        // listener moves.
        while (Player().GetState() == NarrationPlayer::Playing)
        {
            const ZR::Camera& camera = *GetCore().GetCamera();
            // Looking along -z with y up, this gives +x.
            const glm::vec3 right = glm::normalize(glm::cross(camera.GetDirection(), camera.GetUp()));
            glm::mat4 head(1);
            head[3] = glm::vec4(GetCore().GetVRWorldTransform()->GetHeadPosition() + offset * right, 1);
            GetCore().GetWorldState()->Values().headTransforms[0] = head;
            Step();
        }
    }

    /// Left and right loudness in decibels, and the pitch, of the output so far.
    std::string Analyse(double fromSeconds)
    {
        // The application is still running when the file is read, so the script ignores the data
        // size in the header, skips the 8 bytes of tag and size, and drops an incomplete pair of
        // floats at the end. Silent samples are left out so that pauses do not lower the levels,
        // and 1e-20 avoids the logarithm of zero. Padding to 1,048,576 samples puts the bins about
        // 0.04 Hz apart.
        std::ofstream("analyse.py") << R"(
import sys, numpy as np
raw = open('output.wav', 'rb').read()
data = raw.find(b'data') + 8
samples = np.frombuffer(raw[data:data + (len(raw) - data) // 8 * 8], dtype='<f4').reshape(-1, 2)
samples = samples[int(float(sys.argv[1]) * 44100):]
loud = samples[np.abs(samples).max(axis=1) > 1e-4]
level = lambda channel: 10 * np.log10(np.mean(loud[:, channel] ** 2) + 1e-20)
# A short sound spreads into bins some hertz wide; padded, its spectrum peaks at its pitch however long it is.
padded = max(len(loud), 1 << 20)
spectrum = np.abs(np.fft.rfft(loud[:, 0] + loud[:, 1], padded))
peak = np.fft.rfftfreq(padded, 1 / 44100)[np.argmax(spectrum)]
print(round(level(0), 1), round(level(1), 1), round(peak))
)";
        return Execute("/usr/bin/python3 analyse.py " + std::to_string(fromSeconds));
    }
};

std::vector<double> Numbers(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<double> numbers;
    // Stops at the first word that is no number. A script that printed nothing yields an empty
    // vector, which the tests catch by asserting three numbers.
    for (double number; stream >> number;)
        numbers.push_back(number);
    return numbers;
}

TEST_F(AudioScenes, ANarratorsVoiceIsHeardFromWhereTheyAre)
{
    ConfigManager::SetPersistent(false);
    ASSERT_NE(Scene().GetDeviceSelector()->GetCurrentInputDevice(), nullptr);
    RecordVoice("voice", 120);
    // By the measure of Voice::Loudness such a sine comes to about 8,000 x 2 / pi = 5,093, so the
    // limit leaves ample room.
    EXPECT_GT(Scene().GetCaptureAmplitude(), 3000) << "a 330 Hz sine of amplitude 8,000";

    ConfigManager::SetBoolVariable("useSpatialAudio", true);
    PlayWithVoiceAt("voice", 1.0f);
    const std::vector<double> spatial = Numbers(Analyse(0));
    ASSERT_EQ(spatial.size(), 3u);
    // 6 dB mean about twice the amplitude in the right ear.
    EXPECT_GE(spatial[1] - spatial[0], 6) << "louder on the right";
    EXPECT_NEAR(spatial[2], 330, 3);
}

TEST_F(AudioScenes, WithoutSpatialAudioBothEarsHearTheSame)
{
    ConfigManager::SetPersistent(false);
    RecordVoice("voice", 120);
    ConfigManager::SetBoolVariable("useSpatialAudio", false);
    PlayWithVoiceAt("voice", 1.0f);
    const std::vector<double> flat = Numbers(Analyse(0));
    ASSERT_EQ(flat.size(), 3u);
    // The voice stands as far to the right as in the spatial test, yet the levels may differ by
    // half a decibel at most.
    EXPECT_NEAR(flat[1], flat[0], 0.5);
    EXPECT_NEAR(flat[2], 330, 3);
}

TEST_F(AudioScenes, AVoiceMemoRecordsEachCapturedBuffer)
{
    AudioRecorder& recorder = *GetCore().GetAudioRecorder();
    recorder.StartRecording();
    Step(30);
    recorder.StopRecording();
    const std::string duration =
        Execute("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + recorder.GetCurrentFilePath() + "'");
    // 30 frames of 1,354 samples at 12 kHz last 3.385 s. The upper limit is wider because encoding
    // in whole MP3 frames pads the sound.
    EXPECT_GE(std::stod(duration), 30 * 1354 / 12000.0 - 0.05);
    EXPECT_LE(std::stod(duration), 30 * 1354 / 12000.0 + 0.15);
}

TEST_F(AudioScenes, SlotsOutsideTheThirtyTwoAreIgnored)
{
    // -1 and 32 lie just outside the valid slots 0 to 31.
    for (const int slot : {-1, 32, 1000})
    {
        EXPECT_EQ(Scene().GetUserAmplitude(slot), 0);
        EXPECT_EQ(Scene().GetUserGain(slot), 0.0f);
        Scene().SetUserGain(slot, 3);
    }
    // The writes above must not have spilled into a real slot, which still has the gain it starts
    // with.
    EXPECT_EQ(Scene().GetUserGain(0), 10.0f);
}

TEST_F(AudioScenes, ANewOutputRebuildsTheSources)
{
    AudioDeviceSelector& selector = *Scene().GetDeviceSelector();
    Scene().SetUserGain(5, 2);
    ASSERT_TRUE(selector.SetOutputDevice("Wave File Writer"));
    EXPECT_TRUE(selector.GetIsContextDirty());
    // The selector only marks the context as changed; the next step rebuilds the sources and
    // clears the mark. The gain of 2 set above goes with the old source.
    Step();
    EXPECT_FALSE(selector.GetIsContextDirty());
    EXPECT_EQ(Scene().GetUserGain(5), 10.0f) << "a new source";
}
} // namespace

namespace
{
/// The frequency of the loudest tone of a film's sound.
double GetSoundPitch(const std::string& film)
{
    // Raw 16-bit mono has no header, so the script can load the file as it is. The -y lets the
    // second film replace the first one's sound.
    Execute("ffmpeg -v error -y -i '" + film + "' -vn -ac 1 -ar 12000 -f s16le sound.raw");
    std::ofstream("pitch.py") << R"(
import numpy as np
samples = np.fromfile('sound.raw', dtype='<i2').astype(float)
print(round(np.fft.rfftfreq(len(samples), 1 / 12000)[np.argmax(np.abs(np.fft.rfft(samples)))]))
)";
    return std::stod(Execute("/usr/bin/python3 pitch.py"));
}

TEST_F(AudioScenes, AFilmOfANarrationFollowsTheNarratorAndCarriesTheVoice)
{
    ConfigManager::SetPersistent(false);
    ConfigManager::SetIntVariable("videoCaptureResolution", 120);
    // At 10 pictures a second, the two extra frames allowed at the end come to 0.2 s.
    ConfigManager::SetIntVariable("captureFrameRate", 10);
    // Drawn frames, which share the narrator's head.
    Player().RecordWithCountdown("voice");
    ASSERT_TRUE(StepUntil([&] { return Player().GetState() == NarrationPlayer::Recording; }));
    RunFrames(120);
    ASSERT_TRUE(Player().StopRecording());
    Player().SaveRecording();
    CaptureManager& capture = *GetCore().GetCaptureManager();

    // Both films come from the same narration; the second must get a name of its own instead of
    // overwriting the first.
    for (const char* film : {"voice.mp4", "voice2.mp4"})
    {
        // The live camera stands elsewhere; the film looks from the narrator's head.
        GetCore().GetCamera()->SetPosition({3, 3, 3});
        ASSERT_TRUE(Player().Play("voice"));
        Player().RecordVideo();
        ASSERT_TRUE(capture.GetCaptureReceiver());
        RunFrames(3);
        // Moved away once more in the middle of the film, so that a single further frame has to
        // bring the camera back to the recorded view.
        GetCore().GetCamera()->SetPosition({3, 3, 3});
        RunFrames();
        const std::optional<RecordedView> recorded = GetRecordedView(GetCore());
        ASSERT_TRUE(recorded) << film;
        EXPECT_LT(glm::distance(GetCore().GetCamera()->GetPosition(), recorded->position), 1e-3f) << film;
        // The receiver goes away when the film ends, and only then is the file examined.
        ASSERT_TRUE(RunUntil([&] { return !capture.GetCaptureReceiver(); })) << film;

        const std::string path = ZR::FileSystem::GetAbsolutePath(film, ZR::Location::UserVideos).string();
        EXPECT_THAT(Execute("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path + "'"),
                    testing::AllOf(testing::HasSubstr("h264"), testing::HasSubstr("aac")))
            << film;
        // The test's microphone is read a buffer a frame, faster than it would speak, so only the pictures keep time.
        const double seconds = std::stod(
            Execute("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + path + "'"));
        // Up to two frames more: the one at the end, and the one that finds it.
        EXPECT_GE(seconds, 120 * k_frameSeconds - 1e-6) << film;
        EXPECT_LE(seconds, 120 * k_frameSeconds + 2.0 / 10 + 1e-6) << film;
        EXPECT_NEAR(GetSoundPitch(path), 330, 3) << film;
    }
}
} // namespace
