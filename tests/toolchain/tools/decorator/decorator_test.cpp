/*
 * Plays a user who clicks, holds buttons, turns the stick and opens menus with the decorator tool,
 * then checks the arrows and boxes that result. Each test begins with Start, which opens a
 * project, enters VR and takes the tool; from then on the input comes from the right hand. Results
 * are read from the volume's decoration manager, the tool's logic and scene, rendered pictures,
 * and the project folder, which a separate command decodes. Positions are given in world space and
 * go through ToProject before they are compared, because decorations are kept in project
 * coordinates.
 */
#include "core.h"
#include "foundation/decoratortoolmanager/decoratortoolmanager.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/decorator/decoratortoollogic.h"
#include "toolchain/tools/decorator/decoratortoolmenuhandler.h"
#include "toolchain/tools/decorator/decoratortoolscene.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <vector>

namespace
{
using Radial = RadialMenuComponent;
using ZR::BasicEvents::GUIAction;

// Tip positions in world space. From k_c to k_d x and y grow while z falls, so neither click is
// the smallest corner of the box between them.
constexpr glm::vec3 k_a(-0.15f, 0, 1.2f), k_b(0.1f, 0.05f, 1.25f), k_c(0.05f, -0.1f, 1.3f), k_d(0.2f, 0.1f, 1.1f);
/// The first thickness: the middle of the dial's 26th step.
constexpr float k_thickness = 26 * 0.0004f;
constexpr int k_cancelMicroseconds = 2000;

// TEST_P cases run once for each runtime and hand GetParam() to Start. TEST_F cases have no
// parameter, so they must leave Start its default.
class DecoratorTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR)
    {
        Open({.voxelSize = {0.5f, 1, 2}});
        EnterVR(device);
        for (const bool right : {true, false})
            GetCore().GetMenuStateMachine()->SelectTool(right, "DecoratorTool");
        Step();
    }

    // Asks the factory for the right hand's decorator tool, whatever that hand holds now, so its
    // state can still be read after a switch to another tool.
    Tool& Hand() { return *Tools().GetToolFactory().FindTool("DecoratorTool", true); }
    DecoratorToolLogic& Logic() { return *Hand().GetComponent<DecoratorToolLogic>(); }
    DecoratorToolScene& Scene() { return *Hand().GetComponent<DecoratorToolScene>(); }
    DecoratorToolManager& Decorations() { return *Volume().GetDecoratorToolManager(); }
    // The w of 1 matches the four-component points of the decorations, and Near compares it too.
    glm::vec4 ToProject(glm::vec3 world) { return {Volume().GetTransformation()->WorldToLocal(world), 1}; }
    float Scale() { return Volume().GetTransformation()->GetScale(); }

    void ClickAt(glm::vec3 spot)
    {
        // The tip must be in place before the trigger goes down, and the tap is short because a
        // long hold can cancel the click.
        MoveProbe(Right, spot);
        Tap(Right, Button::Trigger);
    }

    void Post(const std::string& action, const std::string& argument = "")
    {
        // Delivered straight to the handler, so no menu has to be open. The cast selects the
        // receiver base for this event type.
        GUIAction event{.action = action, .argument = argument};
        static_cast<ZR::EventReceiver<GUIAction>&>(*Hand().GetComponent<DecoratorToolMenuHandler>())
            .EventReceiver_OnEvent(event);
        Step();
    }

    // What one record should say. The radius is already in project units, while the two points are
    // world positions in the order of the clicks, which CheckStored converts.
    struct Stored
    {
        const char* kind;
        glm::ivec4 color;
        float radius;
        glm::vec3 first, second;
    };

    /// Has the records decoded outside the library.
    void CheckStored(const std::vector<Stored>& decorations)
    {
        const fs::path file = fs::path(getenv("HOME")) / "expected.txt";
        std::ofstream out(file);
        // Nine significant digits are enough for a float to be read back unchanged.
        out << std::setprecision(9);
        const glm::vec3 voxel = Volume().GetProjectFile().GetVoxelSize();
        // The first line is the voxel size. Each further line has twelve fields: the kind, four
        // colour channels, the radius and two points of three coordinates.
        out << voxel.x << ' ' << voxel.y << ' ' << voxel.z << '\n';
        for (const Stored& stored : decorations)
        {
            out << stored.kind;
            for (int channel = 0; channel < 4; ++channel)
                out << ' ' << stored.color[channel];
            out << ' ' << stored.radius;
            for (const glm::vec3 click : {stored.first, stored.second})
                for (int axis = 0; axis < 3; ++axis)
                    out << ' ' << ToProject(click)[axis];
            out << '\n';
        }
        // Closed first, so that the buffered lines are in the file when the other process opens
        // it.
        out.close();
        // No caller saves the project before this, so the records must reach the folder as part of
        // making or deleting a decoration.
        const fs::path folder = Volume().GetPathToProjectFile().parent_path();
        EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder.string() + " " + file.string()).c_str()), 0);
    }

    /// Holds the grip, long enough not to be a wand's click, which takes the previous tool.
    void HoldGrip()
    {
        // The grip is still down on return; the caller has to release it to end the selection.
        Press(Right, Button::Grip);
        Step(30);
    }
};

// Measures over all four components, so a wrong w fails as well. A distance of exactly 1e-3 is
// already too far. Returning a result object instead of a bool lets a failed check print both
// points.
testing::AssertionResult Near(glm::vec4 actual, glm::vec4 expected)
{
    if (glm::distance(actual, expected) < 1e-3f)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                       << ") is not (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                                       << expected.w << ")";
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, DecoratorTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(DecoratorTest, TwoClicksMakeAnArrowOrABoxAsThickAsTheDial)
{
    Start(GetParam());
    ClickAt(k_a);
    EXPECT_TRUE(Scene().IsPreviewingArrow());
    ClickAt(k_b);
    const std::vector arrows = Decorations().GetArrowContainer();
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_TRUE(Near(arrows[0].a, ToProject(k_a))) << "the first click is where it points";
    EXPECT_TRUE(Near(arrows[0].b, ToProject(k_b)));
    EXPECT_EQ(arrows[0].color, glm::ivec4(240, 0, 15, 255));
    // Waiting again, so the next click is a first point and does not continue from k_b.
    EXPECT_EQ(Logic().GetState(), DecoratorState::ArrowWaiting);

    Logic().ToggleMode();
    Post("select_decorator_color", "3");
    ClickAt(k_c);
    EXPECT_TRUE(Scene().IsPreviewingBox());
    ClickAt(k_d);
    const std::vector boxes = Decorations().GetBoxContainer();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Near(boxes[0].min, glm::min(ToProject(k_c), ToProject(k_d))));
    EXPECT_TRUE(Near(boxes[0].max, glm::max(ToProject(k_c), ToProject(k_d))));
    // The dial gives a world length of 26 * 0.0004 = 0.0104, which is divided by the volume's
    // scale to be kept in project units.
    EXPECT_NEAR(boxes[0].edgeRadius, k_thickness / Scale(), 1e-4f);
    EXPECT_EQ(boxes[0].color, glm::ivec4(0, 240, 15, 255));
    CheckStored({{"arrow", {240, 0, 15, 255}, k_thickness / Scale(), k_a, k_b},
                 {"box", {0, 240, 15, 255}, k_thickness / Scale(), k_c, k_d}});
}

TEST_F(DecoratorTest, HoldingTheSecondClickCancelsWithAPulse)
{
    Start();
    ClickAt(k_a);
    MoveProbe(Right, k_b);
    Press(Right, Button::Trigger);
    // Drops the pulses of the press itself, so that those counted below come from the hold.
    m_headset.hands[Right].pulses.clear();
    Step(60);
    EXPECT_FALSE(Scene().IsPreviewingArrow());
    // Holding on must not cancel a second time, which the count of one pulse checks, and the
    // release must not place the arrow after all.
    Step(20);
    Release(Right, Button::Trigger);
    Step();
    EXPECT_TRUE(Decorations().GetArrowContainer().empty());
    EXPECT_EQ(std::ranges::count(m_headset.hands[Right].pulses, k_cancelMicroseconds), 1);
    EXPECT_EQ(Logic().GetState(), DecoratorState::ArrowWaiting);
}

TEST_F(DecoratorTest, TheGripSelectsWhatTheTipTouchesForTheTriggerToDelete)
{
    Start();
    ClickAt(k_a);
    ClickAt(k_b);
    ClickAt(k_c);
    ClickAt(k_d);
    ASSERT_EQ(Decorations().GetArrowContainer().size(), 2u);

    // A first point placed before the grip is dropped.
    ClickAt(k_a + glm::vec3(0, 0, 0.2f));
    MoveProbe(Right, k_a);
    HoldGrip();
    EXPECT_EQ(Logic().GetState(), DecoratorState::SelectingArrows);
    EXPECT_EQ(Hand().GetLabelVariant(), 1);
    Tap(Right, Button::Trigger);
    Release(Right, Button::Grip);
    // Waiting, not ArrowPlaced, since the point set before the grip is gone.
    EXPECT_EQ(Logic().GetState(), DecoratorState::ArrowWaiting);
    EXPECT_EQ(Hand().GetLabelVariant(), 0);
    const std::vector arrows = Decorations().GetArrowContainer();
    ASSERT_EQ(arrows.size(), 1u) << "only the arrow at the tip";
    EXPECT_TRUE(Near(arrows[0].a, ToProject(k_c)));
    CheckStored({{"arrow", {240, 0, 15, 255}, k_thickness / Scale(), k_c, k_d}});
}

TEST_F(DecoratorTest, ClearingOneKindKeepsTheOther)
{
    Start();
    ClickAt(k_a);
    ClickAt(k_b);
    Post("select_decorator_mode", "1");
    EXPECT_TRUE(Logic().GetBoxMode());
    ClickAt(k_c);
    ClickAt(k_d);
    Post("arrows_clear");
    EXPECT_TRUE(Decorations().GetArrowContainer().empty());
    EXPECT_EQ(Decorations().GetBoxContainer().size(), 1u);
    CheckStored({{"box", {240, 0, 15, 255}, k_thickness / Scale(), k_c, k_d}});

    for (const char* bad : {"7", "x", "", "-1"})
        Post("select_decorator_color", bad);
    EXPECT_EQ(Scene().GetColorIndex(), 0);
    Post("wrist_selection_action");
    EXPECT_FALSE(Logic().GetBoxMode());
    EXPECT_EQ(Logic().GetState(), DecoratorState::ArrowWaiting);
}

TEST_F(DecoratorTest, TheRadialMenuTogglesTheRememberedVisibilityAndTheMode)
{
    Start();
    auto& radial = *Hand().GetComponent<Radial>();
    const glm::vec3 tip = GetProbe(Right);
    // Chooses an item as a user does: press to open, move the tip 0.1 towards it, release to take
    // it. The tip then goes back, so that each choice starts from the same spot.
    const auto choose = [&](glm::vec3 towards) {
        Press(Right, Button::Touchpad);
        MoveProbe(Right, tip + 0.1f * towards);
        Release(Right, Button::Touchpad);
        MoveProbe(Right, tip);
    };
    choose({0, 0, 1});
    EXPECT_FALSE(Decorations().GetIsShowingDecorations());
    Press(Right, Button::Touchpad);
    EXPECT_EQ(radial.GetLabel(Radial::Up), "Show Decorations");
    // Hidden at the press, so the item stands for showing. A plain toggle at the release would
    // turn this true into false; the item must leave it true.
    Decorations().SetIsShowingDecorations(true);
    MoveProbe(Right, tip + glm::vec3(0, 0, 0.1f));
    Release(Right, Button::Touchpad);
    MoveProbe(Right, tip);
    EXPECT_TRUE(Decorations().GetIsShowingDecorations()) << "the item inverts what it showed at the press";

    choose({-1, 0, 0});
    EXPECT_TRUE(Logic().GetBoxMode());
    Press(Right, Button::Touchpad);
    EXPECT_EQ(radial.GetLabel(Radial::Left), "Arrow Mode");
    Release(Right, Button::Touchpad);
}

TEST_F(DecoratorTest, OnlyAThumbThatRestsTurnsTheThickness)
{
    Start();
    Step(30);
    // Steps count from 0, so the 26th step is 25.
    const auto thicknessStep = [this] { return Scene().GetDial().wheels[1].currentStep; };
    ASSERT_EQ(Scene().GetDial().activeWheel, 1) << "the dial has flipped to the thickness";
    // A quick circle of the thumb, lifted within 0.3 s, leaves the dial.
    for (int i = 0; i < 12; ++i)
        MoveStick(Right, 0.9f * glm::vec2(std::cos(-0.3f * float(i)), std::sin(-0.3f * float(i))));
    MoveStick(Right, {0, 0});
    EXPECT_EQ(thicknessStep(), 25);
    EXPECT_NEAR(Scene().GetThickness(), k_thickness, 1e-6f);

    // The thumb rests where the circle below begins, at angle 0, so the turn starts without a
    // jump.
    MoveStick(Right, {0.9f, 0});
    Step(30);
    for (int i = 0; i < 40; ++i)
        MoveStick(Right, 0.9f * glm::vec2(std::cos(0.1f * float(i)), std::sin(0.1f * float(i))));
    MoveStick(Right, {0, 0});
    EXPECT_NE(thicknessStep(), 25);
}

TEST_F(DecoratorTest, SwitchingToolsWhileSelectingLeavesSelection)
{
    Start();
    HoldGrip();
    ASSERT_TRUE(DecoratorStates::IsSelecting(Logic().GetState()));
    // The grip is still held here, so its release comes when the hand already has another tool.
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    Release(Right, Button::Grip);
    EXPECT_FALSE(DecoratorStates::IsSelecting(Logic().GetState()));
    EXPECT_EQ(Hand().GetLabelVariant(), 0);
}

TEST_P(DecoratorTest, ThePreviewsShowWhatIsBeingPlaced)
{
    const std::string name = GetParam() == VRSelector::Oculus ? "decorator_stick" : "decorator_wand";
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam());
    HideSurroundings();
    const glm::vec3 front(0, -0.6f, 0.15f);
    const glm::vec3 middle = (k_a + k_b) * 0.5f + front;
    MoveHead(middle + glm::vec3(0, -0.4f, 0.05f));
    LookAt(middle);
    MoveProbe(Right, k_a + front);
    const Picture idle = SeeWith(Left);
    ClickAt(k_a + front);
    MoveProbe(Right, k_b + front);
    const Picture arrow = SeeWith(Left);
    arrow.Save(name + "_arrow");
    ClickAt(k_b + front);
    Logic().ToggleMode();
    // Uses the points of the finished arrow again, so the tip is at the same place in the last two
    // pictures and does not add to their difference.
    ClickAt(k_a + front);
    MoveProbe(Right, k_b + front);
    const Picture box = SeeWith(Left);
    box.Save(name + "_box");
    EXPECT_GT(idle.CountDifferent(arrow, 30), 200) << "the arrow's cone and the dashed line";
    EXPECT_GT(arrow.CountDifferent(box, 30), 200) << "the box's dashed edges";
}

TEST_F(DecoratorTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    ExpectMenuAndRadialFit("decorator");
}

TEST_F(DecoratorTest, ClosingTheProjectDuringAClickLeavesNothingHalfMade)
{
    Start();
    ClickAt(k_a);
    MoveProbe(Right, k_b);
    Press(Right, Button::Trigger);
    const fs::path project = Volume().GetPathToProjectFile();
    GetCore().CloseProjects();
    Step(2);
    Release(Right, Button::Trigger);
    EXPECT_FALSE(Scene().IsPreviewingArrow());

    Open(project);
    Step(2);
    // If k_a had survived, this click would finish an arrow from k_a to k_c and the next would
    // only start another. The count would still be 1, so the ends are compared as well.
    ClickAt(k_c);
    ClickAt(k_d);
    const std::vector arrows = Decorations().GetArrowContainer();
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_TRUE(Near(arrows[0].a, ToProject(k_c))) << "not the first click made in the closed project";
    EXPECT_TRUE(Near(arrows[0].b, ToProject(k_d)));
}
