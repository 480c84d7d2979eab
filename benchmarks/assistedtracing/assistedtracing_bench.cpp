// Assisted tracing analyses a patch every frame, so one analysis must stay well within a frame, and cost the same
// whatever the patch holds; a NumPy transcription of the same steps is the yardstick.

#include "toolchain/tools/swc/rules/assistedpatch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr int k_size = AssistedPatch::k_size;

std::vector<uint8_t> RandomPatch(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> patch(size_t(k_size) * k_size);
    for (uint8_t& pixel : patch)
        pixel = uint8_t(random() & 0xFF);
    return patch;
}

/// Argument 0 is noise, 1 a dark patch, which skips the rings.
void Analysis(benchmark::State& state)
{
    const std::vector<uint8_t> patch = state.range(0) == 0 ? RandomPatch(1) : std::vector<uint8_t>(k_size * k_size);
    AssistedPatch analysis;
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis.Analyse(patch));
}

void NumPyTranscription(benchmark::State& state)
{
    for (auto _ : state)
    {
        FILE* pipe = popen("/usr/bin/python3 " TRANSCRIPTION_SCRIPT " time 1", "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("the transcription did not run (python3-numpy)");
        state.SetIterationTime(seconds);
    }
}
} // namespace

BENCHMARK(Analysis)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NumPyTranscription)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
