// Storing and loading a project's key-frame movie of 10, 100 and 1,000 world states in its database, beside plyvel
// putting and getting the same bytes in a LevelDB of its own. Both must grow linearly; ours may take at most twice
// as long as plyvel at 1,000 key frames, though it also encodes and decodes every state.

#include "keyframes/timeline/trackrecords.h"
#include "platform/fs.h"
#include "projectfileio/project.h"
#include "statesync/sectiontypes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

namespace
{
constexpr const char* k_key = "default::worldStateTrack";

WorldStateFrames MakeMovie(int count)
{
    WorldStateFrames frames;
    for (int i = 0; i < count; ++i)
    {
        StateSync::WorldState state;
        state.Reset();
        state.Values().skyboxID = i;
        state.m_buffer.SetStringSlot(StateSync::Sections::ShaderUniforms, R"({"brightness": "0.5", "tint": "0 0 1"})");
        frames.emplace(i * 1000, std::pair{std::move(state), 250});
    }
    return frames;
}

/// A project of its own in the temporary folder, opened for the lifetime of the benchmark.
struct Store
{
    explicit Store(const std::string& name)
        : folder(fs::temp_directory_path() / ("tevoran-keyframes-" + name)),
          project((fs::remove_all(folder), fs::create_directories(folder), ProjectIO::CreateProject(folder, "movie")))
    {
    }

    fs::path folder;
    ProjectIO::Project project;
};

/// Each store changes the hold of the last key frame, as an edit would, so that each is written.
void StoreMovie(benchmark::State& state)
{
    WorldStateFrames movie = MakeMovie(int(state.range(0)));
    Store store("store");
    ProjectIO::DBAccessor db = store.project.GetDBAccessor();
    int& lastHold = movie.rbegin()->second.second;
    std::optional<std::string> stored;
    for (auto _ : state)
    {
        ++lastHold;
        if (!StoreWorldStateTrack(db, k_key, movie, stored))
            return state.SkipWithError("the movie was not stored");
    }
    state.SetComplexityN(state.range(0));
}

void LoadMovie(benchmark::State& state)
{
    Store store("load");
    ProjectIO::DBAccessor db = store.project.GetDBAccessor();
    db.PutRaw(k_key, EncodeWorldStateTrack(MakeMovie(int(state.range(0)))));
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadWorldStateTrack(db, k_key));
    state.SetComplexityN(state.range(0));
}

/// range(1) chooses the put (0) or the get (1).
void Plyvel(benchmark::State& state)
{
    const fs::path record = fs::temp_directory_path() / "tevoran-keyframes-record.bin";
    std::ofstream(record, std::ios::binary) << EncodeWorldStateTrack(MakeMovie(int(state.range(0))));
    const fs::path folder = fs::temp_directory_path() / "tevoran-keyframes-plyvel";
    for (auto _ : state)
    {
        FILE* pipe =
            popen(("/usr/bin/python3 " PLYVEL_SCRIPT " " + record.string() + " " + folder.string()).c_str(), "r");
        double put = 0, get = 0;
        if (!pipe || std::fscanf(pipe, "%lf %lf", &put, &get) != 2 || pclose(pipe) != 0)
            return state.SkipWithError("plyvel did not run (python3-plyvel)");
        state.SetIterationTime(state.range(1) ? get : put);
    }
}
} // namespace

BENCHMARK(StoreMovie)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadMovie)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(Plyvel)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->ArgNames({"keyframes", "get"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
