// A scatter plot is rebuilt whenever its table or its choice of columns changes, and updated, which draws it, every
// frame. Both must grow linearly with the rows of the table.

#include "foundation/multivariatedata/mvdloader.h"
#include "foundation/multivariateplot/mvdvisualization.h"
#include "support/application/apptest.h"
#include "zrframework/zrgl/zrgl.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr int k_columns = 4;

/// Four number columns: three for the axes and one for the colour.
MVD::Loader Table(int rows)
{
    MVD::Loader::Columns columns;
    for (int c = 0; c < k_columns; ++c)
        columns.push_back(std::make_shared<MVD::FloatColumn>("m" + std::to_string(c)));
    MVD::Loader table("cells", columns);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-100, 100);
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    for (const size_t row : MVD::RowsInKeyOrder(size_t(rows)))
    {
        keys.push_back(MVD::RowKey(row));
        for (int c = 0; c < k_columns; ++c)
            texts.push_back(std::to_string(value(random)));
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    table.AddRows(keys, views);
    return table;
}

/// The running application, with a plot of that many rows in view.
class PlotScene : public AppTest
{
public:
    explicit PlotScene(int rows) : m_plot(GetCore().GetSceneServices(), GetCore().GetSessionServices(), Table(rows))
    {
        m_plot.Rebuild();
        m_plot.GetData().SetModified(false);
        Step();
    }

    MVD::Visualization& Plot() { return m_plot; }
    void DrawFrame() { RunFrames(); }

private:
    void TestBody() override {}

    MVD::Visualization m_plot;
};

void PlotRebuild(benchmark::State& state)
{
    PlotScene scene(int(state.range(0)));
    for (auto _ : state)
        scene.Plot().Rebuild();
    state.SetComplexityN(state.range(0));
}

/// The plot's update alone; each frame after it takes what it drew away again.
void PlotUpdate(benchmark::State& state)
{
    PlotScene scene(int(state.range(0)));
    for (auto _ : state)
    {
        scene.Plot().Update();
        glFinish();
        state.PauseTiming();
        scene.DrawFrame();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
} // namespace

BENCHMARK(PlotRebuild)
    ->Arg(2000)
    ->Arg(6000)
    ->Arg(20000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(PlotUpdate)
    ->Arg(2000)
    ->Arg(6000)
    ->Arg(20000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
