// Cutting a mesh by a plane and joining two, which must take linear time: ten times the triangles at most twelve
// times as long. Cutting a ball must take no longer than VTK's vtkClipPolyData of it, cutting triangles that all
// straddle the plane no longer than NumPy's vectorised cut, and joining two balls at most twice as long as NumPy's
// concatenation.

#include "foundation/meshset/geometry/meshsplit.h"
#include "support/data/testmeshes.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
/// The C library's default: lists larger than this are mapped afresh and handed back to the system when freed.
constexpr int k_freshListBytes = 128 * 1024;

/// Times `operation` once for each iteration, as the application runs it: there each split's halves and each merge's
/// result are new meshes that the project keeps, so their memory comes fresh from the system at any size, and
/// releasing them is no part of the operation. The C library's sliding threshold would instead hand the smaller meshes'
/// lists (up to 32 MiB) back from the heap that the last iteration freed, while a larger mesh's are mapped afresh every
/// time; so the threshold is fixed, and the results are released with the clock stopped.
template <class Operation>
void TimeWithFreshResults(benchmark::State& state, Operation&& operation)
{
    mallopt(M_MMAP_THRESHOLD, k_freshListBytes);
    for (auto _ : state)
    {
        {
            auto result = operation();
            benchmark::DoNotOptimize(result);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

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

/// A strip along y of `triangles` triangles, each with corners at x = -1 and x = 1, as the peer builds it.
MeshGeometry MakeStraddlingStrip(int64_t triangles)
{
    const auto rows = uint32_t(triangles / 2 + 1);
    MeshAttributes strip;
    for (uint32_t row = 0; row < rows; ++row)
        for (const float x : {-1.f, 1.f})
            strip.positions.emplace_back(x, float(row), 0.f);
    for (uint32_t left = 0; left + 2 < 2 * rows; left += 2)
    {
        const uint32_t right = left + 1;
        strip.indices.insert(strip.indices.end(), {left, right, left + 2, right, right + 2, left + 2});
    }
    return MeshGeometry::FromAttributes(strip);
}

const MeshSplit::Plane k_acrossTheStrip{{0.1f, 0, 0}, {1, 0, 0}};
const MeshSplit::Plane k_acrossTheBall{{0.1f, 0, 0}, {1, 0.2f, 0.1f}};

/// Times the peer's work as it reports it, once for each iteration.
void RunPeer(benchmark::State& state, const std::string& arguments)
{
    for (auto _ : state)
    {
        FILE* pipe = popen(("/usr/bin/python3 " PEER_SCRIPT " " + arguments).c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("the peer did not run (python3-numpy, python3-vtk9)");
        state.SetIterationTime(seconds);
    }
}

/// The positions and triangles, as the peer reads them.
std::filesystem::path WriteForPeer(const MeshGeometry& mesh)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "bench_meshsplit_ball.bin";
    std::ofstream file(path, std::ios::binary);
    const uint32_t counts[] = {uint32_t(mesh.GetVertexCount()), uint32_t(mesh.GetIndexCount() / 3)};
    file.write(reinterpret_cast<const char*>(counts), sizeof counts);
    for (int i = 0; i < mesh.GetVertexCount(); ++i)
    {
        const glm::vec3 position = mesh.GetPosition(i);
        file.write(reinterpret_cast<const char*>(&position), sizeof position);
    }
    const std::vector<uint32_t> indices = mesh.GetIndices();
    file.write(reinterpret_cast<const char*>(indices.data()), std::streamsize(indices.size() * sizeof(uint32_t)));
    return path;
}

std::string Words(const glm::vec3& vector)
{
    return std::to_string(vector.x) + " " + std::to_string(vector.y) + " " + std::to_string(vector.z);
}

/// The argument is the number of triangles.
void SplitStraddling(benchmark::State& state)
{
    const MeshGeometry strip = MakeStraddlingStrip(state.range(0));
    TimeWithFreshResults(state, [&] { return MeshSplit::SplitMeshByPlane(strip, k_acrossTheStrip); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void NumPySplitStraddling(benchmark::State& state)
{
    RunPeer(state, "strip " + std::to_string(state.range(0)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// The argument is the number of triangles.
void SplitMesh(benchmark::State& state)
{
    const MeshGeometry ball = MakeBall(state.range(0));
    TimeWithFreshResults(state, [&] { return MeshSplit::SplitMeshByPlane(ball, k_acrossTheBall); });
    state.SetItemsProcessed(state.iterations() * ball.GetIndexCount() / 3);
}

/// VTK's clip of the same ball by the same plane, keeping both sides.
void VtkClipMesh(benchmark::State& state)
{
    const MeshGeometry ball = MakeBall(state.range(0));
    const std::filesystem::path file = WriteForPeer(ball);
    RunPeer(state, "clip " + file.string() + " " + Words(k_acrossTheBall.point) + " " + Words(k_acrossTheBall.normal));
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * ball.GetIndexCount() / 3);
}

void MergeMeshes(benchmark::State& state)
{
    const MeshGeometry first = MakeBall(state.range(0)), second = MakeBall(state.range(0));
    TimeWithFreshResults(state, [&] { return MeshSplit::MergeMeshes(first, second); });
    state.SetItemsProcessed(state.iterations() * 2 * first.GetIndexCount() / 3);
}

void NumPyMergeMeshes(benchmark::State& state)
{
    const MeshGeometry ball = MakeBall(state.range(0));
    RunPeer(state, "merge " + std::to_string(ball.GetVertexCount()) + " " + std::to_string(ball.GetIndexCount()));
    state.SetItemsProcessed(state.iterations() * 2 * ball.GetIndexCount() / 3);
}
} // namespace

BENCHMARK(SplitMesh)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitStraddling)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(NumPySplitStraddling)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(VtkClipMesh)->Arg(1'000'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MergeMeshes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(NumPyMergeMeshes)->Arg(1'000'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
