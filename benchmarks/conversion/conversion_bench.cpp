// Files go to the temporary folder; point TMPDIR at a memory file system to leave the disk out.

#include "foundation/voxels/conversion/conversiondriver.h"
#include "foundation/voxels/imagefiles/tifffile.h"
#include "foundation/voxels/readers/dicom/slicechoice.h"
#include "foundation/voxels/readers/readerfactories.h"
#include "projectfileio/project.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <glm/gtc/quaternion.hpp>

#include <random>

namespace
{
constexpr glm::ivec3 k_stackSize{1024, 1024, 256};
constexpr int64_t k_stackBytes = int64_t{k_stackSize.x} * k_stackSize.y * k_stackSize.z * sizeof(uint16_t);

struct ScratchFolder
{
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() { fs::remove_all(path); }

    const fs::path path = fs::temp_directory_path() / fs::unique_path("tevoran-%%%%%%%%");
};

/// A ball of noisy 12-bit tissue on a black ground, which compresses about as a real specimen does.
std::string WriteStack(const fs::path& path, glm::ivec3 size)
{
    std::minstd_rand random;
    std::vector<uint16_t> plane(static_cast<size_t>(size.x) * size.y);
    TIFFFile file(path.string(), "w8");
    for (int z = 0; z < size.z; ++z)
    {
        for (int i = 0; i < std::ssize(plane); ++i)
        {
            const glm::vec3 p = glm::vec3(i % size.x, i / size.x, z) / glm::vec3(size) - 0.5f;
            plane[i] = glm::dot(p, p) < 0.2f ? 2000 + random() % 128 : 0;
        }
        TIFFSetField(file, TIFFTAG_IMAGEWIDTH, size.x);
        TIFFSetField(file, TIFFTAG_IMAGELENGTH, size.y);
        TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        file.Check(TIFFWriteEncodedStrip(file, 0, plane.data(), std::ssize(plane) * 2) > 0 && TIFFWriteDirectory(file),
                   "cannot write the stack");
    }
    return path.string();
}

const std::string& GetStack()
{
    static const ScratchFolder s_folder;
    static const std::string s_path = WriteStack(s_folder.path / "stack.tif", k_stackSize);
    return s_path;
}

ProjectIO::Project ConvertStack(const fs::path& folder, uint64_t memoryLimit)
{
    const ProjectIO::Project project = ProjectIO::CreateProject(folder, "stack");
    ConversionDriver driver;
    driver.SetInput(OpenTIFF(GetStack()));
    driver.SetOutput(project);
    driver.SetRAMLimit(memoryLimit);
    driver.Start();
    if (!driver.GetError().empty())
        throw std::runtime_error(driver.GetError());
    return project;
}

void ReadAllPlanes(const std::string& path)
{
    DataProvider source = OpenTIFF(path);
    const glm::ivec3 size = source.GetSize();
    for (int z = 0; z < size.z; ++z)
        benchmark::DoNotOptimize(source.ReadBlock({0, 0, z}, {size.x, size.y, 1}, 0));
}

void ReadTiffPlanes(benchmark::State& state)
{
    const std::string& stack = GetStack();
    for (auto _ : state)
        ReadAllPlanes(stack);
    state.SetBytesProcessed(state.iterations() * k_stackBytes);
}

/// Pages per second should not fall as the stack grows.
void ReadTiffPages(benchmark::State& state)
{
    const ScratchFolder folder;
    const std::string stack = WriteStack(folder.path / "pages.tif", {8, 8, state.range(0)});
    for (auto _ : state)
        ReadAllPlanes(stack);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void DownSample(benchmark::State& state)
{
    const Raster block =
        Raster::ConstructEmpty(static_cast<Raster::DataType>(state.range(0)), {256, 256, 128}).Inverse();
    for (auto _ : state)
        benchmark::DoNotOptimize(block.DownSample2X());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.GetDataSize()));
}

/// The argument is the memory limit in MiB; the smaller one makes slabs spill.
void Convert(benchmark::State& state)
{
    GetStack();
    for (auto _ : state)
        ConvertStack(ScratchFolder().path, state.range(0) << 20);
    state.SetBytesProcessed(state.iterations() * k_stackBytes);
}

void ReadBlocks(benchmark::State& state)
{
    const ScratchFolder folder;
    ProjectIO::Project project = ConvertStack(folder.path, 2048ull << 20);
    int64_t bytes = 0;
    for (auto _ : state)
        for (int node = 0; node < ProjectIO::GetNodeCount(project.GetPyramidHeight()); ++node)
            bytes += static_cast<int64_t>(project.GetBlockSynchronous(0, node, {}, false).GetDataSize());
    state.SetBytesProcessed(bytes);
}

/// A plane of 512 x 512 samples whose corner lies at `corner`.
Dicom::Slice MakeSlice(int64_t number, const Dicom::Orientation& orientation, glm::vec3 corner)
{
    Dicom::Slice slice;
    slice.path = std::to_string(number);
    slice.orientation = orientation;
    slice.position = corner;
    slice.shape = {512, 512, 16, 1};
    return slice;
}

void ChooseEverySlice(benchmark::State& state, const std::vector<Dicom::Slice>& slices)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Dicom::ChooseSlices(slices));
    state.SetItemsProcessed(state.iterations() * std::ssize(slices));
}

/// The argument is the slices of a DICOM series that turns 0.05 degrees a slice, as motion correction writes it, four
/// of them missing in a row.
void ChooseDriftingSlices(benchmark::State& state)
{
    std::vector<Dicom::Slice> slices;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        if (i >= 100 && i < 104)
            continue;
        const glm::quat turn =
            glm::angleAxis(glm::radians(0.05f * static_cast<float>(i)), glm::vec3(0.27f, 0.53f, 0.8f));
        slices.push_back(MakeSlice(i, {turn * glm::vec3(1, 0, 0), turn * glm::vec3(0, 1, 0)},
                                   turn * glm::vec3(0, 0, 0.5f * static_cast<float>(i))));
    }
    ChooseEverySlice(state, slices);
}

/// Slices 1/8 mm apart across a head, their corners on one face of it.
constexpr float k_thinStep = 0.125f;
constexpr float k_headCorner = -128;
const Dicom::Orientation k_axial{{1, 0, 0}, {0, 1, 0}};

/// The arguments are the slices of each of two stacks of one DICOM series, an axial one and a coronal one, and
/// whether the coronal one comes first among the files.
void ChooseSlicesOfTwoStacks(benchmark::State& state)
{
    const Dicom::Orientation coronal{{1, 0, 0}, {0, 0, -1}};
    std::vector<Dicom::Slice> axialSlices, coronalSlices;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        const float place = k_headCorner + k_thinStep * static_cast<float>(i);
        axialSlices.push_back(MakeSlice(i, k_axial, {k_headCorner, k_headCorner, place}));
        coronalSlices.push_back(MakeSlice(state.range(0) + i, coronal, {k_headCorner, place, -k_headCorner}));
    }
    if (state.range(1))
        std::swap(axialSlices, coronalSlices);
    axialSlices.insert(axialSlices.end(), coronalSlices.begin(), coronalSlices.end());
    ChooseEverySlice(state, axialSlices);
}

/// The argument is the localizers, of random orientations and lying anywhere in the head, among the files of 2,000
/// axial slices.
void ChooseSlicesAmongLocalizers(benchmark::State& state)
{
    constexpr int64_t k_slices = 2000;
    std::minstd_rand random;
    std::uniform_real_distribution<float> anywhere(k_headCorner, -k_headCorner);
    const auto direction = [&] {
        return glm::normalize(glm::vec3(anywhere(random), anywhere(random), anywhere(random)));
    };
    std::vector<Dicom::Slice> slices;
    for (int64_t i = 0; i < k_slices; ++i)
    {
        const float place = k_headCorner + k_thinStep * static_cast<float>(i);
        slices.push_back(MakeSlice(i, k_axial, {k_headCorner, k_headCorner, place}));
    }
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        const glm::vec3 rows = direction();
        const glm::vec3 columns = glm::normalize(glm::cross(rows, direction()));
        const glm::vec3 corner{anywhere(random), anywhere(random), anywhere(random)};
        const auto at = slices.begin() + static_cast<ptrdiff_t>(random() % slices.size());
        slices.insert(at, MakeSlice(k_slices + i, {rows, columns}, corner));
    }
    ChooseEverySlice(state, slices);
}

/// The argument is the slices of a DICOM series that all lie at one place, their positions written to 2 decimals and
/// rounded apart by their writer, as "5.00" and "5.01" in turn.
void ChooseRoundedRepeats(benchmark::State& state)
{
    std::vector<Dicom::Slice> slices;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        Dicom::Slice slice = MakeSlice(i, k_axial, {-10, -10, i % 2 ? 5.01f : 5.0f});
        slice.instance = static_cast<int32_t>(i + 1);
        slice.positionDigits = glm::vec3(0.01f);
        slices.push_back(slice);
    }
    ChooseEverySlice(state, slices);
}

/// The argument is the repeats of 40 positions 3 mm apart of a DICOM series, as an fMRI or perfusion series written as
/// single slices holds them, each repeat turned 0.01 degrees more about x through the isocentre, as prospective motion
/// correction writes it, where the second argument is 1, or held still.
void StackRepeatedSlices(benchmark::State& state)
{
    constexpr int64_t k_positions = 40;
    std::vector<Dicom::Slice> slices;
    for (int64_t repeat = 0; repeat < state.range(0); ++repeat)
    {
        const float degrees = state.range(1) ? 0.01f * static_cast<float>(repeat) : 0;
        const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0));
        for (int64_t i = 0; i < k_positions; ++i)
        {
            const glm::vec3 centre = turn * glm::vec3(0, 0, 3 * static_cast<float>(i - k_positions / 2));
            const glm::vec3 rows = turn * glm::vec3(1, 0, 0), columns = turn * glm::vec3(0, 1, 0);
            Dicom::Slice slice =
                MakeSlice(repeat * k_positions + i, {rows, columns}, centre + k_headCorner * (rows + columns));
            slice.instance = static_cast<int32_t>(repeat * k_positions + i + 1);
            slice.pixelSpacing = glm::vec2(0.5f);
            slice.positionDigits = glm::vec3(0.01f);
            slices.push_back(slice);
        }
    }
    const glm::vec3 normal =
        Dicom::FindSliceNormal(slices.front().orientation.rows, slices.front().orientation.columns);
    for (auto _ : state)
        benchmark::DoNotOptimize(Dicom::StackSlices(slices, normal));
    state.SetItemsProcessed(state.iterations() * std::ssize(slices));
}
} // namespace

BENCHMARK(ReadTiffPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTiffPages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(DownSample)
    ->Arg(Raster::R8)
    ->Arg(Raster::R16)
    ->Arg(Raster::RGB8)
    ->Arg(Raster::RF)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Convert)->Arg(4096)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(ChooseDriftingSlices)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(ChooseSlicesOfTwoStacks)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(ChooseSlicesAmongLocalizers)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(ChooseRoundedRepeats)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(StackRepeatedSlices)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);
