// While the tracing tool links 100,000 counting points into its helper graph, the user goes on placing nodes, and the
// calculation must not hold up the frames: none may take longer than twice the median frame.

#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/swcmanager/swcmanager.h"
#include "menustates/menustatemachine.h"
#include "toolchain/tools/swc/swctoollogic.h"
#include "toolchain/tooltest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int k_points = 100'000;
constexpr float k_helperRadius = 0.5f;
/// A node is placed every this many frames: a press, a release, and the tip moving on.
constexpr int k_framesPerNode = 6;
constexpr int k_quietFrames = 120;
/// Small, so that the software renderer's fill does not hide what the frame thread waits for.
constexpr glm::ivec2 k_eyeSize{96, 96};

enum class FrameKind
{
    Updated,
    UpdatedAndDrawn
};

/// The scripted user of the tool tests, driven one drawn frame at a time.
class TracingUser final : public ToolTest
{
public:
    explicit TracingUser(FrameKind kind) : m_kind(kind)
    {
        m_headset.eyeSize = k_eyeSize;
        SetWindowSize(k_eyeSize);
        Open();
        EnterVR();
        GetCore().GetMenuStateMachine()->SelectTool(true, "SWCTool");
        Step();
        FillCountingPoints();
        Volume().GetSWCManager()->SetHelperGraphRadius(k_helperRadius);
    }

    void TestBody() override {}

    SWCToolLogic& Logic() { return *Tools().GetToolFactory().FindTool("SWCTool", true)->GetComponent<SWCToolLogic>(); }

    /// One frame of a user who places a node every few frames along a line through the volume.
    /// Returns its seconds.
    double Frame()
    {
        const int phase = m_frame % k_framesPerNode;
        ScriptedHeadset::Hand& hand = m_headset.hands[Right];
        if (phase == 0)
        {
            const float along = float(m_frame / k_framesPerNode % 40) / 40;
            const glm::vec3 tip(-0.2f + 0.4f * along, 0.1f * std::sin(along * 6.3f), 1.2f);
            hand.position += ToRoom(tip) - ToRoom(GetProbe(Right));
        }
        hand.pressed[Button::Trigger] = hand.touched[Button::Trigger] = phase == 1;
        ++m_frame;

        const auto start = std::chrono::steady_clock::now();
        if (m_kind == FrameKind::UpdatedAndDrawn)
            RunFrames();
        else
            Step();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    size_t GetNodeCount() { return Volume().GetSWCManager()->GetGraph().vertices.size(); }

private:
    void FillCountingPoints()
    {
        std::mt19937 random(9);
        std::uniform_real_distribution<float> anywhere(-15, 15);
        std::vector<glm::vec3> points;
        for (int i = 0; i < k_points; ++i)
            points.emplace_back(anywhere(random), anywhere(random), anywhere(random));
        CountingPointManager& counting = *Volume().GetCountingPointManager();
        counting.InsertTempPoints(points, {glm::vec3(-16), glm::vec3(16)});
        counting.ClearTempPoints(true);
    }

    FrameKind m_kind;
    int m_frame = 0;
};

double Median(std::vector<double> values)
{
    std::ranges::nth_element(values, values.begin() + values.size() / 2);
    return values[values.size() / 2];
}

/// The argument is a `FrameKind`: frames only updated show what the frame thread waits for, drawn ones the whole frame.
void FramesWhileLinking(benchmark::State& state)
{
    for (auto _ : state)
    {
        TracingUser user(FrameKind(state.range(0)));
        std::vector<double> quiet, linking;
        for (int i = 0; i < k_quietFrames; ++i)
            quiet.push_back(user.Frame());

        const size_t nodesBefore = user.GetNodeCount();
        const auto start = std::chrono::steady_clock::now();
        user.Logic().CalculateNodes();
        if (!user.Logic().IsCalculatingNodes())
            return state.SkipWithError("the calculation did not start");
        while (user.Logic().IsCalculatingNodes())
            linking.push_back(user.Frame());
        const double calculation = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        const auto longestFrame = std::ranges::max_element(linking);
        const double median = Median(linking), longest = *longestFrame;
        state.SetIterationTime(median);
        state.counters["frames"] = double(linking.size());
        state.counters["nodes_placed"] = double(user.GetNodeCount() - nodesBefore);
        state.counters["calculation_s"] = calculation;
        state.counters["quiet_median_ms"] = Median(quiet) * 1e3;
        state.counters["median_ms"] = median * 1e3;
        state.counters["longest_ms"] = longest * 1e3;
        state.counters["longest_over_median"] = longest / median;
        state.counters["longest_at_frame"] = double(longestFrame - linking.begin());
        state.counters["quiet_longest_ms"] = *std::ranges::max_element(quiet) * 1e3;
    }
}
} // namespace

BENCHMARK(FramesWhileLinking)
    ->Arg(int(FrameKind::Updated))
    ->Arg(int(FrameKind::UpdatedAndDrawn))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
