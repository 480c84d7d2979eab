// The CSV import of a multivariate table beside pandas.read_csv on the same file, the counter's point filter beside
// cKDTree's query_ball_point at twice the kernel radius on the same points, and the counter's CPU climb and filter
// of a distance field beside scikit-image's peak_local_max on the same field.

#include "foundation/multivariatedata/mvdloader.h"
#include "foundation/voxels/autoannotation/autocounting/climber.h"
#include "foundation/voxels/raster.h"
#include "platform/fs.h"
#include "projectfileio/dbaccessor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace
{
constexpr int k_columns = 8;
constexpr glm::vec3 k_kernel(3);

std::string TempPath(const std::string& name)
{
    return (fs::temp_directory_path() / ("tevoran-bench-" + name)).string();
}

/// An id, six numbers and a category per row.
const std::string& Table(int rows)
{
    // One file per row count, shared by the import and its pandas peer, so both read the same
    // bytes. References into a `std::map` stay valid when later entries are added, which lets
    // callers keep the returned path.
    static std::map<int, std::string> paths;
    auto found = paths.find(rows);
    if (found != paths.end())
        return found->second;
    const std::string path = TempPath("table-" + std::to_string(rows) + ".csv");
    // The fixed seed gives the same table in every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1000, 1000);
    std::ofstream file(path);
    file << "id";
    for (int c = 1; c < k_columns - 1; ++c)
        file << ",m" << c;
    file << ",kind\n";
    for (int r = 0; r < rows; ++r)
    {
        file << r;
        for (int c = 1; c < k_columns - 1; ++c)
            file << "," << value(random);
        file << ",kind" << r % 5 << "\n";
    }
    // The stream closes as the function returns, so the file is complete before a caller opens it.
    return paths.emplace(rows, path).first->second;
}

/// Clusters of end points, as climbs leave them: a few hundred objects' worth per 10^4 points.
const std::vector<glm::vec3>& EndPoints(int count)
{
    static std::map<int, std::vector<glm::vec3>> cases;
    auto found = cases.find(count);
    if (found != cases.end())
        return found->second;
    std::mt19937 random(11);
    // The side grows with the cube root of the count, which keeps the density the same at any
    // size: 1,000,000 points fill a cube of side 4000, or 64,000 cubic units per point.
    const float side = 40 * std::cbrt(float(count));
    std::uniform_real_distribution<float> position(0, side);
    std::normal_distribution<float> spread(0, 1.5f);
    std::vector<glm::vec3> points;
    glm::vec3 centre(0);
    for (int i = 0; i < count; ++i)
    {
        // A new cluster starts every 30 points, so 10,000 points make 334 clusters. Rounding puts
        // the points on whole coordinates, and several points of a cluster may coincide.
        if (i % 30 == 0)
            centre = {position(random), position(random), position(random)};
        points.push_back(glm::round(centre + glm::vec3(spread(random), spread(random), spread(random))));
    }
    // The peer's copy of the points: three floats per point, with no header. The temporary stream
    // closes at the end of this statement.
    std::ofstream(TempPath("points-" + std::to_string(count) + ".raw"), std::ios::binary)
        .write(reinterpret_cast<const char*>(points.data()), std::streamsize(points.size() * sizeof(glm::vec3)));
    return cases.emplace(count, std::move(points)).first->second;
}

/// Balls of 128 plus their scaled depth inside, 0 outside, as the counter's distance field holds them; x fastest.
const Raster& DistanceField(glm::ivec3 size)
{
    static std::map<int, Raster> cases;
    // The depth alone is the key, which holds as long as callers keep x and y fixed, as
    // `FieldSize` does with 512 by 512. A field of another width needs a wider key.
    auto found = cases.find(size.z);
    if (found != cases.end())
        return found->second;
    Raster field = Raster::ConstructEmpty(Raster::R8, size);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    std::ofstream file(TempPath("field-" + std::to_string(size.z) + ".raw"), std::ios::binary);
    std::vector<std::pair<glm::vec3, float>> balls;
    // One ball per 20,000 voxels, so a depth of 64 gives 838 balls, with radii from 2 to 5. They
    // may overlap or stick out of the field.
    for (int i = 0; i < size.x * size.y * size.z / 20000; ++i)
        balls.push_back({glm::vec3(unit(random), unit(random), unit(random)) * glm::vec3(size), 2 + 3 * unit(random)});
    std::vector<uint8_t> plane(size_t(size.x) * size.y);
    for (int z = 0; z < size.z; ++z)
    {
        std::fill(plane.begin(), plane.end(), 0);
        for (const auto& [centre, radius] : balls)
        {
            if (std::abs(centre.z - z) > radius)
                continue;
            // The bounds are clamped to the plane, so a ball across the border is cut off there
            // and does not write outside the buffer.
            for (int y = std::max(0, int(centre.y - radius)); y < std::min(size.y, int(centre.y + radius) + 1); ++y)
                for (int x = std::max(0, int(centre.x - radius)); x < std::min(size.x, int(centre.x + radius) + 1); ++x)
                {
                    // Measured from the voxel's centre, hence the half. A depth of 1 stores 128 +
                    // 20 = 148. The cap at 127 keeps the sum within a byte, and where balls
                    // overlap the larger value stays.
                    const float depth = radius - glm::distance(glm::vec3(x, y, z) + 0.5f, centre);
                    if (depth > 0)
                        plane[size_t(y) * size.x + x] = std::max<uint8_t>(plane[size_t(y) * size.x + x],
                                                                          uint8_t(128 + std::min(127.0f, 20 * depth)));
                }
        }
        // Copied row by row through the raster's own row pointers, so nothing here depends on how
        // it lays out its rows. The file gets the packed plane instead.
        for (int y = 0; y < size.y; ++y)
            std::copy_n(plane.data() + size_t(y) * size.x, size.x, field.GetScanLinePtr(y, z));
        file.write(reinterpret_cast<const char*>(plane.data()), std::streamsize(plane.size()));
    }
    return cases.emplace(size.z, field).first->second;
}

glm::ivec3 FieldSize(benchmark::State& state) { return {512, 512, int(state.range(0))}; }

/// Seconds that the peer script reports.
void TimePeer(benchmark::State& state, const std::string& arguments)
{
    // The time comes from the script's output, so benchmarks that call this must be registered
    // with `UseManualTime`.
    for (auto _ : state)
    {
        FILE* pipe = popen(("/usr/bin/python3 " PEERS_SCRIPT " " + arguments).c_str(), "r");
        double seconds = 0;
        // The order matters: the number is read first, and `pclose` then waits for the script. A
        // script that prints its seconds but exits with an error still counts as failed.
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("the peer did not run (python3-pandas, python3-scipy)");
        state.SetIterationTime(seconds);
    }
}

void IngestCSV(benchmark::State& state)
{
    const std::string& path = Table(int(state.range(0)));
    for (auto _ : state)
    {
        // A new database per iteration, so that no import meets the table of the one before.
        // Creating and destroying it is part of the measured time.
        ProjectIO::DBAccessor db = ProjectIO::DBAccessor::CreateInMemory();
        if (!MVD::Loader::IngestFromCSV(db, path, true))
            return state.SkipWithError("the import failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PandasReadCsv(benchmark::State& state)
{
    TimePeer(state, "read_csv " + Table(int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FilterPoints(benchmark::State& state)
{
    const std::vector<glm::vec3>& points = EndPoints(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Climber(glm::vec3(1), k_kernel).FilterPoints(points));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void QueryBallPoint(benchmark::State& state)
{
    // Called for its side effect, the points file that the script reads; the returned points are
    // not needed.
    EndPoints(int(state.range(0)));
    TimePeer(state, "query_ball_point " + TempPath("points-" + std::to_string(state.range(0)) + ".raw") + " " +
                        std::to_string(2 * k_kernel.x));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void ClimbAndFilter(benchmark::State& state)
{
    const Raster& field = DistanceField(FieldSize(state));
    for (auto _ : state)
    {
        // The climb's end points go straight into the filter, so the time covers both steps. The
        // field is built before the loop and does not count.
        Climber climber(glm::vec3(1), k_kernel);
        benchmark::DoNotOptimize(climber.FilterPoints(climber.ClimbOnCPU(field, glm::vec3(0), glm::vec3(1))));
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512 * state.range(0));
}

void PeakLocalMax(benchmark::State& state)
{
    const glm::ivec3 size = FieldSize(state);
    // Makes sure that the field's file exists before the peer is started.
    DistanceField(size);
    // The peer gets the spacing that a `Climber` of the same settings reports. One axis is enough
    // because voxel size and kernel are the same along x, y and z.
    const int spacing = Climber(glm::vec3(1), k_kernel).GetSpacing(glm::vec3(1)).x;
    // The sizes go slowest axis first, z, y, x, to match a file in which x runs fastest.
    TimePeer(state, "peak_local_max " + TempPath("field-" + std::to_string(size.z) + ".raw") + " " +
                        std::to_string(size.z) + " " + std::to_string(size.y) + " " + std::to_string(size.x) + " " +
                        std::to_string(spacing));
    state.SetItemsProcessed(state.iterations() * 512 * 512 * state.range(0));
}
} // namespace

BENCHMARK(ClimbAndFilter)->Arg(64)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakLocalMax)->Arg(64)->Arg(256)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IngestCSV)->Arg(20000)->Arg(200000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(PandasReadCsv)->Arg(20000)->Arg(200000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FilterPoints)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(QueryBallPoint)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
