/*
 * Drives the onion tracker tool in both hands through a scripted headset and checks what it
 * stores, shows and pulses. A test calls Start first, which opens a project, enters VR and selects
 * the tool; the accessors below it look up the live tool and volume at each call, so they depend
 * on that. Input goes in as probe moves, buttons, thumb circles or posted menu actions, and
 * results are read back from the tool's components, the current frame, the recorded pulses or
 * rendered pictures. Stored series are compared by an external reference command rather than
 * through the classes under test.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "support/graphics/textfit.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/oniontracker/oniontrackertoollogic.h"
#include "toolchain/tools/oniontracker/oniontrackertoolmenuhandler.h"
#include "toolchain/tools/oniontracker/oniontrackertoolscene.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace
{
using Radial = RadialMenuComponent;
using ZR::BasicEvents::GUIAction;

// Probe positions in world space. Stored points are in the volume's local space, so they go
// through ToProject before they are compared.
constexpr glm::vec3 k_a(-0.15f, 0, 1.2f), k_b(0.1f, 0.05f, 1.25f), k_c(0.05f, -0.1f, 1.3f);
// Frame ids run from 0 to 9. The dial test counts on this: frames -2 and 11 must not exist.
constexpr int k_frames = 10;
/// A pulse of the OpenVR wands, in microseconds: a drag's tick, and the others.
constexpr int k_tickMicroseconds = 500, k_pulseMicroseconds = 1000;

// TEST_P cases run once for each runtime and may call GetParam. The TEST_F cases share the fixture
// but have no parameter, so they must rely on Start's default device or name one.
class OnionTrackerTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR, int frames = k_frames)
    {
        // The option lives in the global configuration, not in the project, so it is reset here;
        // the menu test needs its checkbox to begin unchecked.
        ConfigManager::SetBoolVariable("showOnionSeriesNumbers", false);
        // Three different voxel edges make swapped axes or a forgotten scale show up in the stored
        // coordinates.
        Open({.frameCount = frames, .voxelSize = {0.5f, 1, 2}});
        EnterVR(device);
        for (const bool right : {true, false})
            GetCore().GetMenuStateMachine()->SelectTool(right, "OnionTrackerTool");
        Step();
    }

    Tool& Hand(bool right) { return *Tools().GetToolFactory().FindTool("OnionTrackerTool", right); }
    OnionTrackerToolLogic& Logic() { return *Hand(true).GetComponent<OnionTrackerToolLogic>(); }
    OnionTrackerToolScene& Scene() { return *Hand(true).GetComponent<OnionTrackerToolScene>(); }
    OnionTrackingManager& Series() { return *Volume().GetOnionTrackingManager(); }
    glm::vec3 ToProject(glm::vec3 world) { return Volume().GetTransformation()->WorldToLocal(world); }
    int Frame() { return Volume().GetCurrentFrameId(); }
    std::vector<int>& Pulses() { return m_headset.hands[Right].pulses; }

    // Delivers a menu action as the GUI would, through the handler's event receiver base, then
    // runs a step so that whatever follows at an update, such as the other hand's checkbox, has
    // happened when the caller looks.
    void Post(OnionTrackerToolMenuHandler& handler, GUIAction action)
    {
        static_cast<ZR::EventReceiver<GUIAction>&>(handler).EventReceiver_OnEvent(action);
        Step();
    }

    /// Pulls the trigger with the probe at `from`, and lets go at `to`.
    void DragProbe(glm::vec3 from, glm::vec3 to, int steps = 8)
    {
        MoveProbe(Right, from);
        Press(Right, Button::Trigger);
        // Counting from 1 to `steps` makes the last factor exactly 1 (8/8), so the trigger is
        // released at `to` itself and the stored point can be compared with it.
        for (int i = 1; i <= steps; ++i)
            MoveProbe(Right, glm::mix(from, to, float(i) / float(steps)));
        Release(Right, Button::Trigger);
    }

    /// Circles the thumb clockwise, or against the clock, until the dial has moved by one detent.
    void TurnOneDetent(bool clockwise)
    {
        // The wheel's own step counter tells when to stop, so callers need not know the angle of a
        // detent. The counter is read before the thumb touches down.
        const int before = Scene().GetDial().GetActiveWheel().currentStep;
        float angle = 0;
        MoveStick(Right, {0.9f, 0});
        // At 0.3 radians a frame, 200 frames make 60 radians, over nine full turns. The limit
        // keeps a dial that does not respond from hanging the test.
        for (int frame = 0; frame < 200 && Scene().GetDial().GetActiveWheel().currentStep == before; ++frame)
        {
            angle += clockwise ? -0.3f : 0.3f;
            MoveStick(Right, 0.9f * glm::vec2(std::cos(angle), std::sin(angle)));
        }
        ASSERT_NE(Scene().GetDial().GetActiveWheel().currentStep, before) << "the dial did not turn";
        MoveStick(Right, {0, 0});
    }

    // Writes the expected series to a text file and lets the reference command compare it with the
    // project folder; exit status 0 means they agree. The first line holds the voxel size. Each
    // series then takes one line: its colour, its number of points, and a frame id with x, y and z
    // for each point. A series with points in frames 0 and 1 thus reads "r g b 2 0 x y z 1 x y z",
    // in rising frame order because the map is sorted.
    void CheckStored(const std::vector<std::pair<glm::ivec3, std::map<int, glm::vec3>>>& series)
    {
        const fs::path file = fs::path(getenv("HOME")) / "expected.txt";
        std::ofstream out(file);
        const glm::vec3 voxel = Volume().GetProjectFile().GetVoxelSize();
        out << voxel.x << ' ' << voxel.y << ' ' << voxel.z << '\n';
        for (const auto& [color, points] : series)
        {
            out << color.r << ' ' << color.g << ' ' << color.b << ' ' << points.size();
            for (const auto& [frame, p] : points)
                out << ' ' << frame << ' ' << p.x << ' ' << p.y << ' ' << p.z;
            out << '\n';
        }
        // Closing flushes the stream. The command runs in another process and could otherwise read
        // a file that is still incomplete.
        out.close();
        const fs::path folder = Volume().GetPathToProjectFile().parent_path();
        // REFERENCE_COMMAND has to be a string literal, since it is joined with the space after it
        // at compile time.
        EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder.string() + " " + file.string()).c_str()), 0);
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, OnionTrackerTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(OnionTrackerTest, ASeriesIsPlacedFrameByFrameDraggedErasedAndRecoloured)
{
    Start(GetParam());
    // The first press starts a series whose point is in the hand until the trigger comes up.
    MoveProbe(Right, k_a);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Logic().IsDragging());
    // The release is 0.1 above the press, so the final check can tell a point stored where the
    // trigger came up from one stored where it went down.
    const glm::vec3 first = k_a + glm::vec3(0, 0, 0.1f);
    MoveProbe(Right, first);
    Release(Right, Button::Trigger);
    EXPECT_FALSE(Logic().IsDragging());

    // The same series in the next frame: its handle follows to the frame shown, where it is dragged.
    Volume().LoadFrame(1);
    Step(2);
    MoveProbe(Right, first);
    ASSERT_TRUE(Logic().GetHoveredPoint()) << "the series' handle waits at its last point";
    DragProbe(first, k_b);

    // Another colour starts a second series in frame 1, which the grip and trigger then take away again.
    Scene().SetColorIndex(3);
    MoveProbe(Right, k_c);
    Tap(Right, Button::Trigger);
    MoveProbe(Right, k_c + glm::vec3(0.2f, 0, 0));
    Step();
    MoveProbe(Right, k_c);
    // Long enough not to be a wand's click of the grip, which takes the previous tool.
    Press(Right, Button::Grip);
    Step(30);
    EXPECT_EQ(Scene().GetColorIndex(), OnionTrackerToolScene::k_eraser);
    ASSERT_TRUE(Logic().GetHoveredPoint());
    Tap(Right, Button::Trigger);
    Release(Right, Button::Grip);
    EXPECT_EQ(Scene().GetColorIndex(), 3) << "the grip gives the colour back";

    // With the option set, the trigger gives the first series the current colour and drags nothing.
    Logic().SetColorSeriesMode(true);
    MoveProbe(Right, k_b);
    Press(Right, Button::Trigger);
    EXPECT_FALSE(Logic().IsDragging());
    Release(Right, Button::Trigger);
    Logic().SetColorSeriesMode(false);

    // Both series would carry colour 3 by now, the second from its start and the first by
    // recolouring. The one left must have the first series' two points, which shows that the
    // erasing took the other one.
    CheckStored({{GetOnionColorValue(3), {{0, ToProject(first)}, {1, ToProject(k_b)}}}});
}

TEST_F(OnionTrackerTest, ADragTicksEveryFortiethOfAWorldUnit)
{
    Start();
    MoveProbe(Right, k_a);
    Press(Right, Button::Trigger);
    // Drops whatever the press itself sent, so that the count covers the movement alone.
    Pulses().clear();
    // 0.2 world units in steps of 0.01: a tick at every third step.
    for (int i = 1; i <= 20; ++i)
        MoveProbe(Right, k_a + glm::vec3(0.01f * float(i), 0, 0));
    // The spacing is 0.025, so steps of 0.01 pass it at 0.03, and the distance is then measured
    // afresh from there: ticks fall at steps 3, 6, 9, 12, 15 and 18. Measuring against a fixed
    // grid from the start would give 8 over the 0.2 units.
    EXPECT_EQ(std::ranges::count(Pulses(), k_tickMicroseconds), 6);
    Pulses().clear();
    Release(Right, Button::Trigger);
    Step();
    EXPECT_EQ(std::ranges::count(Pulses(), k_pulseMicroseconds), 1) << "and one as it is let go";
}

// A step whose target lies outside the recording is refused as a whole; it is neither cut short at
// the first or last frame nor wrapped around.
TEST_P(OnionTrackerTest, TheDialStepsThroughTheFramesByTheSkip)
{
    Start(GetParam());
    Scene().SetFrameSkip(3);
    TurnOneDetent(true);
    EXPECT_EQ(Frame(), 3) << "clockwise goes forward";
    TurnOneDetent(false);
    EXPECT_EQ(Frame(), 0);
    Volume().LoadFrame(1);
    Step();
    TurnOneDetent(false);
    // 1 - 3 = -2. Clamping would have given frame 0, and wrapping over ten frames would have given
    // 8.
    EXPECT_EQ(Frame(), 1) << "frame -2 is not there";
    Volume().LoadFrame(8);
    Step();
    TurnOneDetent(true);
    // 8 + 3 = 11. Clamping would have given frame 9, and wrapping 1.
    EXPECT_EQ(Frame(), 8) << "nor is frame 11";
}

TEST_F(OnionTrackerTest, TheRadialMenuStepsFramesAndHidesThePoints)
{
    Start();
    auto& radial = *Hand(true).GetComponent<Radial>();
    EXPECT_EQ(radial.GetLabel(Radial::Right), "Next Frame");
    EXPECT_EQ(radial.GetLabel(Radial::Left), "Previous Frame");
    EXPECT_EQ(radial.GetLabel(Radial::Centre), "Cancel");

    const glm::vec3 tip = GetProbe(Right);
    // One full use of the radial menu: the touchpad press opens it, the probe's offset from the
    // tip picks a direction, and the release chooses. The probe then returns to the tip so that
    // the next choice starts from the same place.
    const auto choose = [&](glm::vec3 towards) {
        Press(Right, Button::Touchpad);
        MoveProbe(Right, tip + 0.1f * towards);
        Release(Right, Button::Touchpad);
        MoveProbe(Right, tip);
    };
    choose({1, 0, 0});
    EXPECT_EQ(Frame(), 1);
    choose({-1, 0, 0});
    EXPECT_EQ(Frame(), 0);
    choose({0, 0, 1});
    EXPECT_FALSE(Series().GetShowPoints());
    // The label is read with the menu open again, after the points were hidden: the item now
    // offers the opposite action.
    Press(Right, Button::Touchpad);
    EXPECT_EQ(radial.GetLabel(Radial::Up), "Show Points");
    Release(Right, Button::Touchpad);
}

TEST_F(OnionTrackerTest, TheRadialMenuHearsTheThumbLiftAboveTheDial)
{
    Start();
    auto& radial = *Hand(true).GetComponent<Radial>();
    int exits = 0;
    radial.SetItem(Radial::Down, nullptr, "Probe", [] {});
    radial.SetCallback(Radial::Down, Radial::Exited, [&] { ++exits; });
    const glm::vec3 tip = GetProbe(Right);
    Press(Right, Button::Touchpad);
    MoveProbe(Right, tip + glm::vec3(0, 0, -0.1f));
    // Entering the item may have involved exits of its own; counting starts with the probe resting
    // on it.
    exits = 0;
    // The thumb leaves the pad's touch sensor while the button is still held, so the one exit
    // expected comes from the touch and not from the release.
    Touch(Right, Button::Touchpad, false);
    EXPECT_EQ(exits, 1);
    Release(Right, Button::Touchpad);
}

TEST_F(OnionTrackerTest, ASingleFrameGreysTheToolOut)
{
    Start(VRSelector::OpenVR, 1);
    EXPECT_TRUE(Logic().IsDisabled());
}

TEST_F(OnionTrackerTest, TheMenuSetsTheOptionsAndKeepsBothHandsInStep)
{
    Start();
    auto& right = *Hand(true).GetComponent<OnionTrackerToolMenuHandler>();
    auto& left = *Hand(false).GetComponent<OnionTrackerToolMenuHandler>();
    // Both menus are open at once because actions are posted to the right one and their effect is
    // looked for in the left one.
    const std::unique_ptr<GUIActor> rightMenu = right.OpenMenu(), leftMenu = left.OpenMenu();
    ASSERT_TRUE(rightMenu && leftMenu);
    const auto numbers = [](GUIActor& menu) { return menu.FindActor("show_series_numbers_checkbox")->GetChecked(); };
    ASSERT_FALSE(numbers(*leftMenu));

    Post(right, {.action = "onion_series_numbers", .checked = true});
    EXPECT_TRUE(ConfigManager::GetBoolVariable("showOnionSeriesNumbers"));
    EXPECT_TRUE(numbers(*leftMenu)) << "the other hand's box follows at its update";

    Post(right, {.action = "onion_frame_skip", .value0 = 4.7f});
    // The slider's value is truncated: 4.7 gives 4, where rounding would give 5.
    EXPECT_EQ(Scene().GetFrameSkip(), 4);
    Post(right, {.action = "select_onion_color", .argument = "5"});
    EXPECT_EQ(Scene().GetColorIndex(), 5);
    // Among these are text that is no number, indices outside the colours on either side, and one
    // beyond the range of a 32-bit int. Index 5 from the previous post has to survive them all.
    for (const char* bad : {"x", "7", "-1", "99999999999", ""})
        Post(right, {.action = "select_onion_color", .argument = bad});
    EXPECT_EQ(Scene().GetColorIndex(), 5) << "an index that is not a colour changes nothing";
    Post(right, {.action = "onion_color_series", .checked = true});
    EXPECT_TRUE(Logic().GetColorSeriesMode());
    right.CloseMenu();
    left.CloseMenu();
}

TEST_F(OnionTrackerTest, PuttingTheToolAwayOrClosingTheProjectEndsTheDrag)
{
    Start();
    MoveProbe(Right, k_a);
    Press(Right, Button::Trigger);
    Press(Right, Button::Grip);
    ASSERT_TRUE(Logic().IsDragging());
    // Trigger and grip are both still held here, so it is the change of tool that must end the
    // drag. The buttons come up only after the check.
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    EXPECT_FALSE(Logic().IsDragging());
    Release(Right, Button::Trigger);
    Release(Right, Button::Grip);
    // The grip had switched to the eraser for as long as it was held; that temporary choice must
    // not outlast the tool being put away.
    EXPECT_NE(Scene().GetColorIndex(), OnionTrackerToolScene::k_eraser);

    GetCore().GetMenuStateMachine()->SelectTool(true, "OnionTrackerTool");
    Step();
    MoveProbe(Right, k_b);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Logic().IsDragging());
    // Again the trigger stays down, so the drag has to end through the closing of the project.
    GetCore().CloseProjects();
    Step(2);
    EXPECT_FALSE(Logic().IsDragging());
    Release(Right, Button::Trigger);
}

TEST_P(OnionTrackerTest, TheScreenShowsTheFrameAndTheTipTheColour)
{
    const std::string name = GetParam() == VRSelector::Oculus ? "onion_stick" : "onion_wand";
    // Set before Start, which enters VR, so that the session begins with this eye size.
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam());
    Scene().SetFrameSkip(2);
    Volume().LoadFrame(4);
    LookAt({0.02f, -1.3f, 1.3f});
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, -0.6f});
    Step();
    MoveProbe(Right, {0.02f, -1.35f, 1.27f});
    const Picture colour = SeeWith(Left);
    colour.Save(name + "_colour");
    Press(Right, Button::Grip);
    const Picture eraser = SeeWith(Left);
    eraser.Save(name + "_eraser");
    Release(Right, Button::Grip);
    // Both pictures are taken from the same pose with only the grip changed, so the differing
    // pixels come from the tip.
    EXPECT_GT(colour.CountDifferent(eraser, 30), 5) << "the red cross in place of the point";

    Scene().GetScreen().GetFrameBuffer().BindForReading();
    const Picture screen = Picture::Read(ControllerScreen::k_size);
    ZR::FrameBuffer::Unbind();
    screen.Save(name + "_screen");
    // Yellow: red and green are bright while blue stays dark.
    const auto isFigure = [](glm::ivec4 p) { return p.r > 80 && p.g > 80 && p.b < 40; };
    EXPECT_GT(screen.Count(isFigure), 20) << "the frame and the skip";
}

TEST_F(OnionTrackerTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    ExpectMenuAndRadialFit("oniontracker");
}
