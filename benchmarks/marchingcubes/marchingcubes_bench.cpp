// Marching cubes over a brain mask of 256 voxels a side, in 64 blocks as the mesh manager meshes it, on one thread and
// on the workers, beside scikit-image's marching cubes over the same mask.

#include "platform/fs.h"
#include "support/data/maskvolumes.h"
#include "taskmanager/taskmanager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
constexpr int k_blocksPerAxis = 4;

std::string MaskPath() { return (fs::temp_directory_path() / "tevoran-brain-mask.raw").string(); }

/// Empty when the template is not installed.
Raster LoadBrainMask()
{
    const std::string path = MaskPath();
    if (std::system(("/usr/bin/python3 " BRAIN_MASK_SCRIPT " write " + path).c_str()) != 0)
        return {};
    std::ifstream file(path, std::ios::binary);
    glm::ivec3 size;
    file.read(reinterpret_cast<char*>(&size), sizeof size);
    const std::vector<char> voxels{std::istreambuf_iterator<char>(file), {}};
    Raster mask = Raster::ConstructEmpty(Raster::R8, size);
    for (int row = 0; row < size.y * size.z; ++row)
        std::memcpy(mask.Row<uint8_t>(row % size.y, row / size.y), &voxels[size_t(row) * size.x], size.x);
    return mask;
}

const Raster& BrainMask()
{
    static const Raster mask = LoadBrainMask();
    return mask;
}

void MarchingCubesOverBlocks(benchmark::State& state)
{
    if (!BrainMask().Valid())
        return state.SkipWithError("No brain template (mricron-data)");
    uint64_t triangles = 0;
    for (auto _ : state)
        triangles = MaskVolumes::Mesh(BrainMask(), k_blocksPerAxis)->triangleCount;
    state.counters["triangles"] = double(triangles);
}

/// As the mesh manager runs it: the blocks on a pool of workers, then the assembly on one.
void MarchingCubesOnWorkers(benchmark::State& state)
{
    if (!BrainMask().Valid())
        return state.SkipWithError("No brain template (mricron-data)");
    TaskManager workers;
    for (auto _ : state)
    {
        MarchingCubesResults results;
        results.Reset(false);
        for (int k = 0; k < k_blocksPerAxis * k_blocksPerAxis * k_blocksPerAxis; ++k)
            workers.PushTask([&results, k] { MaskVolumes::ExtractBlock(BrainMask(), k_blocksPerAxis, k, results); });
        workers.WaitUntilIdle();
        benchmark::DoNotOptimize(MarchingCubes::AssembleMesh(results, false, 1));
    }
}

void ScikitImageMarchingCubes(benchmark::State& state)
{
    if (!BrainMask().Valid())
        return state.SkipWithError("No brain template (mricron-data)");
    for (auto _ : state)
    {
        FILE* pipe = popen(("/usr/bin/python3 " BRAIN_MASK_SCRIPT " time " + MaskPath()).c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("scikit-image did not run");
        state.SetIterationTime(seconds);
    }
}
} // namespace

BENCHMARK(MarchingCubesOverBlocks)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(MarchingCubesOnWorkers)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScikitImageMarchingCubes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
