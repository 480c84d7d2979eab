#include "menustates/menustatemachine.h"
#include "toolchain/tooltest.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrgui/zrguilabel.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using ToolMenusTest = ToolTest;

TEST_F(ToolMenusTest, APointingHandChoosesItsToolAndUsesThatToolsMenu)
{
    m_headset.eyeSize = glm::ivec2(900);
    EnterVR();
    Tap(Right, Button::Menu);
    Step(60);
    RunFrames();
    ASSERT_TRUE(GetCore().GetMenuStateMachine()->AreMenusOpen());

    ClickWidget(Left, DisplayView::Toolbar, "Probe");
    EXPECT_EQ(Tools().GetLeftToolName(), "Probe");
    EXPECT_EQ(Tools().GetRightToolName(), "transformTool");
    EXPECT_TRUE(FindWidget(DisplayView::Toolbar, "Probe")->FindActor("LeftToolLabel")->IsVisible());
    EXPECT_FALSE(FindWidget(DisplayView::Toolbar, "Probe")->FindActor("RightToolLabel")->IsVisible());
    LookAt({0, -0.5f, 1.2f});
    SeeWith(Left).Save("tools_toolbar");

    // Either hand may press it; the handler of the hand that holds the tool hears it.
    ClickWidget(Right, DisplayView::ToolMenu, "Ping");
    EXPECT_THAT(s_log, ElementsAre("ping left"));

    ClickWidget(Right, DisplayView::ToolMenu, "MinimizeMaximize");
    Step(120);
    EXPECT_EQ(GetCore().GetVirtualDisplay()->GetTransitionState(), VirtualDisplay::Dedicated);
    SeeWith(Left).Save("tools_toolmenu");

    ClickWidget(Left, DisplayView::Toolbar, "Transform");
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, "Ping"));
    GetCore().GetEventManager()->Post(ZR::BasicEvents::GUIAction{"ping"}, ZR::EVENT_GROUP_LEFT_HAND);
    EXPECT_EQ(s_log.size(), 1u);
}

TEST_F(ToolMenusTest, TheWristMenuHasABoxForEachChannelThatHidesIt)
{
    m_headset.eyeSize = glm::ivec2(700);
    Open({.type = Raster::RGB8});
    EXPECT_THAT(s_log, ElementsAre("reset", "reset"));
    HideSurroundings();
    EnterVR();
    EXPECT_TRUE(FindWidget(DisplayView::Wrist, "Checkbox2"));
    EXPECT_FALSE(FindWidget(DisplayView::Wrist, "Checkbox3") || FindWidget(DisplayView::Wrist, "Label3"));

    m_headset.hands[Right].position = ToRoom({-0.25f, -1.2f, 1.15f});
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({-1, 0, 0});
    MoveTip(Left, {-0.05f, -1.25f, 1.4f});
    RunFrames(2);
    const auto getVolumeColor = [this] {
        const Picture picture = RenderComplete();
        const glm::ivec2 centre = PixelOf(glm::vec3(0), picture);
        return picture.At(centre.x, centre.y);
    };
    EXPECT_GT(getVolumeColor().g, 100);
    ClickWidget(Left, DisplayView::Wrist, "Checkbox1");
    EXPECT_FALSE(FindWidget(DisplayView::Wrist, "Checkbox1")->GetChecked());
    EXPECT_LT(getVolumeColor().g, 10);
    EXPECT_GT(getVolumeColor().r, 100);
    LookAt({0, -1.2f, 1.2f});
    SeeWith(Right).Save("tools_wrist");

    Attach({.name = "second"});
    Step();
    EXPECT_FALSE(GetCore().GetVirtualDisplay()->IsViewVisible(DisplayView::Wrist));
}
