// Loading a project's meshes, which must take linear time, and picking, which must take logarithmic time.

#include "foundation/meshset/meshset.h"
#include "foundation/meshset/records/meshstore.h"
#include "foundation/meshset/surfacemesh.h"
#include "projectfileio/project.h"
#include "support/application/volumetest.h"
#include "support/data/testmeshes.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Borrows a test fixture as a plain object: the constructor opens a volume and writes the balls to
// its project database, which each load then starts from.
struct Scene : VolumeTest
{
    explicit Scene(int meshCount)
    {
        Open(TestVolume{});
        MeshStore store(Volume().GetProjectFile().GetDBAccessor());
        for (int i = 0; i < meshCount; ++i)
        {
            // Unit grid filled along x, then y, then z, so balls of radius 0.4 never overlap: mesh
            // 1060 lies at (4, 1, 1).
            const glm::vec3 centre(i % 32, i / 32 % 32, i / 1024);
            store.StoreNewMesh(std::to_string(i), MeshGeometry::FromAttributes(TestMeshes::Ball(centre, 0.4f, 8)));
        }
    }

    bool LoadMeshes()
    {
        Volume().ReinjectDB();
        return StepUntil([&] { return Volume().GetMeshSetPtr()->GetMeshes().empty(); });
    }

    // The fixture's test body is pure virtual, so it needs a body before a Scene can be
    // constructed.
    void TestBody() override {}
};

void LoadMeshes(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    for (auto _ : state)
    {
        if (!scene.LoadMeshes())
            state.SkipWithError("The meshes did not arrive");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// The argument is the number of triangles.
void PickMesh(benchmark::State& state)
{
    // A ball has about 2 * cells * cells triangles: 10,000 gives 71 cells, hence about 10,082.
    const auto cells = uint32_t(std::ceil(std::sqrt(state.range(0) / 2.0)));
    const SurfaceMesh mesh(MeshGeometry::FromAttributes(TestMeshes::Ball(glm::vec3(0), 1, cells)), "ball");
    std::mt19937 random(1);
    // Even at a corner, 0.7 * sqrt(2) = 0.99 stays inside the unit radius, so rays along y meet
    // the ball.
    std::uniform_real_distribution<float> spread(-0.7f, 0.7f);
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh.Raycast({spread(random), -3, spread(random)}, {0, 1, 0}));
}
} // namespace

BENCHMARK(LoadMeshes)->Arg(1000)->Arg(10'000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PickMesh)->Arg(10'000)->Arg(1'000'000)->Iterations(100'000)->Unit(benchmark::kMicrosecond);
