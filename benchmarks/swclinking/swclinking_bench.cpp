// While the tracing tool links 100,000 counting points into its helper graph, the user goes on placing nodes, and the
// calculation must not hold up the frames: none may take longer than twice the median frame.
//
// Beside each frame's time it counts the frame thread's own processor time, which other programs on a busy machine do
// not lengthen: a long frame whose processor time is that of the others was waiting for the processor, not for us.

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

#include <time.h>

namespace
{
constexpr int k_points = 100'000;
constexpr float k_helperRadius = 0.5f;
/// A node is placed every this many frames: a press, a release, and the tip moving on.
constexpr int k_framesPerNode = 6;
/// Nodes are placed along rows this many nodes long, each row beside the last, so that no press lands on a node.
constexpr int k_nodesPerRow = 20;
constexpr float k_rowLength = 0.4f, k_rowSpacing = 0.03f;
constexpr int k_quietFrames = 120;
/// Small, so that the software renderer's fill does not hide what the frame thread waits for.
constexpr glm::ivec2 k_eyeSize{96, 96};

enum class FrameKind
{
    Updated,
    UpdatedAndDrawn
};

/// In seconds: how long a frame took, and how much of that the frame thread ran.
struct FrameTime
{
    double wall;
    double processor;
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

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

    /// One frame of a user who places a node every few frames along wavy rows through the volume.
    FrameTime Frame()
    {
        const int phase = m_frame % k_framesPerNode;
        ScriptedHeadset::Hand& hand = m_headset.hands[Right];
        if (phase == 0)
        {
            const int node = m_frame / k_framesPerNode;
            const float along = float(node % k_nodesPerRow) / k_nodesPerRow;
            const float row = float(node / k_nodesPerRow) * k_rowSpacing;
            const glm::vec3 tip(-0.2f + k_rowLength * along, 0.1f * std::sin(along * 6.3f) + row, 1.2f);
            hand.position += ToRoom(tip) - ToRoom(GetProbe(Right));
        }
        hand.pressed[Button::Trigger] = hand.touched[Button::Trigger] = phase == 1;
        ++m_frame;

        const double startProcessor = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (m_kind == FrameKind::UpdatedAndDrawn)
            RunFrames();
        else
            Step();
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                ThreadSeconds() - startProcessor};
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

std::vector<double> Walls(const std::vector<FrameTime>& frames)
{
    std::vector<double> walls;
    for (const FrameTime& frame : frames)
        walls.push_back(frame.wall);
    return walls;
}

std::vector<double> ProcessorTimes(const std::vector<FrameTime>& frames)
{
    std::vector<double> times;
    for (const FrameTime& frame : frames)
        times.push_back(frame.processor);
    return times;
}

/// The argument is a `FrameKind`: frames only updated show what the frame thread waits for, drawn ones the whole frame.
void FramesWhileLinking(benchmark::State& state)
{
    for (auto _ : state)
    {
        TracingUser user(FrameKind(state.range(0)));
        std::vector<FrameTime> quietFrames, linkingFrames;
        for (int i = 0; i < k_quietFrames; ++i)
            quietFrames.push_back(user.Frame());

        const size_t nodesBefore = user.GetNodeCount();
        const auto start = std::chrono::steady_clock::now();
        user.Logic().CalculateNodes();
        if (!user.Logic().IsCalculatingNodes())
            return state.SkipWithError("the calculation did not start");
        while (user.Logic().IsCalculatingNodes())
            linkingFrames.push_back(user.Frame());
        const double calculation = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        const std::vector<double> quiet = Walls(quietFrames), linking = Walls(linkingFrames);
        const std::vector<double> processor = ProcessorTimes(linkingFrames);
        const double longestProcessor = *std::ranges::max_element(processor);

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
        state.counters["processor_median_ms"] = Median(processor) * 1e3;
        state.counters["processor_longest_ms"] = longestProcessor * 1e3;
        state.counters["processor_longest_over_median"] = longestProcessor / Median(processor);
    }
}
} // namespace

BENCHMARK(FramesWhileLinking)
    ->Arg(int(FrameKind::Updated))
    ->Arg(int(FrameKind::UpdatedAndDrawn))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
