/*
 * Draws, erases, undoes and interrupts strokes with scripted controllers and checks what the
 * drawing manager then holds. DrawStroke in the fixture returns the tip positions it visited in
 * project coordinates, and IsOnPath checks nodes against that list. A stroke grows in the tool's
 * logic while the trigger is down and is in the manager's user strokes once it has ended, so the
 * tests look in both places. Others check the menus, the colour cycle while a narration is
 * recorded, and the rendered picture.
 */
#include "core.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "menustates/menustatemachine.h"
#include "narration/narrationplayer.h"
#include "projects/transformation/itransformation.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/drawing/drawingfixture.h"
#include "toolchain/tools/drawing/drawingtoollogic.h"
#include "toolchain/tools/drawing/drawingtoolmenuhandler.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgui/zrguiactor.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <vector>

namespace
{
using Radial = RadialMenuComponent;
using Stroke = DrawingManager::Stroke;
using ZR::BasicEvents::GUIAction;

class DrawingTest : public DrawingFixture<ToolTest>, public testing::WithParamInterface<VRSelector::State>
{
};

/// Whether `point` lies on the path of tips, within a hundredth of a world unit's travel.
bool IsOnPath(const std::vector<glm::vec3>& tips, glm::vec3 point)
{
    // Only the sampled tips count, not the line between them, so a node has to come from one of
    // these positions. An empty path contains nothing.
    for (const glm::vec3& tip : tips)
        if (glm::distance(tip, point) < 1e-3f)
            return true;
    return false;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Runtimes, DrawingTest, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_P(DrawingTest, AStrokeIsStoredInProjectCoordinatesWithItsNodesApart)
{
    Start(GetParam());
    const std::vector tips = DrawStroke(k_start, k_along);
    ASSERT_EQ(Strokes().size(), 1u);
    const Stroke& stroke = Strokes()[0];
    ASSERT_GT(stroke.size(), 5u);
    EXPECT_TRUE(IsOnPath(tips, stroke.front().position));
    for (size_t i = 1; i < stroke.size(); ++i)
    {
        // In project units, with the same strict limit as StrokeRules::IsNextNode.
        EXPECT_GT(glm::distance(stroke[i].position, stroke[i - 1].position), 1.0f) << i;
        EXPECT_TRUE(IsOnPath(tips, stroke[i].position)) << i;
        EXPECT_EQ(stroke[i].command, Records::NodeCommand::AddPoint);
    }
    // The brush size is a world length; a node keeps it divided by the volume's scale.
    EXPECT_NEAR(stroke[0].size, Logic().GetBrushSize() / Volume().GetTransformation()->GetScale(), 1e-4f);

    // The next stroke starts only once the tip is a unit from where the last one ended.
    const glm::vec3 end = k_start + k_along;
    // Begins exactly where the last stroke stopped and goes a hundredth of a world unit, too near
    // to make a first node.
    DrawStroke(end, glm::vec3(0, 0, 0.01f));
    EXPECT_EQ(Strokes().size(), 1u);
}

TEST_F(DrawingTest, TheEraserTakesWholeStrokesAndUndoAndRedoMoveTheNewest)
{
    Start();
    DrawStroke(k_start, k_along);
    DrawStroke(k_start + glm::vec3(0, 0, 0.15f), k_along);
    ASSERT_EQ(Strokes().size(), 2u);

    // The grip turns the brush into the eraser while it is held, and the 30 frames keep it from
    // counting as a quick click.
    Press(Right, Button::Grip);
    Step(30);
    // Crosses the first stroke only; the second runs 0.15 higher.
    DrawStroke(k_start + glm::vec3(0.1f, 0, 0), glm::vec3(0.01f, 0, 0));
    Release(Right, Button::Grip);
    ASSERT_EQ(Strokes().size(), 1u) << "the stroke under the brush, whole";
    EXPECT_GT(Strokes()[0][0].position.z, ToProject(k_start).z);
    EXPECT_NE(Drawing().GetColorIndex(true), DrawingManager::k_eraserColorIndex);

    Choose({-1, 0, 0});
    EXPECT_TRUE(Strokes().empty()) << "Undo";
    Choose({1, 0, 0});
    EXPECT_EQ(Strokes().size(), 1u) << "Redo";
}

TEST_F(DrawingTest, WhileANarrationIsRecordedTheRadialMenuCyclesTheColour)
{
    Start();
    NarrationPlayer& narration = *GetCore().GetNarrationPlayer();
    narration.RecordWithCountdown("drawn");
    ASSERT_TRUE(StepUntil([&] { return narration.GetState() == NarrationPlayer::Recording; }));
    Step();
    auto& radial = *Hand().GetComponent<Radial>();
    EXPECT_EQ(radial.GetLabel(Radial::Left), "Prev Color");
    EXPECT_EQ(radial.GetLabel(Radial::Right), "Next Color");
    // Going back from 0 wraps to the colour just before the eraser's index and so passes over the
    // eraser.
    Drawing().SetColorIndex(0, true);
    Choose({-1, 0, 0});
    EXPECT_EQ(Drawing().GetColorIndex(true), DrawingManager::k_eraserColorIndex - 1) << "Red is preceded by Violet";

    ASSERT_TRUE(narration.StopRecording());
    narration.DiscardRecording();
    Step();
    EXPECT_EQ(radial.GetLabel(Radial::Left), "Undo");
    EXPECT_EQ(radial.GetLabel(Radial::Right), "Redo");
}

TEST_F(DrawingTest, PuttingTheToolAwayMidStrokeKeepsTheStroke)
{
    Start();
    MoveProbe(Right, k_start);
    Press(Right, Button::Trigger);
    for (int i = 1; i <= 10; ++i)
        MoveProbe(Right, k_start + k_along * (float(i) / 10));
    ASSERT_FALSE(Logic().GetStroke().empty());
    // The trigger is still down, so the switch itself has to finish the stroke and hand it to the
    // manager.
    GetCore().GetMenuStateMachine()->SelectTool(true, "transformTool");
    EXPECT_EQ(Strokes().size(), 1u);
    // Emptied by the switch, so the later release has nothing left to store twice.
    EXPECT_TRUE(Logic().GetStroke().empty());
    Release(Right, Button::Trigger);

    GetCore().GetMenuStateMachine()->SelectTool(true, "DrawingTool");
    Step();
    MoveProbe(Right, k_start + glm::vec3(0, 0, 0.2f));
    Press(Right, Button::Trigger);
    MoveProbe(Right, k_start + glm::vec3(0.1f, 0, 0.2f));
    // Closing the project in mid-stroke must end the drawing too, though the trigger is released
    // only afterwards.
    GetCore().CloseProjects();
    Step(2);
    Release(Right, Button::Trigger);
    Step();
    EXPECT_FALSE(Logic().IsDrawing());
}

TEST_F(DrawingTest, AStrokeCutShortByClosingTheProjectDoesNotReachTheNextOne)
{
    Start();
    MoveProbe(Right, k_start);
    Press(Right, Button::Trigger);
    for (int i = 1; i <= 10; ++i)
        MoveProbe(Right, k_start + k_along * (float(i) / 10));
    ASSERT_FALSE(Logic().GetStroke().empty());
    // Read before closing, as the path comes from the open volume.
    const fs::path project = Volume().GetPathToProjectFile();
    GetCore().CloseProjects();
    Step(2);
    Release(Right, Button::Trigger);

    Open(project);
    Step(2);
    EXPECT_TRUE(Strokes().empty());
    // Far enough from the first stroke that a node left over from it cannot lie on the new path.
    const glm::vec3 elsewhere = k_start + glm::vec3(0, 0, 0.2f);
    const std::vector tips = DrawStroke(elsewhere, k_along);
    ASSERT_EQ(Strokes().size(), 1u);
    for (const Records::DrawingNode& node : Strokes()[0])
        EXPECT_TRUE(IsOnPath(tips, node.position)) << "a node of the stroke in the closed project";
}

TEST_F(DrawingTest, TheMenuChoosesTheColourAndTheBrush)
{
    Start();
    auto& menu = *Hand().GetComponent<DrawingToolMenuHandler>();
    // The caller owns the opened widgets; root keeps them alive until after CloseMenu.
    const std::unique_ptr<GUIActor> root = menu.OpenMenu();
    ASSERT_TRUE(root);
    const auto post = [&](const std::string& action, const std::string& argument) {
        GUIAction event{.action = action, .argument = argument};
        static_cast<ZR::EventReceiver<GUIAction>&>(menu).EventReceiver_OnEvent(event);
        Step();
    };
    post("select_count_color", "4");
    EXPECT_EQ(Drawing().GetColorIndex(true), 4);
    EXPECT_EQ(Drawing().GetSavedColorIndex(true), 4);
    // None of these may change the 4: 7 follows Violet's 6 and is the eraser's index, and the rest
    // are no number or a negative one. Reading x as 0 would show here.
    for (const char* bad : {"7", "x", "", "-1"})
        post("select_count_color", bad);
    EXPECT_EQ(Drawing().GetColorIndex(true), 4);
    post("select_brush_type", "0");
    EXPECT_EQ(Drawing().GetBrushType(true), Records::BrushType::Plane);
    // An unknown type leaves the brush as Plane.
    post("select_brush_type", "2");
    EXPECT_EQ(Drawing().GetBrushType(true), Records::BrushType::Plane);
    menu.CloseMenu();
}

TEST_P(DrawingTest, TheStrokesAndTheBrushAreDrawn)
{
    const std::string name = GetParam() == VRSelector::Oculus ? "drawing_stick" : "drawing_wand";
    m_headset.eyeSize = glm::ivec2(600);
    Start(GetParam());
    HideSurroundings();
    const glm::vec3 front(0, -0.4f, 0.15f);
    MoveHead(k_start + front + k_along * 0.5f + glm::vec3(0, -0.4f, 0.05f));
    LookAt(k_start + front + k_along * 0.5f);
    MoveProbe(Right, k_start + front + glm::vec3(0, 0, 0.1f));
    const Picture before = SeeWith(Left);
    DrawStroke(k_start + front, k_along);
    Drawing().SetBrushType(Records::BrushType::Plane, true);
    MoveProbe(Right, k_start + front + glm::vec3(0.15f, 0, 0.1f));
    const Picture after = SeeWith(Left);
    after.Save(name);
    EXPECT_GT(before.CountDifferent(after, 30), 300) << "the stroke";
}

TEST_F(DrawingTest, TheMenuAndTheRadialMenuFitTheirTexts)
{
    m_headset.eyeSize = glm::ivec2(900);
    Start();
    ExpectMenuAndRadialFit("drawing");
}
