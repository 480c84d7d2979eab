// A frame in the headset while both hands hold the cut plane tool with its raw data patch shown and all ten cuts of the
// volume outlined, against the same frame with the hands holding nothing that draws; the first should cost at most a
// quarter more. The user is scripted as in the tool tests.

#include "core.h"
#include "menustates/menustatemachine.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/tools/cutplane/cutplane.h"
#include "toolchain/tools/cutplane/cutplanesettings.h"
#include "toolchain/tooltest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace
{
constexpr int k_frames = 31;
constexpr int k_cuts = 10;
constexpr glm::ivec3 k_stackSize{128};

/// The scripted user, with a volume cut ten times, each hand holding `tool`.
class ViewToolsFrame : public ToolTest
{
public:
    explicit ViewToolsFrame(const char* tool)
    {
        m_headset.eyeSize = glm::ivec2(600);
        Open({.voxels = TestVolume::Ball(glm::vec3(64), 50), .size = k_stackSize, .pyramidHeight = 1});
        EnterVR();
        CutTenTimes();
        for (const bool right : {true, false})
            GetCore().GetMenuStateMachine()->SelectTool(right, tool);
        Step();
        for (const bool right : {true, false})
            if (CutPlane* cuts = Tools().GetHeldTool(right)->GetComponent<CutPlane>())
            {
                cuts->SetShowAllPlanes(true);
                if (!CutPlaneSettings::GetBool(CutPlaneSettings::k_showPatch, right))
                    cuts->ToggleRawDataPatch();
            }
        MoveTip(Right, {0.05f, -0.1f, 1.25f});
        MoveTip(Left, {-0.05f, -0.1f, 1.15f});
        RunFrames(30);
    }

    /// Updates and draws a frame, and returns its seconds.
    double TimeFrame()
    {
        const auto start = std::chrono::steady_clock::now();
        RunFrames();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    void TestBody() override {}

    /// Planes through the volume at ten tilts, each kept as the next is made.
    void CutTenTimes()
    {
        VoxelProject& volume = Volume();
        for (int cut = 0; cut < k_cuts; ++cut)
        {
            const float angle = glm::radians(36.0f * float(cut));
            volume.SetCutPlaneObject({std::cos(angle), std::sin(angle), 0.3f, 40 - 5.0f * float(cut)});
            volume.NextCutplaneObject();
        }
    }
};

/// The argument: 0 for the hands holding the transform tool, 1 for both holding the cut plane tool.
void MedianFrame(benchmark::State& state)
{
    ViewToolsFrame frame(state.range(0) ? "CutplaneTool" : "transformTool");
    for (auto _ : state)
    {
        std::array<double, k_frames> seconds;
        for (double& each : seconds)
            each = frame.TimeFrame();
        std::ranges::sort(seconds);
        state.SetIterationTime(seconds[k_frames / 2]);
    }
}
} // namespace

BENCHMARK(MedianFrame)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
