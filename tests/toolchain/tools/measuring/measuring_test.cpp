/*
 * Plays the measuring tool through scripted hands: points are placed, dragged, finished, hidden
 * and deleted, and the results are read from the tool's logic, its controller screen and the
 * measuring manager. Points in progress belong to the logic. A finish, a hide, the second point
 * with single segments or the third point of an angle commits them to the manager, after which
 * they can be stored, exported and shared. Spots are given in the world while records and lengths
 * are in project coordinates, so expected values pass through ToProject() or Distance(). The last
 * fixture adds a second user who edits the same list.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/measuringtoolmanager/measuringtoolmanager.h"
#include "menustates/menustatemachine.h"
#include "projectfileio/project.h"
#include "projects/transformation/itransformation.h"
#include "statesync/statebuffer.h"
#include "support/application/sessiontest.h"
#include "support/graphics/textfit.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/measuring/measuringtoollogic.h"
#include "toolchain/tools/measuring/measuringtoolmenuhandler.h"
#include "toolchain/tools/measuring/measuringtoolscene.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgl/zrfbo.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <gmock/gmock.h>

#include <glm/geometric.hpp>

#include <cstdlib>
#include <fstream>
#include <iomanip>

namespace
{
using Radial = RadialMenuComponent;

// At least 0.16 lies between any two of these, so the tip at one does not touch an anchor at
// another. That matters because a press at an anchor starts a drag instead of placing a point.
constexpr glm::vec3 k_a(-0.15f, 0, 1.2f), k_b(0.1f, 0.05f, 1.25f), k_c(0.05f, -0.1f, 1.3f);
// Directions from the middle of the radial menu: z is up and x is right, matching Radial::Up and
// Radial::Left in the checks of its texts.
constexpr glm::vec3 k_towardsHide(0, 0, 1), k_towardsMode(-1, 0, 0), k_towardsFinish(1, 0, 0);

class MeasuringTest : public ToolTest, public testing::WithParamInterface<VRSelector::State>
{
protected:
    void Start(VRSelector::State device = VRSelector::OpenVR)
    {
        // These settings are static and some tests below switch them on, so each Start() puts them
        // back to polylines without a limit at the cut planes.
        ConfigManager::SetBoolVariable("measureLineSegments", false);
        ConfigManager::SetBoolVariable("measureWithinCutplanes", false);
        Open({.voxelSize = {0.5f, 1, 2}});
        EnterVR(device);
        // Both hands take the tool, since the test of the two menus needs a handler in each.
        // Logic() and Scene() read the right hand's.
        for (const bool right : {true, false})
            GetCore().GetMenuStateMachine()->SelectTool(right, "MeasuringTool");
        Step();
    }

    Tool& Hand(bool right) { return *Tools().GetToolFactory().FindTool("MeasuringTool", right); }
    MeasuringToolLogic& Logic() { return *Hand(true).GetComponent<MeasuringToolLogic>(); }
    MeasuringToolScene& Scene() { return *Hand(true).GetComponent<MeasuringToolScene>(); }
    MeasuringToolManager& Measurements() { return *Volume().GetMeasuringToolManager(); }
    std::string RadialLabel(Radial::Section item) { return Hand(true).GetComponent<Radial>()->GetLabel(item); }

    /// Where the tip is, in the project's coordinates.
    glm::vec3 ToProject(glm::vec3 world) { return Volume().GetTransformation()->WorldToLocal(world); }
    glm::vec3 ToWorld(glm::vec3 local) { return Volume().GetTransformation()->LocalToWorld(local); }

    void PlaceAt(glm::vec3 spot)
    {
        MoveProbe(Right, spot);
        Tap(Right, Button::Trigger);
    }

    // Both ends are converted before the distance is taken. A distance taken in the world would
    // depend on how the volume is scaled and would not match the tool's lengths.
    float Distance(glm::vec3 p, glm::vec3 q) { return glm::distance(ToProject(p), ToProject(q)); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, MeasuringTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(MeasuringTest, APolylineIsPlacedPointByPointAndFinishedFromTheRadialMenu)
{
    Start(GetParam());
    PlaceAt(k_a);
    PlaceAt(k_b);
    PlaceAt(k_c);
    ASSERT_EQ(Logic().GetPointCount(), 3);
    // The expected lengths come from the fixed spots and not from the tool, so an error in its own
    // sums cannot hide.
    const float ab = Distance(k_a, k_b), bc = Distance(k_b, k_c);
    EXPECT_NEAR(Logic().GetTotalLength(), ab + bc, 1e-4);
    EXPECT_TRUE(Measurements().GetLengthMeasurements().empty()) << "nothing is committed before the finish";

    // The screen shows the segment that would end at the tip, and the total with it.
    MoveProbe(Right, k_a);
    EXPECT_NEAR(Scene().GetLocalDistance(), Distance(k_c, k_a), 1e-4);
    EXPECT_NEAR(Scene().GetTotalDistance(), ab + bc + Distance(k_c, k_a), 1e-4);

    ChooseRadial(k_towardsFinish);
    // The finish hands the points over and leaves the logic empty, ready for a new length.
    EXPECT_EQ(Logic().GetPointCount(), 0);
    const auto lengths = Measurements().GetLengthMeasurements();
    ASSERT_EQ(lengths.size(), 1u);
    ASSERT_EQ(lengths[0].size(), 3u);
    const glm::vec3 places[] = {k_a, k_b, k_c};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(IsAt(lengths[0][i].position, ToProject(places[i]))) << i;
    // Each anchor holds the segment that ends at it and the sum up to it, so anchor 1 has ab as
    // its segment and anchor 2 has ab + bc as its sum.
    EXPECT_NEAR(lengths[0][1].segmentLength, ab, 1e-4);
    EXPECT_NEAR(lengths[0][2].cumulativeLength, ab + bc, 1e-4);

    // A single point is dropped by the finish.
    PlaceAt(k_a);
    ChooseRadial(k_towardsFinish);
    // One point has no segment to keep, so the count stays at the length finished above.
    EXPECT_EQ(Measurements().GetLengthMeasurements().size(), 1u);
}

TEST_P(MeasuringTest, ThreePointsMakeAnAngleWhoseSecondIsTheVertex)
{
    Start(GetParam());
    ChooseRadial(k_towardsMode);
    ASSERT_TRUE(Measurements().IsAngleMode());
    // The item names the mode that choosing it would bring, so in angle mode it offers the
    // distance mode.
    EXPECT_EQ(RadialLabel(Radial::Left), "Distance Mode");
    EXPECT_EQ(Scene().GetAngleMode(), 1);

    PlaceAt(k_a);
    PlaceAt(k_b);
    EXPECT_EQ(Logic().GetAnglePointCount(), 2);
    // The screen follows the tip until the third point.
    const glm::vec3 elsewhere(0.1f, 0.2f, 1.2f);
    MoveProbe(Right, elsewhere);
    // The first two points are fixed and the tip stands in for the third, with k_b as the vertex.
    const float following = MeasuringToolManager::ComputeAngle(ToProject(k_a), ToProject(k_b), ToProject(elsewhere));
    EXPECT_NEAR(Scene().GetAngle(), following, 1e-2);

    PlaceAt(k_c);
    // The third point commits the angle by itself, with no finish, and clears the points.
    EXPECT_EQ(Logic().GetAnglePointCount(), 0);
    const auto angles = Measurements().GetAngleMeasurements();
    ASSERT_EQ(angles.size(), 1u);
    EXPECT_TRUE(IsAt(angles[0].position, ToProject(k_b)));
    // Worked out from the dot product of the two arms and not with ComputeAngle(), so that the
    // committed angle is held against a separate calculation.
    const glm::vec3 armA = ToProject(k_a) - ToProject(k_b), armC = ToProject(k_c) - ToProject(k_b);
    const float expected = glm::degrees(std::acos(glm::dot(glm::normalize(armA), glm::normalize(armC))));
    EXPECT_NEAR(angles[0].angle, expected, 1e-2);

    ChooseRadial(k_towardsMode);
    EXPECT_FALSE(Measurements().IsAngleMode());
    EXPECT_EQ(RadialLabel(Radial::Left), "Angle Mode");
}

TEST_F(MeasuringTest, HidingCommitsTheLengthInProgressAndTheTriggerShowsThemAgain)
{
    Start();
    PlaceAt(k_a);
    PlaceAt(k_b);
    PlaceAt(k_c);
    // No finish is chosen before this: hiding itself commits the three points in progress.
    ChooseRadial(k_towardsHide);
    EXPECT_FALSE(Measurements().IsVisible());
    ASSERT_EQ(Measurements().GetLengthMeasurements().size(), 1u);
    EXPECT_EQ(Measurements().GetLengthMeasurements()[0].size(), 3u);
    EXPECT_EQ(RadialLabel(Radial::Up), "Show Measurements");

    MoveProbe(Right, {0, 0.2f, 1.1f});
    // Showing happens on the press, so it is checked before the release. The radial item is not
    // told of it and keeps its text.
    Press(Right, Button::Trigger);
    EXPECT_TRUE(Measurements().IsVisible());
    Release(Right, Button::Trigger);
    EXPECT_EQ(RadialLabel(Radial::Up), "Show Measurements") << "until it is chosen again";
}

TEST_F(MeasuringTest, WithSingleSegmentsEachLengthIsCommittedAtItsSecondPoint)
{
    Start();
    // Set after Start(), which switches this option off.
    ConfigManager::SetBoolVariable("measureLineSegments", true);
    PlaceAt(k_a);
    PlaceAt(k_b);
    ASSERT_EQ(Measurements().GetLengthMeasurements().size(), 1u);
    EXPECT_EQ(Measurements().GetLengthMeasurements()[0].size(), 2u);
    // The second point committed the pair and emptied the logic, so k_c below opens a new length
    // instead of making the old one three points long.
    EXPECT_EQ(Logic().GetPointCount(), 0);
    PlaceAt(k_c);
    EXPECT_EQ(Logic().GetPointCount(), 1) << "the third release starts a new length";
    EXPECT_EQ(Measurements().GetLengthMeasurements().size(), 1u);
}

TEST_F(MeasuringTest, AReleaseAfterTheFinishWasChosenPlacesNoPoint)
{
    Start();
    PlaceAt(k_a);
    PlaceAt(k_b);
    MoveProbe(Right, k_c);
    Press(Right, Button::Trigger);
    // The finish comes while the trigger is still down. The release after it belongs to a press
    // from before the finish, so it must not begin a new length at the tip.
    ChooseRadial(k_towardsFinish);
    Release(Right, Button::Trigger);
    EXPECT_EQ(Logic().GetPointCount(), 0);
    EXPECT_EQ(Measurements().GetLengthMeasurements().size(), 1u);
}

TEST_F(MeasuringTest, AnAnchorIsDraggedAndTheGripDeletesAMeasurement)
{
    Start();
    PlaceAt(k_a);
    PlaceAt(k_b);
    ChooseRadial(k_towardsFinish);
    ASSERT_EQ(Measurements().GetLengthMeasurements().size(), 1u);

    // Grabbing the second anchor shows its own segment and sum; the drag measures again as it goes.
    MoveProbe(Right, k_b);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Logic().IsDragging());
    EXPECT_NEAR(Scene().GetLocalDistance(), Distance(k_a, k_b), 1e-4);
    MoveProbe(Right, k_c);
    // Checked before the release, while the anchor is still in the hand. With two anchors the
    // total is the one segment from k_a to the tip.
    EXPECT_NEAR(Scene().GetTotalDistance(), Distance(k_a, k_c), 1e-4);
    Release(Right, Button::Trigger);
    EXPECT_FALSE(Logic().IsDragging());
    EXPECT_EQ(Logic().GetPointCount(), 0) << "the release that ends a drag places no point";
    // Read again after the drag, since the check is on the new place and sum of the anchor.
    auto lengths = Measurements().GetLengthMeasurements();
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_TRUE(IsAt(lengths[0][1].position, ToProject(k_c)));
    EXPECT_NEAR(lengths[0][1].cumulativeLength, Distance(k_a, k_c), 1e-4);

    // Grabbing the first anchor shows 0 and 0.
    MoveProbe(Right, k_a);
    Press(Right, Button::Trigger);
    // No segment ends at the first anchor, so its length and its sum are both 0.
    EXPECT_EQ(Scene().GetLocalDistance(), 0);
    EXPECT_EQ(Scene().GetTotalDistance(), 0);
    Release(Right, Button::Trigger);

    // The grip with nothing at the tip drops the length in progress and keeps the others.
    PlaceAt({0, 0.2f, 1.1f});
    ASSERT_EQ(Logic().GetPointCount(), 1);
    MoveProbe(Right, {0, 0.25f, 1.0f});
    // The grip stays down through both deletions. What the trigger deletes depends on the tip:
    // away from the anchors it is the length in progress, and at an anchor it is the measurement
    // that owns it.
    Press(Right, Button::Grip);
    Step(30);
    Tap(Right, Button::Trigger);
    EXPECT_EQ(Logic().GetPointCount(), 0);
    EXPECT_EQ(Measurements().GetLengthMeasurements().size(), 1u);

    // With the grip held a click at an anchor deletes its measurement.
    MoveProbe(Right, k_c);
    // The second anchor was dragged to k_c above, so this is where the finished length can be hit.
    Step();
    Tap(Right, Button::Trigger);
    Release(Right, Button::Grip);
    EXPECT_TRUE(Measurements().GetLengthMeasurements().empty());
}

TEST_F(MeasuringTest, WhatADragAndTheGripChangeIsStoredAndExportedAsPythonReadsIt)
{
    Start();
    // d and e become a second length that is deleted again, moved is where k_b is dragged to, and
    // f, g and h make an angle.
    const glm::vec3 d(0.15f, 0.1f, 1.15f), e(0.2f, -0.15f, 1.1f), moved(0.12f, 0.14f, 1.32f);
    const glm::vec3 f(-0.1f, 0.15f, 1.35f), g(-0.2f, -0.15f, 1.05f), h(0, 0.2f, 1.0f);
    // The finish after each list keeps the two lengths apart; without it the five points would run
    // on as one polyline.
    for (const auto& length : {std::vector{k_a, k_b, k_c}, std::vector{d, e}})
    {
        for (const glm::vec3 spot : length)
            PlaceAt(spot);
        ChooseRadial(k_towardsFinish);
    }
    ChooseRadial(k_towardsMode);
    for (const glm::vec3 spot : {f, g, h})
        PlaceAt(spot);
    // Back to distance mode, so that the drag below starts in the mode in which the lengths were
    // placed.
    ChooseRadial(k_towardsMode);

    MoveProbe(Right, k_b);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Logic().IsDragging());
    MoveProbe(Right, moved);
    Release(Right, Button::Trigger);
    // d is an anchor of the second length, so the click with the grip held deletes that length and
    // leaves the dragged one.
    MoveProbe(Right, d);
    Press(Right, Button::Grip);
    Step();
    Tap(Right, Button::Trigger);
    Release(Right, Button::Grip);
    ASSERT_EQ(Measurements().GetLengthMeasurements().size(), 1u);

    const fs::path home = getenv("HOME"), csv = home / "lengths.csv", json = home / "measurements.json";
    ASSERT_TRUE(Volume().GetProjectFile().ExportMeasurementCSV("default", csv.string()));
    ASSERT_TRUE(Volume().GetProjectFile().ExportMeasurementJSON("default", json.string()));
    const fs::path expected = home / "expected.txt";
    // The expected measurements are written from the spots and not from the manager, so the
    // exports are held against what the hand did.
    std::ofstream out(expected);
    // Nine significant digits bring a float back unchanged, so the file adds no rounding of its
    // own.
    out << std::setprecision(9);
    const auto write = [&](const char* kind, std::initializer_list<glm::vec3> points) {
        out << kind;
        for (const glm::vec3 point : points)
            out << ' ' << ToProject(point).x << ' ' << ToProject(point).y << ' ' << ToProject(point).z;
        out << '\n';
    };
    const glm::vec3 voxel = Volume().GetProjectFile().GetVoxelSize();
    out << voxel.x << ' ' << voxel.y << ' ' << voxel.z << '\n';
    // The second point is written as moved and not as k_b, and the length from d to e is left out
    // because it was deleted.
    write("length", {k_a, moved, k_c});
    write("angle", {f, g, h});
    // The command runs as another process, so the file must be flushed and closed before it
    // starts.
    out.close();
    const fs::path folder = Volume().GetPathToProjectFile().parent_path();
    const std::string arguments = " " + folder.string() + " " + csv.string() + " " + json.string() + " ";
    EXPECT_EQ(std::system((REFERENCE_COMMAND + arguments + expected.string()).c_str()), 0);
}

TEST_F(MeasuringTest, AnOptionSetInOneHandsMenuTicksTheOtherHandsBox)
{
    Start();
    auto& right = *Hand(true).GetComponent<MeasuringToolMenuHandler>();
    auto& left = *Hand(false).GetComponent<MeasuringToolMenuHandler>();
    // Both menus are open at once, so that the left one can be seen to follow a change made in the
    // right one.
    const std::unique_ptr<GUIActor> rightMenu = right.OpenMenu(), leftMenu = left.OpenMenu();
    ASSERT_TRUE(rightMenu && leftMenu);
    const auto box = [](GUIActor& menu) { return menu.FindActor("measure_line_segments_checkbox")->GetChecked(); };
    ASSERT_FALSE(box(*leftMenu));

    // The action is handed straight to the right hand's handler, with no menu drawn or pointed at.
    ZR::BasicEvents::GUIAction event{.action = "measure_line_segments", .checked = true};
    static_cast<ZR::EventReceiver<ZR::BasicEvents::GUIAction>&>(right).EventReceiver_OnEvent(event);
    EXPECT_TRUE(ConfigManager::GetBoolVariable("measureLineSegments"));
    // The box is cleared without the handler's knowledge. If the right hand read its own change
    // back, the step would tick it again.
    rightMenu->FindActor("measure_line_segments_checkbox")->SetChecked(false);
    Step();
    EXPECT_TRUE(box(*leftMenu));
    EXPECT_FALSE(box(*rightMenu)) << "the hand that changed it does not read it back";

    // "angle_tool" switches the mode and the screen, but not the radial menu.
    event = {.action = "angle_tool"};
    static_cast<ZR::EventReceiver<ZR::BasicEvents::GUIAction>&>(right).EventReceiver_OnEvent(event);
    EXPECT_TRUE(Measurements().IsAngleMode());
    EXPECT_EQ(Scene().GetAngleMode(), 1);
    EXPECT_EQ(RadialLabel(Radial::Left), "Angle Mode");
    // Closed while the test still owns the actors, which are destroyed at the end of the scope.
    right.CloseMenu();
    left.CloseMenu();
}

TEST_P(MeasuringTest, TheControllerScreenShowsTheModeAndTheValues)
{
    const std::string name = GetParam() == VRSelector::Oculus ? "measuring_screen_stick" : "measuring_screen_wand";
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam());
    // The right controller's face, close before the left eye.
    const auto seeTheScreen = [this] {
        LookAt({0.02f, -1.3f, 1.3f});
        // The hand is turned before the tip is placed, because where the tip lies depends on how
        // the hand is held.
        m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, -0.6f});
        Step();
        MoveProbe(Right, {0.02f, -1.35f, 1.27f});
        return SeeWith(Left);
    };
    const Picture distance = seeTheScreen();
    distance.Save(name + "_distance");
    // Switched through the logic, so that no gesture on the pad comes into it. The second picture
    // repeats the same head and hand, which leaves the mode as the change between the two.
    Logic().ToggleAngleMode();
    const Picture angle = seeTheScreen();
    angle.Save(name + "_angle");
    EXPECT_GT(distance.CountDifferent(angle, 30), 20) << "the screen's text changes with the mode";
}

TEST_F(MeasuringTest, TheLengthInProgressIsDrawnFromItsPointsToTheTip)
{
    m_headset.eyeSize = glm::ivec2(800);
    Start();
    // Before the volume, so that it hides nothing.
    const glm::vec3 front(0, -0.3f, 0), middle = (k_a + k_c) * 0.5f + front;
    // Two placed points and the tip at a third spot give two segments to draw, one between the
    // points and one that ends at the tip.
    PlaceAt(k_a + front);
    PlaceAt(k_b + front);
    MoveProbe(Right, k_c + front);
    MoveHead(middle + glm::vec3(0, -0.35f, 0.05f));
    LookAt(middle);
    const Picture placing = SeeWith(Left);
    placing.Save("measuring_in_progress");
    // The view stays as it was and the tool leaves the hand, so the length in progress is in the
    // first picture and not in the second.
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    EXPECT_GT(placing.CountDifferent(SeeWith(Left), 30), 100) << "the dashed segments and their points";
}

TEST_F(MeasuringTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    ExpectMenuAndRadialFit("measuring");
}

TEST_F(MeasuringTest, WithinCutPlanesAPointOnTheCutAwaySideIsRefusedWithAPulse)
{
    Start();
    ConfigManager::SetBoolVariable("measureWithinCutplanes", true);
    const glm::vec3 a = ToProject(k_a), b = ToProject(k_b);
    // The normal points towards a, and the plane runs midway between a and b. With a.z = 10 and
    // b.z = 14 the plane is (0, 0, -1, 12), which gives a the value 2 and b the value -2, so a is
    // kept and b is cut away.
    const glm::vec3 normal(0, 0, a.z > b.z ? 1 : -1);
    Volume().SetCutPlaneObject(glm::vec4(normal, -glm::dot((a + b) * 0.5f, normal)));
    Step();

    PlaceAt(k_a);
    ASSERT_EQ(Logic().GetPointCount(), 1) << "the kept side";
    // Cleared so that a pulse found below comes from the refusal and not from anything before it.
    m_headset.hands[Right].pulses.clear();
    PlaceAt(k_b);
    EXPECT_EQ(Logic().GetPointCount(), 1) << "the side cut away";
    EXPECT_FALSE(m_headset.hands[Right].pulses.empty());
}

TEST_F(MeasuringTest, ClosingTheProjectDuringADragEndsIt)
{
    Start();
    PlaceAt(k_a);
    PlaceAt(k_b);
    ChooseRadial(k_towardsFinish);
    MoveProbe(Right, k_b);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Logic().IsDragging());
    // Copied while the project is open, as the path is needed to open it again.
    const fs::path project = Volume().GetPathToProjectFile();
    GetCore().CloseProjects();
    Step(2);
    EXPECT_FALSE(Logic().IsDragging());
    // The trigger is still down after the close. Its release finds no drag, and the reopened
    // project shows that neither it nor the move of the tip reached the stored anchor.
    MoveProbe(Right, k_c);
    Release(Right, Button::Trigger);

    Open(project);
    Step(2);
    const auto lengths = Measurements().GetLengthMeasurements();
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_TRUE(IsAt(lengths[0][1].position, ToProject(k_b))) << "as it was stored before the drag";
    PlaceAt({0.2f, 0.1f, 1.1f});
    EXPECT_EQ(Logic().GetPointCount(), 1) << "the next press places a point again";
}

namespace
{
// Two users share one session here: m_peer is the other one, and m_peerWorld is the state that it
// sees. Start() is not called; the volume is opened for both, and the tool goes to the right hand
// alone.
class SharedMeasuring : public WithPeer<MeasuringTest>
{
protected:
    void SetUp() override
    {
        EnterVR();
        WithPeer::SetUp();
        OpenForBoth(TestVolume{.voxelSize = {0.5f, 1, 2}});
        Step(10);
        GetCore().GetMenuStateMachine()->SelectTool(true, "MeasuringTool");
        Step();
    }

    // Reads the lengths as one user's copy of the session holds them. During a drag this can
    // differ from what the manager holds, which the test below makes use of.
    std::vector<std::vector<Records::Anchor>> Shared(const StateSync::WorldState& world)
    {
        return world.m_buffer.GetSlot(StateSync::Sections::LengthMeasurements);
    }
};
} // namespace

TEST_F(SharedMeasuring, APeerReplacingTheLengthsDuringADragWaitsForItsEnd)
{
    PlaceAt(k_a);
    PlaceAt(k_b);
    ChooseRadial(k_towardsFinish);
    // Waits until the peer has the finished length, so that the list it sends later is a change
    // made after this one.
    ASSERT_TRUE(Until([&] { return Shared(m_peerWorld).size() == 1; }));

    MoveProbe(Right, k_b);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(Logic().IsDragging());
    // Two lengths, to differ in number from the list being dragged. In the first the anchors lie 3
    // and 4 apart along x and y, which gives the 5 kept as segment and as sum.
    const std::vector<std::vector<Records::Anchor>> theirs = {{{{1, 2, 3}}, {{4, 6, 3}, 5, 5}}, {{{0, 0, 0}}}};
    m_peer.UpdateLengthMeasurements(theirs);
    // The peer's list has arrived once this holds, yet the drag goes on with the old one. Without
    // the wait the release could come before there was any conflict.
    ASSERT_TRUE(Until([&] { return Shared(*GetCore().GetWorldState()) == theirs; }));
    MoveProbe(Right, k_c);
    ASSERT_TRUE(Logic().IsDragging());
    Release(Right, Button::Trigger);

    // The end of the drag puts its own list over the peer's, so both users go from the peer's two
    // lengths to this one.
    const auto lengths = Measurements().GetLengthMeasurements();
    ASSERT_EQ(lengths.size(), 1u) << "the drag ends on the list it began on";
    EXPECT_TRUE(IsAt(lengths[0][1].position, ToProject(k_c)));
    EXPECT_NEAR(lengths[0][1].cumulativeLength, Distance(k_a, k_c), 1e-4);
    EXPECT_TRUE(Until([&] { return Shared(m_peerWorld) == Measurements().GetLengthMeasurements(); }))
        << "and the peer is given it";
}
