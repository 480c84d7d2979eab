#include "foundation/roimanager/regions/maskoperations.h"
#include "support/data/testsurfaces.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

namespace
{
/// The arguments are the mask's side, and the segments of a torus that fills it: 224 make 100,000 triangles.
void MeshFill(benchmark::State& state)
{
    const int side = int(state.range(0));
    const ZR::CollisionMesh torus = TestSurfaces::Torus(0.3f * side, 0.18f * side, uint32_t(state.range(1)));
    const glm::mat4 voxelToMesh = glm::translate(glm::mat4(1), glm::vec3(0.5f - 0.5f * side));
    const std::atomic<bool> isCancelled = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(FillInsideOfMesh(torus, voxelToMesh, glm::ivec3(side), 1, isCancelled));
    state.SetItemsProcessed(state.iterations() * side * side * side);
}
} // namespace

BENCHMARK(MeshFill)->Args({128, 71})->Args({128, 224})->Args({256, 224})->Unit(benchmark::kMillisecond);
