/*
 * Plays a user who carries the studio camera and the teleprompter on a stick, and checks the
 * camera, the prompter, the settings and the transform shared with the session. The first fixture
 * covers the stick and the radial menu. The menu fixture adds an open tool menu, whose widgets are
 * found by name and whose actions are posted as events, and the session fixture adds a second
 * user. The stick and drop tests reset the pulses and the shared transform before they act, so
 * that what they find there is new.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/teleprompterscriptlibrary.h"
#include "menustates/menustatemachine.h"
#include "stage/dronecamera.h"
#include "stage/teleprompter.h"
#include "statesync/worldstate.h"
#include "support/application/sessiontest.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/drone/dronedirectortoollogic.h"
#include "toolchain/tools/drone/dronedirectortoolmenuhandler.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrgui/zrguilabel.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
using Radial = RadialMenuComponent;
using ZR::BasicEvents::GUIAction;

// One frame at 90 Hz, so an eighth of a second is 11.25 frames.
constexpr float k_frame90 = 1.0f / 90;

class DroneDirectorTest : public ToolTest
{
protected:
    void Start()
    {
        Open();
        EnterVR();
        GetCore().GetMenuStateMachine()->SelectTool(true, "DroneDirectorTool");
        Step();
    }

    // Whatever the right hand holds now, so this is the director only while that tool is selected;
    // Logic() relies on it.
    Tool& Held() { return *Tools().GetHeldTool(true); }
    DroneDirectorToolLogic& Logic() { return *Held().GetComponent<DroneDirectorToolLogic>(); }
    DroneCamera& Drone() { return *GetCore().GetDroneCamera(); }
    // A copy of the transform in the shared world state, which later frames cannot change.
    glm::mat4 Published() { return GetCore().GetWorldState()->Values().droneCameraTransform; }
    std::vector<int>& Pulses() { return m_headset.hands[Right].pulses; }

    /// Carries the drone with the trigger from where the tip is to `to`, and lets go there.
    void Carry(glm::vec3 to)
    {
        Press(Right, Button::Trigger);
        MoveProbe(Right, to);
        Release(Right, Button::Trigger);
    }
};

class DroneMenuTest : public DroneDirectorTest
{
protected:
    void StartWithMenu()
    {
        m_headset.eyeSize = glm::ivec2(900);
        Start();
        Tap(Right, Button::Menu);
        // Gives the opened menu time to appear before its widgets are looked up.
        Step(60);
        ASSERT_TRUE(Find("label_focus_name"));
    }

    GUIActor* Find(const std::string& name) { return FindWidget(DisplayView::ToolMenu, name); }
    std::string TextOf(const std::string& label) { return dynamic_cast<Label*>(Find(label))->text; }

    void Post(GUIAction action)
    {
        // Goes through the event manager to the right hand's group, and the step lets the effect
        // show before the caller checks it.
        GetCore().GetEventManager()->Post(action, ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }
};

class DroneDirectorSessionTest : public WithPeer<DroneDirectorTest>
{
};
} // namespace

TEST_F(DroneDirectorTest, HoveringExtendLengthensTheStickByHalfAMetreASecondWithATickEveryEighthOfOne)
{
    Start();
    HoverRadial({0, 0, 1});
    // Opening the menu and reaching the item may pulse too; only the ticks of the stick are to be
    // counted.
    Pulses().clear();
    std::vector<int> tickFrames;
    for (int frame = 1; frame <= 90; ++frame)
    {
        const size_t before = Pulses().size();
        Step(1, k_frame90);
        if (Pulses().size() > before)
            tickFrames.push_back(frame);
    }
    EXPECT_NEAR(Logic().GetStickLength(), 1.5f, 1e-4);
    // A tick comes in the first frame past an eighth of a second, and the count then starts again
    // from zero: 11.25 frames make 12, then 24. Were the remainder carried over, 22.5 would give
    // 23.
    EXPECT_EQ(tickFrames, (std::vector<int>{12, 24, 36, 48, 60, 72, 84}));
    LeaveRadial();
    Step(30, k_frame90);
    EXPECT_NEAR(Logic().GetStickLength(), 1.5f, 1e-4) << "leaving the item stops the stick";

    HoverRadial({0, 0, -1});
    // 600 frames are 6.7 s, or 3.3 m of travel at half a metre a second, more than the whole stick
    // of 1.5, so the limit is reached.
    Step(600, k_frame90);
    // The tolerance is the travel of one frame, 0.5 / 90.
    EXPECT_NEAR(Logic().GetStickLength(), DroneDirectorToolLogic::k_shortestStick, 0.5f * k_frame90);
    Pulses().clear();
    Step(3, k_frame90);
    EXPECT_EQ(Pulses().size(), 3u) << "at its limit the stick ticks every frame";
    LeaveRadial();
}

TEST_F(DroneDirectorTest, ADropPlacesTheDroneAtTheStickTipAndTellsTheSession)
{
    Start();
    // A place the drone is not carried to, so a write to the shared transform can be seen.
    const glm::mat4 sentinel = glm::translate(glm::mat4(1), {9, 9, 9});
    GetCore().GetWorldState()->Values().droneCameraTransform = sentinel;
    Carry(GetHead() + glm::vec3(0.2f, 0.4f, -0.2f));
    Step();
    EXPECT_TRUE(Drone().GetIsDroneEnabled());
    EXPECT_FALSE(Logic().IsPlacing());
    const ControllerPtr controller = Held().GetController();
    EXPECT_TRUE(IsAt(Drone().GetDronePosition(), Logic().GetDropPoint(controller), 1e-4f));
    // The drop point lies a stick and a tip ahead of the controller, a little raised.
    EXPECT_NEAR(glm::distance(GetProbe(Right), Drone().GetDronePosition() - glm::vec3(0, 0, 0.05f)), 1.0f, 1e-3);
    const glm::mat4 published = Published();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IsAt(glm::vec3(published[i]), glm::vec3(Drone().GetTransform()[i]), 1e-6f)) << i;

    // With the grip held the drone stays, and nothing reaches the session.
    GetCore().GetWorldState()->Values().droneCameraTransform = sentinel;
    const glm::vec3 placed = Drone().GetDronePosition();
    // With the grip held, the same carry moves the teleprompter instead of the drone.
    Press(Right, Button::Grip);
    Carry(GetHead() + glm::vec3(-0.2f, 0.4f, -0.2f));
    Release(Right, Button::Grip);
    EXPECT_TRUE(IsAt(Drone().GetDronePosition(), placed, 1e-6f));
    EXPECT_EQ(Published(), sentinel);
}

TEST_F(DroneDirectorTest, WithTheGripHeldTheStickCarriesTheTeleprompterAndDropsItAtTheTip)
{
    Start();
    Teleprompter& prompter = *GetCore().GetTeleprompter();
    ASSERT_FALSE(prompter.GetIsShown());
    // The grip switches tools only when it is let go quickly; pressed, it leaves the director in hand.
    Press(Right, Button::Grip);
    ASSERT_EQ(Held().GetName(), "DroneDirectorTool");
    Press(Right, Button::Trigger);
    EXPECT_TRUE(prompter.GetIsShown());
    EXPECT_FALSE(Drone().GetIsDroneEnabled());

    const ControllerPtr controller = Held().GetController();
    MoveProbe(Right, GetHead() + glm::vec3(0.3f, 0.4f, -0.1f));
    EXPECT_TRUE(IsAt(prompter.GetPosition(), Logic().GetDropPoint(controller), 1e-4f)) << "it follows the tip";
    MoveProbe(Right, GetHead() + glm::vec3(-0.2f, 0.5f, 0));
    // Taken before the release, at the tip's last place, where the prompter has to stay.
    const glm::vec3 drop = Logic().GetDropPoint(controller);
    Release(Right, Button::Trigger);
    EXPECT_TRUE(IsAt(prompter.GetPosition(), drop, 1e-4f));
    EXPECT_FALSE(Logic().IsPlacing());
    EXPECT_FALSE(Drone().GetIsDroneEnabled()) << "the drone stays where it was";
    // Let go after the trigger, so the grip is still held at the drop.
    Release(Right, Button::Grip);
}

TEST_F(DroneDirectorSessionTest, TheOtherUserReceivesTheDroppedDronesTransform)
{
    // Does not call Start, which would open a project of its own.
    EnterVR();
    GetCore().GetMenuStateMachine()->SelectTool(true, "DroneDirectorTool");
    Step();
    Carry(GetHead() + glm::vec3(0.3f, 0.5f, -0.2f));
    const glm::mat4 sent = Drone().GetTransform();
    // An identity would prove little, as a transform that was never set could equal it.
    ASSERT_NE(sent, glm::mat4(1));
    const auto arrived = [&] {
        const glm::mat4 received = m_peerWorld.Values().droneCameraTransform;
        // Every column has to match to 1e-6, w included, before the wait ends.
        for (int column = 0; column < 4; ++column)
            if (!IsAt(glm::vec3(received[column]), glm::vec3(sent[column]), 1e-6f) ||
                std::abs(received[column].w - sent[column].w) > 1e-6f)
                return false;
        return true;
    };
    EXPECT_TRUE(Until(arrived));
}

TEST_F(DroneDirectorTest, TheRadialMenuSwitchesTheCameraAndItsFocus)
{
    Start();
    Drone().SetDroneEnabled(true);
    Step();
    const auto choose = [&](glm::vec3 towards) {
        const glm::vec3 tip = GetProbe(Right);
        Press(Right, Button::Touchpad);
        MoveProbe(Right, tip + 0.1f * towards);
        Release(Right, Button::Touchpad);
        MoveProbe(Right, tip);
    };
    Radial& radial = *Held().GetComponent<Radial>();
    choose({1, 0, 0});
    EXPECT_FALSE(Drone().GetIsDroneEnabled());
    EXPECT_EQ(radial.GetLabel(Radial::Right), "Turn Studio Camera On");

    // The starting mode is not assumed. From 1 the choice leaves Data, so the item then offers
    // Data again; otherwise it offers User.
    const int focus = Drone().GetFocusMode();
    choose({-1, 0, 0});
    EXPECT_NE(Drone().GetFocusMode(), focus);
    EXPECT_EQ(radial.GetLabel(Radial::Left), focus == 1 ? "Focus On Data" : "Focus On User");
}

TEST_F(DroneMenuTest, TheMenuKeepsItsSettingsAndShowsTheOtherHandsFocus)
{
    StartWithMenu();
    // 5 is the last size: font_smaller leaves it there, and font_bigger goes from Smallest to
    // Smaller, so the highest number is the smallest font.
    ConfigManager::SetIntVariable("teleprompterFontSize", 5);
    Post({.action = "font_smaller"});
    EXPECT_EQ(ConfigManager::GetIntVariable("teleprompterFontSize"), 5);
    EXPECT_EQ(TextOf("label_font_name"), "Smallest");
    Post({.action = "font_bigger"});
    EXPECT_EQ(TextOf("label_font_name"), "Smaller");

    Post({.action = "mirrorsize", .value0 = 0.75f});
    EXPECT_FLOAT_EQ(ConfigManager::GetFloatVariable("mirrorSize"), 0.75f);
    EXPECT_EQ(TextOf("mirrorSizeValue"), "0.75");
    Post({.action = "scrollSpeed", .value0 = 0.25f});
    EXPECT_FLOAT_EQ(ConfigManager::GetFloatVariable("scrollSpeed"), 0.25f);

    Post({.action = "droneToggle"});
    EXPECT_TRUE(Drone().GetIsDroneEnabled());
    EXPECT_TRUE(Find("toggle_drone_camera")->GetChecked());

    // A change from the other hand's menu shows at this one's next update.
    Drone().SetFocusMode(Drone().GetFocusMode() == 0 ? 1 : 0);
    // Only the first flag is raised. The open right-hand menu refreshes its label in the step, and
    // the flag is lowered again.
    Drone().SetAreMenusDirty({true, false});
    Step();
    EXPECT_EQ(TextOf("label_focus_name"), Drone().GetFocusMode() != 0 ? "Data" : "User");
    EXPECT_EQ(Drone().GetAreMenusDirty(), std::pair(false, false));

    RunFrames();
    ExpectViewFits(DisplayView::ToolMenu, "drone-director");
}

TEST_F(DroneMenuTest, TheMenuChoosesTheTeleprompterScriptAndShowsIt)
{
    TeleprompterScriptLibrary& scripts = *GetCore().GetTeleprompterScriptLibrary();
    // Both scripts are made before the menu opens, so its list has them from the start.
    ASSERT_TRUE(scripts.CreateScript("Opening", "Welcome."));
    // The dot shows whether the whole name is kept; cut like a file extension, it would be v1.
    ASSERT_TRUE(scripts.CreateScript("v1.2 closing", "Thank you."));
    StartWithMenu();
    Step();
    Teleprompter& teleprompter = *GetCore().GetTeleprompter();
    ASSERT_TRUE(Find("scripts_scrollwindow"));
    EXPECT_EQ(Find("scripts_scrollwindow")->GetChildCount(), 2);

    // Rows count from 0, so 1 is the second script.
    Post({.action = "selected_script", .argument = "1"});
    EXPECT_EQ(teleprompter.GetCurrentScript(), "v1.2 closing");
    Post({.action = "selected_script", .argument = "7"});
    EXPECT_EQ(teleprompter.GetCurrentScript(), "v1.2 closing") << "a row past the list changes nothing";

    Post({.action = "toggleTeleprompter", .checked = true});
    EXPECT_TRUE(teleprompter.GetIsShown());
    EXPECT_TRUE(Find("check_enable_teleprompter")->GetChecked());
    Post({.action = "singleScript", .checked = true});
    EXPECT_TRUE(teleprompter.GetSingleScript());
    Post({.action = "scrollSpeed", .value0 = 0.4f});
    teleprompter.ToggleAutoScroll();
    // With auto scroll on the offset must not go back; it may stay the same over so short a run.
    const float before = teleprompter.GetScrollOffset();
    RunFrames(1);
    EXPECT_GE(teleprompter.GetScrollOffset(), before);
}
