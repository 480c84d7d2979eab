/*
 * Drives the point tracer tool through a scripted headset and checks the traces, the frame wheel,
 * the menu and the rendered output. Start opens a project, enters VR and selects the tool, and has
 * to run before the accessors that look up the tool's components or the volume. Points are placed
 * by tapping the trigger at a probe position and read back from the trace manager, keyed by trace
 * and then by frame. Frames are changed either directly or by circling the thumb on the wheel,
 * which needs some steps before the frame it points at is loaded.
 */
#include "core.h"
#include "foundation/pointtracemanager/pointtracemanager.h"
#include "menustates/menustatemachine.h"
#include "projects/transformation/itransformation.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/pointtracer/pointtracerlogic.h"
#include "toolchain/tools/pointtracer/pointtracertoolmenuhandler.h"
#include "toolchain/tools/pointtracer/pointtracertoolscene.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <numbers>

namespace
{
using Radial = RadialMenuComponent;
using ZR::BasicEvents::GUIAction;

constexpr glm::vec3 k_a(-0.15f, 0, 1.2f), k_b(0.1f, 0.05f, 1.25f);
// A colour index is also the key of the trace drawn with it: after SetColorIndex(k_green) the new
// points are found in Points(k_green).
constexpr int k_red = 0, k_green = 3;
/// The playback rate of index 2, in frames per second.
constexpr int k_rateIndex = 2, k_rate = 3;

// The parameter is the VR runtime. TEST_F cases have none and must not call GetParam.
class PointTracerTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR, int frames = 10)
    {
        Open({.frameCount = frames, .voxelSize = {0.5f, 1, 2}});
        EnterVR(device);
        for (const bool right : {true, false})
            GetCore().GetMenuStateMachine()->SelectTool(right, "PointTracerTool");
        Step();
    }

    Tool& Hand() { return *Tools().GetToolFactory().FindTool("PointTracerTool", true); }
    PointTracerLogic& Logic() { return *Hand().GetComponent<PointTracerLogic>(); }
    PointTracerToolScene& Scene() { return *Hand().GetComponent<PointTracerToolScene>(); }
    PointTraceManager& Traces() { return *Volume().GetPointTraceManager(); }
    // Maps frame id to point, with at most one point a frame. `at` throws if the trace does not
    // exist, so a point has to be placed in it first.
    const Records::Trace::PointMap& Points(int trace) { return Traces().GetTraces().at(trace).pointMap; }
    Radial& RadialMenu() { return *Hand().GetComponent<Radial>(); }
    glm::vec3 ToProject(glm::vec3 world) { return Volume().GetTransformation()->WorldToLocal(world); }
    int Frame() { return Volume().GetCurrentFrameId(); }

    void PlaceAt(glm::vec3 spot)
    {
        MoveProbe(Right, spot);
        Tap(Right, Button::Trigger);
    }

    /// Circles the thumb by `radians`, clockwise when negative, and lifts it.
    void Scrub(float radians)
    {
        // Rounding up keeps each movement at 0.1 radians or less: a turn of 1.62 radians takes 17
        // frames of about 0.095. The last one lands exactly on the angle asked for.
        const int frames = int(std::ceil(std::abs(radians) / 0.1f));
        MoveStick(Right, {0.9f, 0});
        for (int i = 1; i <= frames; ++i)
        {
            const float angle = radians * float(i) / float(frames);
            MoveStick(Right, 0.9f * glm::vec2(std::cos(angle), std::sin(angle)));
        }
        // A thumb that stops before it lifts leaves the wheel at rest rather than coasting.
        Step(20);
        MoveStick(Right, {0, 0});
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, PointTracerTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(PointTracerTest, TheTriggerPlacesAndReplacesATracesPointAndTheEraserTakesOnlyWhatIsInReach)
{
    Start(GetParam());
    Scene().SetColorIndex(k_green);
    PlaceAt(k_a);
    // Still in frame 0, so this replaces the point at k_a instead of adding a second one.
    PlaceAt(k_b);
    ASSERT_EQ(Points(k_green).size(), 1u) << "one point a frame";
    EXPECT_LT(glm::distance(Points(k_green).at(0), ToProject(k_b)), 1e-3f);
    Volume().LoadFrame(2);
    Step();
    PlaceAt(k_a);
    EXPECT_EQ(Points(k_green).size(), 2u);

    EXPECT_EQ(RadialMenu().GetLabel(Radial::Down), "Draw Mode") << "until it is first used";
    Logic().ToggleEraser();
    EXPECT_EQ(Scene().GetColorIndex(), PointTracerToolScene::k_eraser);
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Down), "Draw Mode");
    // 0.012 world units away is out of reach; 0.008 is within it.
    PlaceAt(k_b + glm::vec3(0.012f, 0, 0));
    EXPECT_EQ(Points(k_green).size(), 2u);
    // Frame 2 is loaded, yet the point at k_b belongs to frame 0. The eraser goes by reach, not by
    // the frame shown, and the point of frame 2 at k_a is too far away to be taken.
    PlaceAt(k_b + glm::vec3(0, 0.008f, 0));
    EXPECT_EQ(Points(k_green).size(), 1u);
    EXPECT_EQ(Points(k_green).count(2), 1u) << "the other frame's point stays";

    Logic().ToggleEraser();
    EXPECT_EQ(Scene().GetColorIndex(), k_green);
    // The label names the mode a click would switch to, not the one in use.
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Down), "Erase Mode");
}

TEST_F(PointTracerTest, APulledTriggerDrawsConnectorsToTheNeighbouringFrames)
{
    m_headset.eyeSize = glm::ivec2(600);
    Start();
    // With the surroundings hidden, the two pictures can be compared for the lines alone.
    HideSurroundings();
    Scene().SetColorIndex(k_red);
    const glm::vec3 front(0, -0.6f, 0.15f);
    PlaceAt(k_a + front);
    Volume().LoadFrame(4);
    Step();
    PlaceAt(k_b + front);
    // Frame 2 has no point of its own. Its neighbours are the nearest frames with one, 0 and 4,
    // which need not be adjacent to it.
    Volume().LoadFrame(2);
    Step();
    const glm::vec3 middle = (k_a + k_b) * 0.5f + front;
    // The tip is held off the straight line between the two points, so the connectors meet at an
    // angle and can be told apart.
    MoveProbe(Right, middle + glm::vec3(0, 0.05f, 0.1f));
    MoveHead(middle + glm::vec3(0, -0.4f, 0.05f));
    LookAt(middle);
    const Picture idle = SeeWith(Left);
    // Sets the analogue trigger halfway instead of sending a button press.
    m_headset.hands[Right].trigger = 0.5f;
    Step();
    const Picture pulled = SeeWith(Left);
    pulled.Save("pointtracer_connectors");
    m_headset.hands[Right].trigger = 0;
    Step();
    EXPECT_GT(idle.CountDifferent(pulled, 30), 50) << "two dashed lines to the tip";
}

TEST_P(PointTracerTest, TheWheelScrubsTheFramesAndLoadsWhereItStops)
{
    Start(GetParam());
    Volume().SetFrameHzIndex(k_rateIndex);
    Step();
    // The extra 0.05 radians carry the thumb safely past the second eighth, so that rounding
    // cannot leave the wheel one detent short.
    Scrub(-std::numbers::pi_v<float> / 2 - 0.05f);
    // At 3 frames a second an eighth of a turn is worth 3 frames, so a quarter turn clockwise from
    // frame 0 aims at 6. The wheel knows its target at once; the volume's own frame is checked
    // only after more steps.
    EXPECT_EQ(Scene().GetWheel().GetTargetFrame(), 2 * k_rate) << "two eighths of a turn";
    Step(12);
    EXPECT_EQ(Frame(), 2 * k_rate);

    Volume().SetFrameHzIndex(1);
    Volume().LoadFrame(0);
    // Gives the wheel time to take up the new rate and frame 0 before it is turned again.
    Step(12);
    Scrub(std::numbers::pi_v<float> / 4 + 0.05f);
    Step(12);
    // One eighth against the clock goes from 0 to -1, which wraps over the ten frames to 9.
    EXPECT_EQ(Frame(), 9) << "back from the first frame is the last";

    Volume().SetPlayState(true);
    Step(60);
    EXPECT_EQ(Scene().GetWheel().GetTargetFrame(), Frame()) << "while playing, the wheel follows";
    Volume().SetPlayState(false);
}

TEST_F(PointTracerTest, TheMenuChoosesTheTraceAndLeavesEraseMode)
{
    Start();
    auto& menu = *Hand().GetComponent<PointTracerToolMenuHandler>();
    const std::unique_ptr<GUIActor> root = menu.OpenMenu();
    ASSERT_TRUE(root);
    Logic().ToggleEraser();
    // No step follows the event, so the checks below see what the handler did during the call
    // itself.
    const auto post = [&](const std::string& argument) {
        GUIAction action{.action = "select_tracer_color", .argument = argument};
        static_cast<ZR::EventReceiver<GUIAction>&>(menu).EventReceiver_OnEvent(action);
    };
    for (const char* bad : {"7", "x", "-2", ""})
        post(bad);
    // Refused arguments must leave erase mode on as well as the colour alone.
    EXPECT_EQ(Scene().GetColorIndex(), PointTracerToolScene::k_eraser);
    post("4");
    EXPECT_EQ(Scene().GetColorIndex(), 4);
    Logic().ToggleEraser();
    // Choosing trace 4 has to leave erase mode fully. Had the mode still been on, this toggle
    // would have gone back to a colour instead of to the eraser.
    EXPECT_EQ(Scene().GetColorIndex(), PointTracerToolScene::k_eraser) << "it is no longer erasing";
    menu.CloseMenu();
}

// With one frame there is nothing to trace through time, so the tool reports itself disabled.
TEST_F(PointTracerTest, ASingleFrameGreysTheToolOut)
{
    Start(VRSelector::OpenVR, 1);
    EXPECT_TRUE(Logic().IsDisabled());
}

TEST_P(PointTracerTest, TheScreenShowsTheFrameAndTheTraceOrTheEraser)
{
    const std::string name = GetParam() == VRSelector::Oculus ? "pointtracer_stick" : "pointtracer_wand";
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam());
    LookAt({0.02f, -1.3f, 1.3f});
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, -0.6f});
    Step();
    MoveProbe(Right, {0.02f, -1.35f, 1.27f});
    Scrub(-0.5f);
    // Saved for viewing only; the checks below read the controller's screen directly.
    SeeWith(Left).Save(name);
    const auto readScreen = [this] {
        // The screen has to be redrawn after a change of mode before its frame buffer is read.
        Step();
        Scene().GetScreen().GetFrameBuffer().BindForReading();
        Picture image = Picture::Read(ControllerScreen::k_size);
        // Unbound before returning, so that later reads do not come from the controller's screen.
        ZR::FrameBuffer::Unbind();
        return image;
    };
    const Picture drawing = readScreen();
    Logic().ToggleEraser();
    const Picture erasing = readScreen();
    erasing.Save(name + "_screen_eraser");
    const auto isRed = [](glm::ivec4 p) { return p.r > 80 && p.g < 50 && p.b < 50; };
    // Not one red pixel is allowed while drawing, so the red counted next can come only from the
    // eraser's text.
    EXPECT_EQ(drawing.Count(isRed), 0);
    EXPECT_GT(erasing.Count(isRed), 20) << "ERASER MODE";
}

TEST_F(PointTracerTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    // The larger eye image is set before VR is entered.
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    ExpectMenuAndRadialFit("pointtracer");
}
