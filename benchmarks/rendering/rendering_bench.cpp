// What `tevoran view --picture` does, on a generated stack or on the project that $TEVORAN_BENCH_PROJECT names.

#include "portrait.h"

#include "configsettings/configmanager.h"
#include "executiondriver.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "support/application/volumetest.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr glm::ivec2 k_pictureSize{1200, 800};
constexpr glm::ivec3 k_stackSize{768, 768, 384};
// Odd, so that the sorted frames have a true middle one.
constexpr int k_frames = 7;

/// A folded lump of 12-bit tissue on a black ground.
glm::vec4 Tissue(glm::ivec3 voxel, int)
{
    // The stack is mapped to a cube from -0.5 to 0.5, where the lump is a ball of radius
    // sqrt(0.2), about 0.447. In voxels that is an ellipsoid with half axes of about 343, 343 and
    // 172, so it stays clear of the stack's faces.
    const glm::vec3 p = glm::vec3(voxel) / glm::vec3(k_stackSize) - 0.5f;
    if (glm::dot(p, p) > 0.2f)
        return glm::vec4(0);

    // Each component is a triangle wave between 0 and 0.5, so the sum is at most 1.5 and the value
    // at most 1.5 / 24 = 1/16. A sixteenth of a 16-bit range is 4096 levels, hence the 12 bits.
    const glm::vec3 wave = glm::abs(glm::fract(p * 9.0f) - 0.5f);
    return glm::vec4((wave.x + wave.y + wave.z) / 24);
}

const fs::path& GetProject()
{
    // Chosen or written once, then shared by both benchmarks. They call this before starting a
    // clock, so generating the stack is never part of a result.
    static const fs::path s_project = []() -> fs::path {
        if (const char* given = std::getenv("TEVORAN_BENCH_PROJECT"))
            return given;
        return TestVolume{.voxels = Tissue, .size = k_stackSize, .type = Raster::R16, .pyramidHeight = 2}.Write();
    }();
    return s_project;
}

// The application returned belongs to the driver, so the driver must outlive every use of the
// reference. Throws if start-up fails or there is no GLFW, and neither benchmark catches it.
qzApplication& Start(ExecutionDriver& driver)
{
    ConfigManager::SetPersistent(false);
    driver.GetApp()->SetVoiceWanted(false);
    if (driver.Initialize(false) != 0 || !driver.GetApp()->GetHasGlfw())
        throw std::runtime_error("This benchmark needs a display");
    return *driver.GetApp();
}

/// From nothing, start-up included, to a picture in which no block is missing.
void FirstPicture(benchmark::State& state)
{
    const fs::path& project = GetProject();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // The driver is built inside the timed span because start-up is part of the measure. The
        // portrait is declared after it and so destroyed first, and both are torn down after the
        // time has been taken.
        ExecutionDriver driver;
        Portrait portrait(Start(driver), project, k_pictureSize);
        portrait.WaitForBlocks();
        benchmark::DoNotOptimize(portrait.Render());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

/// The volume turns by five degrees between frames. The argument is the render: 0 volume, 1 surface.
void MedianFrame(benchmark::State& state)
{
    const fs::path& project = GetProject();
    ExecutionDriver driver;
    qzApplication& app = Start(driver);
    Portrait portrait(app, project, k_pictureSize);
    portrait.GetVolume().GetRenderSchemes()->ActivateRender(int(state.range(0)));
    portrait.WaitForBlocks();
    // One untimed picture, so that work done only for the first one does not count as a frame.
    portrait.Render();

    for (auto _ : state)
    {
        std::array<double, k_frames> frames;
        for (double& seconds : frames)
        {
            // Turning comes before the clock starts: a frame is the update and the render. One
            // iteration turns the volume by 7 * 5 = 35 degrees.
            portrait.GetVolume().GetTransformation()->Rotate(glm::rotate(glm::mat4(1), glm::radians(5.0f), {0, 1, 0}));
            const auto start = std::chrono::steady_clock::now();
            app.Update(0);
            benchmark::DoNotOptimize(portrait.Render());
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::ranges::sort(frames);
        // Index 7 / 2 = 3 is the fourth of seven sorted times, so a single slow frame does not
        // shift the result.
        state.SetIterationTime(frames[k_frames / 2]);
    }
}
} // namespace

BENCHMARK(FirstPicture)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MedianFrame)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
