// Building the lists of the mesh tools' menus, which must take linear time in the number of tags: the review menu's
// rows and the mesh selector's opacity sliders.

#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "menustates/menustatemachine.h"
#include "menustates/meshreviewmenustate.h"
#include "projectfileio/project.h"
#include "support/application/volumetest.h"
#include "toolchain/tool.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolfactory/toolfactory.h"
#include "toolchain/tools/meshselector/meshselectortoolmenuhandler.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <benchmark/benchmark.h>

namespace
{
/// A volume whose meshes carry `tagCount` tags, each with an opacity of its own.
struct Scene : VolumeTest
{
    explicit Scene(int tagCount)
    {
        Open(TestVolume{});
        ProjectIO::Project project = Volume().GetProjectFile();
        const std::string experiment = project.GetCurrentExperiment();
        for (int i = 0; i < tagCount; ++i)
            project.CreateTag(experiment, "tag " + std::to_string(i));
        Volume().ReinjectDB();
        Step();
        MeshManager& manager = *Volume().GetMeshManager();
        for (int i = 0; i < tagCount; ++i)
            manager.SetTagOpacity("tag " + std::to_string(i), float(i % 100) / 100, false);
        Volume().GetMeshSetPtr()->SetReviewMode(true);
    }

    MenuStateMachine& Machine() { return *GetCore().GetMenuStateMachine(); }

    /// Loads the review menu, which lists every tag in its first update, and takes it away again.
    void ShowReviewList()
    {
        Machine().PushState<MeshReviewMenuState>();
        Machine().GetCurrentState()->Update(0, nullptr);
        Machine().PopState();
    }

    MeshSelectorToolMenuHandler& Selector()
    {
        return *App()
                    .GetToolchain()
                    ->GetToolFactory()
                    .FindTool("MeshSelectorTool", true)
                    ->GetComponent<MeshSelectorToolMenuHandler>();
    }

    void TestBody() override {}
};

void BuildReviewList(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    for (auto _ : state)
        scene.ShowReviewList();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BuildSelectorList(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    MeshSelectorToolMenuHandler& selector = scene.Selector();
    for (auto _ : state)
    {
        std::unique_ptr<GUIActor> menu = selector.OpenMenu();
        if (!menu)
            state.SkipWithError("The menu did not load");
        selector.CloseMenu();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BuildReviewList)->Arg(1000)->Arg(10'000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BuildSelectorList)->Arg(100)->Arg(1000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
