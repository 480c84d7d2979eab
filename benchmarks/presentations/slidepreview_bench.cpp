// The podium's slide preview rebuilds its row whenever the active slides change: it decodes every slide and uploads
// it. That must stay linear in the slides and within twice the time Pillow takes to decode the same files alone.

#include "core.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "stage/slidefiles.h"
#include "stage/slidepreview.h"
#include "support/application/apptest.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgl/zrgl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
constexpr glm::ivec2 k_slideSize{1280, 720};

/// A slide as a presenter exports one: a soft background, bands of dark marks like lines of text, and some grain.
Raster MakeSlide(int index)
{
    Raster slide = Raster::ConstructEmpty(Raster::RGB8, {k_slideSize, 1});
    for (int y = 0; y < k_slideSize.y; ++y)
    {
        uint8_t* row = slide.Row<uint8_t>(y);
        const bool isTextLine = y > 120 && (y / 18) % 2 == 0;
        for (int x = 0; x < k_slideSize.x; ++x)
        {
            const uint32_t grain =
                (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(index) * 83492791u) % 9;
            const bool isMark = isTextLine && x > 100 && x < 1180 && ((x / 7 + y / 18 + index) % 5 != 0);
            const uint8_t shade = isMark ? 30 : uint8_t(200 + 40 * y / k_slideSize.y);
            row[3 * x] = uint8_t(shade + grain);
            row[3 * x + 1] = uint8_t(shade - (index * 5) % 40 + grain);
            row[3 * x + 2] = uint8_t(isMark ? 40 : 250 - 30 * x / k_slideSize.x);
        }
    }
    return slide;
}

/// An application whose active slides are `count` such pictures.
class SlideShow : public AppTest
{
public:
    explicit SlideShow(int count)
    {
        boost::filesystem::create_directories(SlideFiles::Folder());
        for (int i = 0; i < count; ++i)
            ZR::ReplaceFile(SlideFiles::Folder() / ("slide" + std::to_string(i) + ".png"),
                            SlideFiles::PNGOf(MakeSlide(i)));
        SlideFiles::Activate(GetCore());
    }

    SlidePreview& Preview() { return dynamic_cast<SlidePreview&>(*GetCore().GetPreview()); }

private:
    void TestBody() override {}
};

void SlidePreviewRefresh(benchmark::State& state)
{
    SlideShow show(int(state.range(0)));
    for (auto _ : state)
    {
        show.Preview().Refresh();
        glFinish();
    }
    state.SetComplexityN(state.range(0));
}

void PillowDecode(benchmark::State& state)
{
    SlideShow show(int(state.range(0)));
    const std::string command = "/usr/bin/python3 " PILLOW_SCRIPT " " + SlideFiles::Folder().string();
    for (auto _ : state)
    {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0)
            return state.SkipWithError("Pillow did not run");
        state.SetIterationTime(seconds);
    }
}
} // namespace

BENCHMARK(SlidePreviewRefresh)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(PillowDecode)->Arg(20)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
