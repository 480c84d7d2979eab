// Voice memos and narration replay.
//
// Encoding: a memo of 1, 2.5, 5 and 10 minutes through `Mp3File`, beside the ffmpeg program encoding the same samples
// with libmp3lame at 192 kb/s. Ours may take at most 1.2 times as long at 10 minutes, and grows linearly.
//
// Replay: a narration of 15, 30 and 60 minutes, a head transform at 60 Hz and a voice buffer every 0.113 s, read by
// `Narration::RecordReader` in steps of 0.5 s, beside structwalk.py walking the same stream with Python's struct. Ours
// may take at most 0.2 times as long at 60 minutes, and grows linearly; each record is read once.

#include "audio/mp3file.h"
#include "narration/stream/narrationstream.h"
#include "platform/fs.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <benchmark/benchmark.h>

#include <glm/mat4x4.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <vector>

namespace
{
constexpr int k_sampleRate = 12000;
constexpr int k_voiceBufferSamples = 1354;
constexpr double k_headSeconds = 1.0 / 60;
constexpr double k_replayStep = 0.5;
/// The entry that carries the head's matrix. Its type is of no matter here: the reader takes records whole.
constexpr uint32_t k_headEntry = 7;

std::vector<int16_t> MakeSpeech(double seconds)
{
    std::vector<int16_t> samples(size_t(seconds * k_sampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(6000 * std::sin(2 * std::numbers::pi * 220 * double(i) / k_sampleRate));
    return samples;
}

fs::path WriteSamples(const std::vector<int16_t>& samples)
{
    const fs::path path = fs::temp_directory_path() / "tevoran-narration-speech.raw";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(int16_t)));
    return path;
}

/// range(0) is the memo's length in tenths of a minute.
double GetMemoSeconds(const benchmark::State& state) { return double(state.range(0)) * 6; }

void EncodeMemo(benchmark::State& state)
{
    const std::vector<int16_t> samples = MakeSpeech(GetMemoSeconds(state));
    const std::string path = (fs::temp_directory_path() / "tevoran-narration-memo.mp3").string();
    for (auto _ : state)
    {
        Mp3File memo(path);
        memo.Encode(samples);
        memo.Finish();
    }
    state.SetComplexityN(state.range(0));
}

void EncodeMemoWithFfmpeg(benchmark::State& state)
{
    const fs::path samples = WriteSamples(MakeSpeech(GetMemoSeconds(state)));
    const std::string command = "ffmpeg -v error -y -f s16le -ar 12000 -ac 1 -i '" + samples.string() +
                                "' -c:a libmp3lame -b:a 192k '" +
                                (fs::temp_directory_path() / "tevoran-narration-ffmpeg.mp3").string() + "'";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
            return state.SkipWithError("ffmpeg did not run");
    }
}

/// range(0) is the narration's length in minutes.
ZR::FileHandle MakeNarration(int minutes)
{
    ZR::FileHandle stream = ZR::FileHandle::CreateInMemory();
    const std::vector<int16_t> voice = MakeSpeech(double(k_voiceBufferSamples) / k_sampleRate);
    const double end = minutes * 60.0;
    double nextVoice = 0;
    std::string head(sizeof(k_headEntry) + sizeof(glm::mat4), '\0');
    for (double time = 0; time < end; time += k_headSeconds)
    {
        const glm::mat4 pose{float(time)};
        std::memcpy(head.data(), &k_headEntry, sizeof(k_headEntry));
        std::memcpy(head.data() + sizeof(k_headEntry), &pose, sizeof(pose));
        Narration::AppendRecord(stream, time, head);
        if (time >= nextVoice)
        {
            Narration::AppendVoiceRecord(stream, time, voice);
            nextVoice += double(k_voiceBufferSamples) / k_sampleRate;
        }
    }
    return stream;
}

void Replay(benchmark::State& state)
{
    const ZR::FileHandle narration = MakeNarration(int(state.range(0)));
    const std::string bytes(narration.GetView());
    int64_t records = 0;
    for (auto _ : state)
    {
        Narration::RecordReader reader(ZR::FileHandle::ViewOf(bytes));
        for (double clock = k_replayStep; !reader.IsAtEnd(); clock += k_replayStep)
            while (const std::optional record = reader.TakeDue(clock))
                benchmark::DoNotOptimize(record->entries.size()), ++records;
    }
    state.counters["records"] = benchmark::Counter(double(records), benchmark::Counter::kAvgIterations);
    state.SetComplexityN(state.range(0));
}

void ReplayWithStruct(benchmark::State& state)
{
    const fs::path path = fs::temp_directory_path() / "tevoran-narration-stream.bin";
    {
        const ZR::FileHandle narration = MakeNarration(int(state.range(0)));
        const std::string_view bytes = narration.GetView();
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    for (auto _ : state)
    {
        FILE* pipe = popen(("/usr/bin/python3 " STRUCT_WALK_SCRIPT " " + path.string()).c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("the struct walk did not run");
        state.SetIterationTime(seconds);
    }
}
} // namespace

BENCHMARK(EncodeMemo)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeMemoWithFfmpeg)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Replay)->Arg(15)->Arg(30)->Arg(60)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplayWithStruct)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
