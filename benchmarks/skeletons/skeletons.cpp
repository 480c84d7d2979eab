// Loading, splitting, exporting and proofreading a skeleton should cost in proportion to its size.

#include "configsettings/configmanager.h"
#include "foundation/swcmanager/swcmanager.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <cmath>
#include <random>

namespace
{
/// A chain of `length` vertices, stored in a database of its own.
ProjectIO::DBAccessor StoredChain(int64_t length)
{
    // The setting is shared by the whole process and SplitChain leaves it on, so it is reset here
    // before a chain is stored, whichever benchmark ran before.
    ConfigManager::SetBoolVariable("demoMode", false);
    auto db = ProjectIO::DBAccessor::CreateInMemory();
    db.AddExperiment("default");
    db.SetExperiment("default");
    SWCP::Graph chain;
    for (int64_t i = 0; i < length; ++i)
    {
        // Vertex i lies at x = i and is joined to the one before it, so n vertices give n - 1
        // edges in a single unbranched line.
        chain.vertices.emplace_back(i, 3, double(i), 0.0, 0.0, 1.0f);
        if (i > 0)
            chain.edges.emplace_back(i - 1, i);
    }
    // This manager only fills the database and ends with the function. The benchmarks load the
    // chain from the returned accessor into managers of their own.
    SWCManager writer;
    writer.UseDatabase(db);
    writer.IngestSWCGraph(chain, ProjectIO::CoordinateFrame());
    return db;
}

void LoadChain(benchmark::State& state)
{
    // Stored once, outside the loop; each iteration then times a new manager's creation, loading
    // and destruction.
    const auto db = StoredChain(state.range(0));
    for (auto _ : state)
    {
        SWCManager skeleton;
        skeleton.InjectDB(db);
    }
}

/// Deleting the middle vertex repaints half the chain.
void SplitChain(benchmark::State& state)
{
    const auto db = StoredChain(state.range(0));
    // Must follow StoredChain, which switches the setting off.
    ConfigManager::SetBoolVariable("demoMode", true);
    for (auto _ : state)
    {
        // A chain can be split in the middle only once, so every iteration loads a whole one into
        // a new manager, with the clock stopped.
        state.PauseTiming();
        SWCManager skeleton;
        skeleton.InjectDB(db);
        state.ResumeTiming();
        // Of 50,000 vertices, number 25,000 goes, leaving pieces of 25,000 and 24,999.
        skeleton.DeletePoint(state.range(0) / 2);
    }
}

void ExportChain(benchmark::State& state)
{
    SWCManager skeleton;
    skeleton.InjectDB(StoredChain(state.range(0)));
    // A random name keeps runs at the same time out of each other's files; the folder is removed
    // after the loop.
    const boost::filesystem::path folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
    boost::filesystem::create_directories(folder);
    for (auto _ : state)
    {
        skeleton.DumpSWC(folder / "chain.swc", ProjectIO::CoordinateFrame(), "chain");
        skeleton.DumpHOC(folder / "chain.hoc", ProjectIO::CoordinateFrame(), "chain");
    }
    boost::filesystem::remove_all(folder);
}

/// The proofread file's visits, replayed as a reopened project does.
void ReplayVisits(benchmark::State& state)
{
    SWCManager skeleton;
    skeleton.InjectDB(StoredChain(state.range(0)));
    // Every second vertex is visited, so no two visited ones are neighbours: 50,000 vertices give
    // 25,000 visits.
    for (int64_t id = 0; id < state.range(0); id += 2)
        skeleton.SetVisited(id);
    const std::string visits = skeleton.FormatVisits();
    for (auto _ : state)
    {
        SWCManager reopened;
        state.PauseTiming();
        // A new database is built for each iteration, outside the timing, so that every replay
        // starts from a chain without visits.
        reopened.InjectDB(StoredChain(state.range(0)));
        state.ResumeTiming();
        reopened.ReplayVisits(visits);
    }
}

/// Helper nodes scattered through a volume at a constant density, about six within each one's helper radius.
void BuildHelperGraph(benchmark::State& state)
{
    constexpr double k_nodesPerUnitCube = 0.05;
    std::mt19937 random(1);
    // The cube grows with the node count to hold the density: 20,000 nodes fill a side of
    // cbrt(400,000), about 74. A radius of 3 then holds 4/3 * pi * 27 * 0.05, about 5.7 nodes, at
    // any size, so the edges grow in proportion to the nodes. The fixed seed repeats the same
    // places in each run.
    std::uniform_real_distribution<double> place(0, std::cbrt(double(state.range(0)) / k_nodesPerUnitCube));
    pointVec nodes;
    for (int64_t i = 0; i < state.range(0); ++i)
        nodes.push_back({place(random), place(random), place(random)});
    SWCManager skeleton;
    skeleton.SetHelperGraphRadius(3);
    for (auto _ : state)
    {
        // Without this, later iterations would start from the graph that the first one built.
        // Clearing is part of the timed work.
        skeleton.ClearHelperGraph();
        skeleton.SetHelperNodes(nodes);
        state.counters["edges"] = double(skeleton.RecalculateHelperGraph());
    }
}

void FormatShollTable(benchmark::State& state)
{
    SWCManager skeleton;
    skeleton.InjectDB(StoredChain(state.range(0)));
    skeleton.SetShollOrigin(0);
    // The radius grows with the chain, 500 for 50,000 vertices, so the chain stays about 100 radii
    // long at every size.
    skeleton.SetShollRadius(float(state.range(0)) / 100);
    for (auto _ : state)
        benchmark::DoNotOptimize(skeleton.FormatShollTable("um"));
}
} // namespace

BENCHMARK(LoadChain)->Arg(50'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitChain)->Arg(50'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportChain)->Arg(50'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
// The iterations are fixed because the library otherwise chooses them from the timed part alone,
// and would repeat the long untimed set-up many times over.
BENCHMARK(ReplayVisits)->Arg(50'000)->Arg(100'000)->Arg(200'000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildHelperGraph)->Arg(20'000)->Arg(40'000)->Arg(80'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatShollTable)
    ->Name("ShollAnalysis")
    ->Arg(50'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond);
