// Registering a turned and shifted brain onto the original, beside the registration program run by hand on the same
// volumes and parameter maps: the registration's own reading, writing and rescaling must add at most a tenth.

#include "configsettings/configmanager.h"
#include "foundation/voxels/imageprocessing/registration/elastixregistration.h"
#include "platform/fs.h"
#include "support/graphics/gltest.h"

#include <benchmark/benchmark.h>

#include <itkImage.h>
#include <itkImageFileWriter.h>
#include <itkImageSeriesReader.h>
#include <itkMetaImageIOFactory.h>
#include <itkTIFFImageIOFactory.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
using Volume = itk::Image<float, 3>;

/// The brain and its moved copy as slices, made once; empty if the fixture could not make them.
const fs::path& BrainFolder()
{
    // The lambda runs once, on the first call, so both benchmarks share one folder and the fixture
    // is made outside their timed spans. A failure is kept as well: the path stays empty for the
    // rest of the run, and callers must test for that before using it.
    static const fs::path folder = [] {
        const fs::path made = fs::temp_directory_path() / fs::unique_path("tevoran-bench-brain-%%%%-%%%%");
        const std::string command = FIXTURES_COMMAND " brain " + made.string() + " > /dev/null";
        return std::system(command.c_str()) == 0 ? made : fs::path();
    }();
    return folder;
}

std::vector<std::string> Slices(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().string());
    // A directory iterator promises no order, while the slices' order is what stacks them into a
    // volume. The comparison is by character, so slice10 would come before slice2: the numbers in
    // the file names need leading zeros.
    std::ranges::sort(files);
    return files;
}

/// The series as the registration hands it to the program: a float MetaImage.
void WriteAsMetaImage(const fs::path& slices, const fs::path& target)
{
    auto reader = itk::ImageSeriesReader<Volume>::New();
    reader->SetFileNames(Slices(slices));
    auto writer = itk::ImageFileWriter<Volume>::New();
    writer->SetFileName(target.string());
    writer->SetInput(reader->GetOutput());
    // ITK's pipeline is lazy: the lines above only connect it, and the slices are read when the
    // writer's update asks the reader for its output.
    writer->Update();
}

void Registration(benchmark::State& state)
{
    MountDataArchive();
    ConfigManager::SetStringVariable("elastixProgram", "elastix");
    const fs::path& brain = BrainFolder();
    if (brain.empty())
        return state.SkipWithError("the brain could not be made (mricron-data, python3-nibabel, python3-tifffile)");
    for (auto _ : state)
    {
        ElastixRegistration registration;
        registration.AddImageSeries(Slices(brain / "fixed"));
        registration.AddImageSeries(Slices(brain / "moving"));
        // The clock starts once the slices are listed and both series added, so it covers the call
        // that writes the registered files and the wait for it to finish.
        const auto start = std::chrono::steady_clock::now();
        registration.WriteRegisteredFiles({(brain / "fixed.nii").string(), (brain / "moving.nii").string()});
        // Completion is seen only by polling, so the measured time can run over by about one sleep
        // of 2 ms, which is little beside a registration.
        while (registration.GetProgress() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The loop above ends on progress alone, which does not tell success from failure, so the
    // result is looked for on disk.
    if (!fs::exists(brain / "moving.nii"))
        state.SkipWithError("the registration wrote nothing");
}

void ElastixByHand(benchmark::State& state)
{
    const fs::path& brain = BrainFolder();
    if (brain.empty())
        return state.SkipWithError("the brain could not be made (mricron-data, python3-nibabel, python3-tifffile)");
    // ITK picks a file format through its registered factories: TIFF for reading the slices,
    // MetaImage for writing the .mha files. Both must be registered before the conversions below.
    itk::TIFFImageIOFactory::RegisterOneFactory();
    itk::MetaImageIOFactory::RegisterOneFactory();
    // The conversion happens before the loop, so this benchmark times the bare program, while
    // Registration's span also holds the reading and writing around it.
    WriteAsMetaImage(brain / "fixed", brain / "fixed.mha");
    WriteAsMetaImage(brain / "moving", brain / "moving.mha");
    const fs::path output = brain / "by-hand";
    // elastix does not create its output folder and stops if it is missing.
    fs::create_directories(output);
    const std::string maps = PARAMETER_MAPS;
    // The order of the -p options matters: elastix runs the maps one after another, each starting
    // from the transform found before it, from a shift through an affine fit to a local
    // deformation.
    const std::string command = "elastix -f " + (brain / "fixed.mha").string() + " -m " +
                                (brain / "moving.mha").string() + " -out " + output.string() + " -p " + maps +
                                "/Translation.txt -p " + maps + "/Affine.txt -p " + maps + "/BSpline.txt > /dev/null";
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return state.SkipWithError("elastix did not run");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
} // namespace

BENCHMARK(Registration)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ElastixByHand)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
