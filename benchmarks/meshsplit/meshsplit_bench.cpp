// Cutting a mesh by a plane and joining two, which must take linear time: ten times the triangles at most twelve
// times as long.

#include "foundation/meshset/geometry/meshsplit.h"
#include "support/data/testmeshes.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/// A ball of about `triangles` triangles, with colours and texture coordinates.
MeshGeometry MakeBall(int64_t triangles)
{
    const auto cells = uint32_t(std::ceil(std::sqrt(double(triangles) / 2)));
    MeshAttributes ball = TestMeshes::Ball(glm::vec3(0), 1, cells);
    ball.colors.assign(ball.positions.size(), glm::u8vec3(200, 100, 50));
    for (const glm::vec3& position : ball.positions)
        ball.uvs.emplace_back(position.x, position.y);
    return MeshGeometry::FromAttributes(ball);
}

/// The argument is the number of triangles.
void SplitMesh(benchmark::State& state)
{
    const MeshGeometry ball = MakeBall(state.range(0));
    const MeshSplit::Plane plane{{0.1f, 0, 0}, {1, 0.2f, 0.1f}};
    for (auto _ : state)
        benchmark::DoNotOptimize(MeshSplit::SplitMeshByPlane(ball, plane));
    state.SetItemsProcessed(state.iterations() * ball.GetIndexCount() / 3);
}

void MergeMeshes(benchmark::State& state)
{
    const MeshGeometry first = MakeBall(state.range(0)), second = MakeBall(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(MeshSplit::MergeMeshes(first, second));
    state.SetItemsProcessed(state.iterations() * 2 * first.GetIndexCount() / 3);
}
} // namespace

BENCHMARK(SplitMesh)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeMeshes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
