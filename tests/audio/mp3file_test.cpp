/*
 * Encodes sine tones to MP3, directly through Mp3File and as memos through AudioRecorder, and
 * checks the files on disk. The encoded sound is judged by outside tools: ffprobe reads its
 * format, and a Python script decodes it and measures length, pitch and evenness.
 */
#include "audio/audiorecorder.h"
#include "audio/mp3file.h"
#include "audio/soundsystem.h"
#include "audio/voice.h"
#include "support/base/logcapture.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <fstream>

namespace
{
// Only the standard output is returned, by way of a file that each call overwrites. A failing
// command is reported as a test failure, and an unreadable file gives an empty text.
std::string Execute(const std::string& command)
{
    EXPECT_EQ(std::system((command + " > output.txt").c_str()), 0) << command;
    return ZR::ReadWholeFile(fs::absolute("output.txt")).value_or("");
}

/// Feeds whole microphone buffers, as the audio scene does; the count of samples fed.
size_t EncodeInBuffers(Mp3File& file, const std::vector<int16_t>& samples)
{
    size_t fed = 0;
    // A rest shorter than a buffer is not fed: 3 s are 36,000 samples, of which 26 buffers of
    // 1,354 make 35,204.
    for (; fed + Voice::k_bufferSamples <= samples.size(); fed += Voice::k_bufferSamples)
        file.Encode(std::span(samples).subspan(fed, Voice::k_bufferSamples));
    return fed;
}

TEST(Mp3File, KeepsEveryBufferAndTheTail)
{
    const std::vector<int16_t> tone = SoundSystem::Sine(440, 3.0);
    size_t fed = 0;
    {
        // Nothing closes the file explicitly, so the end of this scope has to write the tail
        // before the tools read it. The 35,204 samples are 61 frames of 576 and 68 samples more.
        Mp3File file("memo.mp3");
        EXPECT_EQ(file.GetFrameSize(), 576);
        fed = EncodeInBuffers(file, tone);
    }

    EXPECT_EQ(Execute("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,bit_rate -of csv=p=0 "
                      "memo.mp3"),
              "mp3,12000,1,64000\n");
    // The decoded voice: as long as what was fed and at most 0.15 s longer, its pitch the tone's, and no 20 ms
    // window between the first and last 100 ms much softer or louder than the others.
    const std::string check = R"(
import subprocess, sys, numpy as np
fed = int(sys.argv[1])
raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', 'memo.mp3', '-f', 's16le', '-ac', '1', '-ar', '12000', '-'],
                     capture_output=True, check=True).stdout
s = np.frombuffer(raw, dtype='<i2').astype(float)
spectrum = np.abs(np.fft.rfft(s))
peak = np.fft.rfftfreq(len(s), 1 / 12000)[np.argmax(spectrum)]
w = 240
body = s[1200:len(s) - 1200]
rms = np.sqrt([np.mean(body[i:i + w] ** 2) for i in range(0, len(body) - w, w)])
print(len(s) >= fed, len(s) <= fed + 1800, abs(peak - 440) <= 2, bool(np.all(np.abs(rms / np.median(rms) - 1) < 0.2)))
)";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before Python starts.
    std::ofstream("check.py") << check;
    EXPECT_EQ(Execute("/usr/bin/python3 check.py " + std::to_string(fed)), "True True True True\n");
}

TEST(AudioRecorder, MemosOfOneRunShareAFolderAndNeverOneName)
{
    AudioRecorder recorder;
    EXPECT_TRUE(recorder.GetRecordingFileNames().empty());
    const std::vector<int16_t> buffer = SoundSystem::Sine(440, 0.2);
    // The memos follow each other at once, so a name made only of the time in seconds would come
    // up twice.
    for (int memo = 0; memo < 2; ++memo)
    {
        recorder.StartRecording();
        ASSERT_TRUE(recorder.GetIsRecording());
        recorder.EncodeSamples(buffer.data(), int(Voice::k_bufferBytes));
        recorder.StopRecording();
        EXPECT_FALSE(recorder.GetIsRecording());
    }
    // Stopping with nothing under way must neither fail nor add a third memo.
    recorder.StopRecording();

    const std::vector<std::string> names = recorder.GetRecordingFileNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_THAT(names, testing::Each(testing::EndsWith(".mp3")));
    // The path of the last memo is still known after it stopped, and the listed names are relative
    // to its folder.
    const fs::path folder = fs::path(recorder.GetCurrentFilePath()).parent_path();
    EXPECT_EQ(folder.parent_path(), ZR::FileSystem::GetLocationPath(ZR::Location::UserMusic));
    for (const std::string& name : names)
        EXPECT_GT(fs::file_size(folder / name), 0u);
}

TEST(AudioRecorder, AMemoThatCannotStartLeavesNoFileAndIsLogged)
{
    const fs::path music = ZR::FileSystem::GetLocationPath(ZR::Location::UserMusic);
    fs::create_directories(music.parent_path());
    // A plain file where the music folder belongs keeps any folder from being made below it. Its
    // parent has to exist first, since a stream creates no folders.
    std::ofstream(music.string()) << "not a folder";

    LogCapture log;
    AudioRecorder recorder;
    recorder.StartRecording();
    EXPECT_FALSE(recorder.GetIsRecording());
    recorder.EncodeSamples(SoundSystem::Sine(440, 0.2).data(), int(Voice::k_bufferBytes));
    recorder.StopRecording();
    // Feeding and stopping a memo that never started add no errors, so the failed start is the
    // only one logged.
    EXPECT_EQ(log.Count("E: "), 1u) << log.GetText();
    EXPECT_TRUE(fs::is_regular_file(music));
}
} // namespace
