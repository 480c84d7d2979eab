// The drawing tool's eraser looks at every node of the user's strokes each frame that it is held, so its pass must
// grow only linearly with the nodes; NumPy's vectorised distance pass over the same nodes is the yardstick.

#include "toolchain/tools/drawing/rules/strokerules.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int k_strokeLength = 100;
constexpr float k_reach = 0.5f;

/// Strokes of random nodes in a cube of side 100 about the tip, which touches none of them.
std::vector<std::vector<Records::DrawingNode>> RandomStrokes(int nodes)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> place(-50, 50);
    std::vector<std::vector<Records::DrawingNode>> strokes(nodes / k_strokeLength);
    for (auto& stroke : strokes)
    {
        stroke.resize(k_strokeLength);
        for (Records::DrawingNode& node : stroke)
            node.position = {place(random), place(random), place(random)};
    }
    return strokes;
}

void EraserPass(benchmark::State& state)
{
    const std::vector strokes = RandomStrokes(int(state.range(0)));
    for (auto _ : state)
    {
        int touched = 0;
        for (const auto& stroke : strokes)
            touched += StrokeRules::Touches(stroke, glm::vec3(0), k_reach);
        benchmark::DoNotOptimize(touched);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void NumPyPass(benchmark::State& state)
{
    for (auto _ : state)
    {
        FILE* pipe = popen(("/usr/bin/python3 " PEER_SCRIPT " " + std::to_string(state.range(0))).c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("the peer did not run (python3-numpy)");
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(EraserPass)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(NumPyPass)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);
