// Supervoxels of bright blobs in 16-bit cubes of 64, 128 and 256 voxels a side, beside scikit-image's slic over the
// same voxels with the same mask, spacing, compactness and count.

#include "foundation/voxels/imageprocessing/supervoxels/slic.h"
#include "platform/fs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace
{
// The script is passed only a side length, so its own copies of these three values must be changed
// together with them.
constexpr glm::vec3 k_spacing{0.5f, 1.0f, 2.0f};
constexpr float k_compactness = 0.1f;
constexpr int k_segments = 1000;

// A default-made case, whose data raster is not valid, stands for blobs that could not be made.
struct Case
{
    Raster data, mask;
};

/// Empty rasters when the generator does not run.
Case LoadBlobs(int side)
{
    const std::string path = (fs::temp_directory_path() / ("tevoran-blobs-" + std::to_string(side) + ".raw")).string();
    if (std::system(("/usr/bin/python3 " BLOBS_SCRIPT " write " + std::to_string(side) + " " + path).c_str()) != 0)
        return {};
    std::ifstream file(path, std::ios::binary);
    // The voxels start after a four-byte header, which is not needed here because the side is
    // already known.
    file.ignore(sizeof(int32_t));
    Case blobs{Raster::ConstructEmpty(Raster::R16, glm::ivec3(side)),
               Raster::ConstructEmpty(Raster::R8, glm::ivec3(side))};
    // The file holds all the data and then all the mask, each with x running fastest and z
    // slowest. For a side of 64 that is 64 * 64 = 4096 rows per raster. Swapping the rasters or
    // the loops would scramble the voxels without any error.
    for (Raster* raster : {&blobs.data, &blobs.mask})
        for (int z = 0; z < side; ++z)
            for (int y = 0; y < side; ++y)
                file.read(reinterpret_cast<char*>(raster->GetScanLinePtr(y, z)),
                          std::streamsize(raster->GetScanLineSize()));
    fs::remove(path);
    // A read past the end leaves the stream failed, so a file that is too short gives an empty
    // case, not a half-filled one.
    return file ? blobs : Case{};
}

const Case& Blobs(int side)
{
    // Each side is generated once and then reused, and a failed attempt is remembered too. Adding
    // to a std::map does not move its elements, so references returned earlier stay valid.
    static std::map<int, Case> cases;
    auto found = cases.find(side);
    if (found == cases.end())
        found = cases.emplace(side, LoadBlobs(side)).first;
    return found->second;
}

void Supervoxels(benchmark::State& state)
{
    const Case& blobs = Blobs(int(state.range(0)));
    if (!blobs.data.Valid())
        return state.SkipWithError("The blobs were not made (python3-numpy)");
    for (auto _ : state)
        benchmark::DoNotOptimize(SegmentSupervoxels(blobs.data, blobs.mask, k_spacing, k_compactness, k_segments));
    // An item is a voxel: a side of 128 counts 2,097,152 per iteration. ScikitImageSlic counts the
    // same way, so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0) * state.range(0));
}

void ScikitImageSlic(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::string command = "/usr/bin/python3 " BLOBS_SCRIPT " time " + std::to_string(state.range(0));
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        // The checks run in this order: the pipe must open, a number must be read, and pclose then
        // waits for the script and returns its status. A script that prints a time but exits with
        // an error is therefore still refused.
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("scikit-image did not run");
        // The time is the one the script reports, not the life of the process started here.
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0) * state.range(0));
}
} // namespace

BENCHMARK(Supervoxels)->Arg(64)->Arg(128)->Arg(256)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ScikitImageSlic)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
