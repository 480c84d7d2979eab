// Word wrapping of a text that is one long word, as a label or a message from another user may be.

#include "support/graphics/gltest.h"
#include "zrframework/zrtextengine/fontdescription.h"
#include "zrframework/zrtextengine/textengine.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int k_labelWidth = 240;

TextEngine& StartEngine()
{
    static TextEngine& engine = [&]() -> TextEngine& {
        MountDataArchive();
        MakeContextCurrent();
        if (!LoadFontDescription())
            throw std::runtime_error("No fonts");
        TextEngine::GetInstance().SetDPI(72, 72);
        return TextEngine::GetInstance();
    }();
    return engine;
}

void WrapOneWord(benchmark::State& state)
{
    TextEngine& engine = StartEngine();
    const int style = engine.GetFontStyleIndex("Large");
    std::string word;
    for (int64_t i = 0; i < state.range(0); ++i)
        word += "Neuron"[i % 6];

    // A new beginning each time, so that no measure is found among the cached layouts of an earlier round.
    int round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.GetWordWrappedString(std::to_string(round++) + word, k_labelWidth, style));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WrapOneWord)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Unit(benchmark::kMillisecond)->Complexity();
} // namespace
