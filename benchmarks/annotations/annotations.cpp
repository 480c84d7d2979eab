// Proofreading and saving measurements should cost in proportion to the number of records.

#include "foundation/countingpointmanager/counts/proofsession.h"
#include "foundation/measuringtoolmanager/measurements/measurementstore.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
/// A cluster in the middle of an empty volume, which takes many refinements.
void DivideClusteredPoints(benchmark::State& state)
{
    std::mt19937 random(1);
    std::normal_distribution<float> spread(0, 80);
    std::vector<glm::vec3> points(state.range(0));
    for (glm::vec3& point : points)
        point = {spread(random), spread(random), spread(random)};

    for (auto _ : state)
        state.counters["regions"] =
            double(Counts::RegionGrid::Divide(glm::vec3(-500), glm::vec3(500), points).value().origins.size());
}

void RewriteAllLengths(benchmark::State& state)
{
    const std::vector lengths(state.range(0), Measurements::MakeLength({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}));
    const auto db = ProjectIO::DBAccessor::CreateInMemory();
    for (auto _ : state)
        Measurements::Transaction(db).ReplaceLengths(lengths).Commit();
}
} // namespace

BENCHMARK(DivideClusteredPoints)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(RewriteAllLengths)->Arg(1250)->Arg(2500)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);
