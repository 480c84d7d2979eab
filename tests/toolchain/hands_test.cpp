/*
 * Puts a scripted headset and controllers through gestures and checks what the hands do in VR:
 * carrying volumes and objects, teleporting, turning, flying, switching tools, opening the radial
 * menu and following a tutorial. A test typically enters VR, poses a tip or a stick, presses and
 * releases buttons over a number of frames, then compares poses, tool names, pictures or the
 * entries that callbacks left in a log. The order of moves, presses and frames is itself the
 * input: a grab starts from where the tip is at the press, and a click differs from a hold by its
 * frames. Tests on EitherHeadset run once with wands and once with sticks. Settings, the tutorial
 * and the static logs are shared state, so a step that changes them also decides what later steps
 * see.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "handheld/wristwatch.h"
#include "interactiveobject/interactiveobject.h"
#include "interactiveobject/objectscene.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "narration/narrationplayer.h"
#include "projects/transformation/itransformation.h"
#include "qzapplication.h"
#include "room/roommanager.h"
#include "room/seating.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/toolchain.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tooltest.h"
#include "tutorial/tutorial.h"
#include "vrselector/screensaver.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrscramble.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace
{
class HandsTest : public ToolTest
{
protected:
    // Takes the grip first, then pushes the stick forward on Oculus or presses the touchpad
    // otherwise, and returns while still aiming, so a ReleaseTeleport for the same device has to
    // follow. The default of 20 frames is long enough for a jump; a single frame is not.
    void AimTeleport(VRSelector::State device, glm::vec3 target, int frames = 20)
    {
        PointAt(Right, target);
        Press(Right, Button::Grip);
        if (device == VRSelector::Oculus)
            MoveStick(Right, {0, 1});
        else
            Press(Right, Button::Touchpad);
        Step(frames);
    }

    // Undoes AimTeleport in reverse order, with 20 frames between the stick or touchpad and the
    // grip. So the grip is down for at least 20 frames even after an aim of one frame, which is
    // too long for the click that switches tools on wands.
    void ReleaseTeleport(VRSelector::State device)
    {
        if (device == VRSelector::Oculus)
            MoveStick(Right, {0, 0});
        else
            Release(Right, Button::Touchpad);
        Step(20);
        Release(Right, Button::Grip);
    }

    // The position is the box's lowest corner, not its centre: a corner at (-0.2, -1, 1) gives a
    // box up to (0.2, -0.6, 1.4) with its middle at (0, -0.8, 1.2), which is where the tests put
    // the tips. The pointer stays with the caller for callbacks and checks.
    std::shared_ptr<InteractiveCuboid> AddBox(glm::vec3 corner)
    {
        auto box = std::make_shared<InteractiveCuboid>();
        box->SetSize(glm::vec3(0.4f));
        box->SetPosition(corner);
        GetCore().GetObjectScene()->AddObject(box);
        return box;
    }

    ZR::VRWorldTransform& World() { return *GetCore().GetVRWorldTransform(); }
};

/// Runs its steps from the first until the test ends, and then none.
class ScriptedTutorial
{
public:
    // The steps go to the one Tutorial instance, so only one object of this class may live at a
    // time: a second would put its steps in place of the first's, and its end would stop both.
    explicit ScriptedTutorial(const std::string& steps)
    {
        m_tutorial.Parse("<tutorial>" + steps + "</tutorial>");
        m_tutorial.Start();
    }
    // An empty text leaves no steps, and an update of zero time lets that take hold without moving
    // a clock on. As a local of the test body, the object does this before the fixture is torn
    // down.
    ~ScriptedTutorial()
    {
        m_tutorial.Parse("");
        m_tutorial.Update(0);
    }
    // A copy's destructor would empty the tutorial that the original is still running.
    ScriptedTutorial(const ScriptedTutorial&) = delete;
    ScriptedTutorial& operator=(const ScriptedTutorial&) = delete;

    /// Each step names itself with a switch.
    bool IsAt(const std::string& step) const { return m_tutorial.GetStepVar(step); }

private:
    Tutorial& m_tutorial = Tutorial::GetInstance();
};

/// Sets its radial item in its own touchpad press, as tools whose items depend on what the tip is at do, and logs the
/// touchpad releases that reach it.
class LateItems : public ToolComponent
{
public:
    using ToolComponent::ToolComponent;

    // Reaches the menu through the tool that both components belong to. The item is set during the
    // press and not before, so a menu that looked for items as soon as it was asked would find
    // none on the first press.
    bool OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button) override
    {
        if (button == Controller::Touchpad && s_offerItem)
            m_tool->GetComponent<RadialMenuComponent>()->SetCallback(
                RadialMenuComponent::Right, RadialMenuComponent::Activated, [] { s_heard.push_back("chose late"); });
        return false;
    }

    // Hears a touchpad release only if the menu has let it through. An empty log after a tap
    // therefore means that the menu kept the release for itself.
    bool OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button) override
    {
        if (button == Controller::Touchpad)
            s_heard.push_back("released");
        return false;
    }

    // The tool creates its components from XML, so a test has no instance to talk to and uses
    // statics instead. They outlive the tool and the test, hence the clearing and setting before
    // each use.
    static inline bool s_offerItem = true;
    static inline std::vector<std::string> s_heard;
};

// Runs during static initialisation, so the name can already be used as a component class when a
// test adds its tools as XML.
const bool k_registered = ToolchainRegistry::Register<LateItems>("LateItems");

// The parameter is the device to enter VR with. It decides which input aims a teleport and which
// button switches tools.
class EitherHeadset : public HandsTest, public testing::WithParamInterface<VRSelector::State>
{
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Hands, EitherHeadset, testing::Values(VRSelector::OpenVR, VRSelector::Oculus));

TEST_F(HandsTest, OneHandCarriesTheVolumeAndTwoScaleAndTurnIt)
{
    ITransformation& volume = *Open().GetTransformation();
    EnterVR();
    const glm::vec3 centre = volume.GetTransform()[3];
    const float scale = volume.GetScale();

    // The tip is 0.1 m beside the centre when the trigger closes, and the volume must keep that
    // offset: a lift of 0.2 m moves its centre by just that and does not pull it to the tip.
    MoveProbe(Right, centre + glm::vec3(0.1f, 0, 0));
    Press(Right, Button::Trigger);
    MoveProbe(Right, centre + glm::vec3(0.1f, 0, 0.2f));
    const glm::vec3 lifted = centre + glm::vec3(0, 0, 0.2f);
    EXPECT_TRUE(IsAt(volume.GetTransform()[3], lifted));

    // Kept in the volume's own space, this point tells after scaling and turning whether the
    // volume still hangs on the same spot under the right tip.
    const glm::vec3 underRightTip = volume.WorldToLocal(GetProbe(Right));
    MoveProbe(Left, lifted - glm::vec3(0.1f, 0, 0));
    Press(Left, Button::Trigger);
    // The tips were 0.2 m apart along x and end 0.4 m apart along y, so the volume doubles and
    // makes a quarter turn. Their midpoint is the volume's centre before and after, so the centre
    // stays.
    MoveProbe(Right, lifted + glm::vec3(0, 0.2f, 0));
    MoveProbe(Left, lifted - glm::vec3(0, 0.2f, 0));
    EXPECT_NEAR(volume.GetScale() / scale, 2, 1e-3);
    EXPECT_TRUE(IsAt(volume.GetTransform()[3], lifted));
    EXPECT_TRUE(IsAt(volume.LocalToWorld(underRightTip), GetProbe(Right)));

    // The hand that stays goes on without a jump, and after it nothing moves the volume.
    Release(Right, Button::Trigger);
    // The left tip was at -0.2 in y already, so it moves by 0.3 in x only, and the volume by the
    // same. The scale of 2 reached with both hands has to survive the release of one.
    MoveProbe(Left, lifted + glm::vec3(0.3f, -0.2f, 0));
    Release(Left, Button::Trigger);
    MoveProbe(Left, centre);
    EXPECT_TRUE(IsAt(volume.GetTransform()[3], lifted + glm::vec3(0.3f, 0, 0)));
    EXPECT_NEAR(volume.GetScale() / scale, 2, 1e-3);
}

TEST_F(HandsTest, OfTwoVolumesTheOneAtTheTipIsTakenOrElseBoth)
{
    ITransformation& first = *Open().GetTransformation();
    ITransformation& second = *Attach({.name = "second"}).GetTransformation();
    EnterVR();
    second.SetPosition({2, 0, 1.2f});
    GetCore().GetAttachedProject()->SetIsTransformationDirty(true);

    // The first place is at the second volume, so only that one rises, to 1.3. The other lies away
    // from both, so both rise by 0.1: the first to 1.3 and the second to 1.4.
    for (const glm::vec3 place : {glm::vec3(2, 0, 1.2f), glm::vec3(1, -1, 1.2f)})
    {
        MoveProbe(Right, place);
        Press(Right, Button::Trigger);
        MoveProbe(Right, place + glm::vec3(0, 0, 0.1f));
        Release(Right, Button::Trigger);
    }
    EXPECT_TRUE(IsAt(first.GetPosition(), {0, 0, 1.3f}));
    EXPECT_TRUE(IsAt(second.GetPosition(), {2, 0, 1.4f}));
}

TEST_F(HandsTest, ObjectsAreHoveredHeldAndScaledAndTheirOwnerHearsOfIt)
{
    EnterVR();
    const auto box = AddBox({-0.2f, -1, 1});
    box->SetOnHoverBegin([](bool right) { s_log.push_back(right ? "right in" : "left in"); });
    box->SetOnHoverEnd([](bool right) { s_log.push_back(right ? "right out" : "left out"); });
    box->SetOnGrab([] { s_log.push_back("grab"); });
    box->SetOnRelease([] { s_log.push_back("release"); });

    MoveProbe(Right, {0.1f, -0.8f, 1.2f});
    MoveProbe(Left, {-0.1f, -0.8f, 1.2f});
    Press(Right, Button::Trigger);
    Press(Left, Button::Trigger);
    // The tips go from 0.2 to 0.4 m apart, so the scale is 2. The box grows about its middle (0,
    // -0.8, 1.2), which takes the corner from 0.2 to 0.4 m away along each axis, to (-0.4, -1.2,
    // 0.8).
    MoveProbe(Right, {0.2f, -0.8f, 1.2f});
    MoveProbe(Left, {-0.2f, -0.8f, 1.2f});
    EXPECT_NEAR(box->GetScale(), 2, 1e-3);
    EXPECT_TRUE(IsAt(box->GetPosition(), {-0.4f, -1.2f, 0.8f}));

    // With the left hand gone, the right one carries the box on from its present pose and size:
    // 0.1 m up brings the corner from 0.8 to 0.9.
    Release(Left, Button::Trigger);
    MoveProbe(Left, {-2, 0, 1});
    MoveProbe(Right, {0.2f, -0.8f, 1.3f});
    EXPECT_TRUE(IsAt(box->GetPosition(), {-0.4f, -1.2f, 0.9f}));

    // Changing tools lets go.
    GetCore().GetMenuStateMachine()->SelectTool(true, "Probe");
    // Two hands took the box but it was grabbed once, and the left hand's release logs nothing
    // because the right still held it. The release comes with the last hand, and before the end of
    // its hover.
    EXPECT_THAT(s_log, ElementsAre("right in", "left in", "grab", "left out", "release", "right out"));
}

TEST_F(HandsTest, EachReleaseAwayFromWhatWasLetGoLastTellsItsOwner)
{
    EnterVR();
    const auto box = AddBox({-0.2f, -1, 1});
    box->SetOnDeselect([] { s_log.push_back("elsewhere"); });
    MoveProbe(Right, {0, -0.8f, 1.2f});
    Tap(Right, Button::Trigger);
    Tap(Right, Button::Trigger);
    // Taps on the box itself do not count as elsewhere, however often they come.
    EXPECT_TRUE(s_log.empty());

    MoveProbe(Right, {1, 0, 1.2f});
    Tap(Right, Button::Trigger);
    // The second tap in the empty space is told as well, so the box is still remembered after the
    // first.
    Tap(Right, Button::Trigger);
    EXPECT_THAT(s_log, ElementsAre("elsewhere", "elsewhere"));
}

// The tips go from the x axis to the y axis, a turn of 90 degrees, but the box's x axis ends up
// halfway between the two, at 45 degrees.
TEST_F(HandsTest, HandsAMetreApartTurnAnObjectByHalfAsMuchAsThemselves)
{
    EnterVR();
    const glm::vec3 middle(0, -0.6f, 1.2f), across(0.5f, 0, 0), along(0, 0.5f, 0);
    const auto box = std::make_shared<InteractiveCuboid>();
    // A cube of 1.2 m reaches 0.6 m from its middle, so tips that are 0.5 m out are inside it when
    // they grab.
    box->SetSize(glm::vec3(1.2f));
    box->SetPosition(middle - glm::vec3(0.6f));
    GetCore().GetObjectScene()->AddObject(box);

    MoveProbe(Right, middle + across);
    MoveProbe(Left, middle - across);
    // The point of the box that lies midway between the hands, in the box's own space. If the box
    // turned about anything else, such as its corner, this point would not be back at the middle
    // afterwards.
    const glm::vec3 held = glm::inverse(box->GetTransform()) * glm::vec4(middle, 1);
    Press(Right, Button::Trigger);
    Press(Left, Button::Trigger);
    MoveProbe(Right, middle + along);
    MoveProbe(Left, middle - along);

    const glm::mat4 turned = box->GetTransform();
    EXPECT_TRUE(IsAt(glm::normalize(glm::vec3(turned[0])), glm::vec3(std::sqrt(0.5f), std::sqrt(0.5f), 0)));
    EXPECT_TRUE(IsAt(turned * glm::vec4(held, 1), middle));
}

TEST_P(EitherHeadset, TeleportsOnlyWithinTheRoomAndNotInDemoMode)
{
    m_headset.eyeSize = glm::ivec2(600);
    EnterVR(GetParam());
    AimTeleport(GetParam(), {0.5f, 0.5f, 0});
    LookAt({0.5f, 0.5f, 0});
    SeeWith(Left).Save(GetParam() == VRSelector::Oculus ? "tools_teleport_stick" : "tools_teleport_wand");
    ReleaseTeleport(GetParam());
    // The target is on the floor and the head arrives 1.5 m above it, as the user's height is
    // kept.
    EXPECT_TRUE(IsAt(GetHead(), {0.5f, 0.5f, 1.5f}, 0.01f));

    // Too short a press to be meant.
    AimTeleport(GetParam(), {-0.5f, 0.5f, 0}, 1);
    ReleaseTeleport(GetParam());
    EXPECT_TRUE(IsAt(GetHead(), {0.5f, 0.5f, 1.5f}, 0.01f));

    // Beyond the walking area the line and the cross turn red, and nothing happens.
    const auto isRefused = [](glm::ivec4 pixel) { return pixel.r > 70 && pixel.g < 25 && pixel.b < 25; };
    // No such red may be in view before the aim, or the count of more than 300 below would prove
    // nothing about the line and the cross.
    EXPECT_EQ(SeeWith(Left).Count(isRefused), 0);
    AimTeleport(GetParam(), {0.5f, GetCore().GetRoom()->GetMaxWalkingArea().y + 0.5f, 0});
    const Picture outside = SeeWith(Left);
    outside.Save(GetParam() == VRSelector::Oculus ? "tools_teleport_refused_stick" : "tools_teleport_refused_wand");
    EXPECT_GT(outside.Count(isRefused), 300);
    ReleaseTeleport(GetParam());

    // Neither in demo mode nor at an exhibit.
    const std::function<void(bool)> refusals[] = {
        [](bool on) { ConfigManager::SetBoolVariable("demoMode", on); },
        [this](bool on) { GetCore().GetScreenSaver()->SetIsExhibitMode(on); },
    };
    // Each refusal is lifted at the end of its round, so that the second is tested without the
    // first. The head is read after a frame in the new mode, so that whatever the mode itself does
    // to the view is not taken for a teleport.
    for (const auto& refuse : refusals)
    {
        refuse(true);
        Step();
        const glm::vec3 before = GetHead();
        AimTeleport(GetParam(), {0, 1, 0});
        ReleaseTeleport(GetParam());
        EXPECT_TRUE(IsAt(GetHead(), before, 0.01f));
        refuse(false);
    }
}

TEST_P(EitherHeadset, TheGripCarriesTheVolumeAsTheTriggerDoes)
{
    ITransformation& volume = *Open().GetTransformation();
    EnterVR(GetParam());
    const glm::vec3 centre = volume.GetTransform()[3];
    MoveProbe(Right, centre + glm::vec3(0.1f, 0, 0));
    Press(Right, Button::Grip);
    MoveProbe(Right, centre + glm::vec3(0.1f, 0, 0.2f));
    EXPECT_TRUE(IsAt(volume.GetTransform()[3], centre + glm::vec3(0, 0, 0.2f)));

    // The trigger pulled meanwhile takes nothing over, and the grip's release ends the grab; held past a click, which
    // on wands switches tools.
    Tap(Right, Button::Trigger);
    MoveProbe(Right, centre + glm::vec3(0.1f, 0, 0.3f));
    EXPECT_TRUE(IsAt(volume.GetTransform()[3], centre + glm::vec3(0, 0, 0.3f)));
    // Thirty more frames make the hold longer than a click, so that the release ends the grab and
    // does nothing else on wands.
    Step(30);
    Release(Right, Button::Grip);
    MoveProbe(Right, centre);
    EXPECT_TRUE(IsAt(volume.GetTransform()[3], centre + glm::vec3(0, 0, 0.3f)));
}

TEST_P(EitherHeadset, ASidewaysFlickTurnsOnceAboutTheHead)
{
    EnterVR(GetParam());
    // Away from the origin, a turn about the origin would carry the head along. Only a turn about
    // the head leaves it at this place.
    MoveHead({0.4f, -1, 1.5f});
    MoveStick(Right, {0.05f, 0});
    MoveStick(Right, {0.95f, 0});
    Step(10);
    // Nothing turns while the stick is still out; the turn follows once it has come back. A flick
    // to the right gives 45 degrees clockwise, hence the negative angle.
    EXPECT_EQ(World().GetRotation(), 0);
    MoveStick(Right, {0, 0});
    Step(20);
    EXPECT_NEAR(World().GetRotation(), glm::radians(-45.0f), 1e-4);
    EXPECT_TRUE(IsAt(GetHead(), {0.4f, -1, 1.5f}));
}

TEST_F(HandsTest, ASlowSwipeAcrossTheTouchpadDoesNotTurn)
{
    EnterVR();
    // The thumb covers the same 0.9 as in the flick that turns, from -0.45 to 0.45 and not from
    // 0.05 to 0.95, but takes 22 frames over it where the flick took 10.
    MoveStick(Right, {-0.45f, 0});
    MoveStick(Right, {0.45f, 0});
    Step(22);
    MoveStick(Right, {0, 0});
    Step(20);
    EXPECT_EQ(World().GetRotation(), 0);
}

TEST_P(EitherHeadset, AimingAtTheCeilingFliesIfThatIsEnabled)
{
    EnterVR(GetParam());
    // The disabled case has to come first: a flight leaves the head above 1.6 m, and the check for
    // staying below would then fail. The target is nearly straight above the tip.
    for (const bool enabled : {false, true})
    {
        ConfigManager::SetBoolVariable("primaryFreeFly", enabled);
        AimTeleport(GetParam(), ToWorld(m_headset.hands[Right].GetTip()) + glm::vec3(0, 0.1f, 1));
        Step(60);
        ReleaseTeleport(GetParam());
        EXPECT_EQ(GetHead().z > 1.6f, enabled);
    }
}

TEST_F(HandsTest, GrabbingTheWorldPullsTheUserHandOverHand)
{
    EnterVR();
    ConfigManager::SetBoolVariable("grabMove", true);
    World().SetRotation(glm::radians(90.0f));
    const glm::vec3 start = World().GetTranslation();
    const auto pull = [this](Side hand) {
        m_headset.hands[hand].position.y -= 0.1f;
        Step(2);
    };

    Press(Left, Button::Trigger);
    Press(Right, Button::Trigger);
    pull(Left);
    pull(Right);
    Release(Right, Button::Trigger);
    pull(Left);
    EXPECT_TRUE(IsAt(World().GetTranslation(), start + glm::vec3(-0.2f, 0, 0)));
}

TEST_P(EitherHeadset, AClickOfTheSwitchButtonAlternatesBetweenTheLastTwoTools)
{
    const Button button = GetParam() == VRSelector::Oculus ? Button::Secondary : Button::Grip;
    EnterVR(GetParam());
    GetCore().GetMenuStateMachine()->SelectTool(true, "Probe");
    // This name must not become the current tool. If it did, the first tap would go back to Probe
    // and not to the default tool.
    GetCore().GetMenuStateMachine()->SelectTool(true, "a name from a peer");
    Tap(Right, button);
    EXPECT_EQ(Tools().GetRightToolName(), "transformTool");
    Tap(Right, button);
    EXPECT_EQ(Tools().GetRightToolName(), "Probe");

    // Held for 20 frames, the press is no click any more and the tool stays. The left hand's tool
    // has not changed through any of this.
    Press(Right, button);
    Step(20);
    Release(Right, button);
    EXPECT_EQ(Tools().GetRightToolName(), "Probe");
    EXPECT_EQ(Tools().GetLeftToolName(), "transformTool");
}

TEST_F(HandsTest, AControllerThatComesBackStartsWithTheDefaultTool)
{
    EnterVR();
    GetCore().GetMenuStateMachine()->SelectTool(true, "Probe");
    // Leaves the radial menu open, so that the reconnected controller could wrongly inherit it
    // along with the tool. The frames after each change of connection let the application notice
    // it.
    Tap(Right, Button::Touchpad);
    Connect(Right, false);
    RunFrames();
    Connect(Right);
    RunFrames();
    EXPECT_EQ(Tools().GetRightToolName(), "transformTool");
    EXPECT_FALSE(Hands::IsRadialMenuOpen(GetCore(), true));
}

TEST_F(HandsTest, TheRadialMenuFollowsTheTipOrTheThumb)
{
    EnterVR();
    GetCore().GetMenuStateMachine()->SelectTool(true, "Probe");
    const glm::vec3 centre(0, -1, 1.4f);
    const auto isOpen = [this] { return Hands::IsRadialMenuOpen(GetCore(), true); };

    // The menu opens around the tip, so the item depends on how far the tip has moved from there.
    // Passing over the upper item to the right one and then letting go chooses the right one
    // alone.
    MoveProbe(Right, centre);
    Press(Right, Button::Touchpad);
    MoveProbe(Right, centre + glm::vec3(0, 0, 0.1f));
    MoveProbe(Right, centre + glm::vec3(0.1f, 0, 0));
    Release(Right, Button::Touchpad);
    EXPECT_FALSE(isOpen());
    EXPECT_THAT(s_log, ElementsAre("left up", "entered right", "chose right"));

    // A click leaves it open, until the next one or until the hand leaves.
    s_log.clear();
    Tap(Right, Button::Touchpad);
    EXPECT_TRUE(isOpen());
    Tap(Right, Button::Trigger);
    Tap(Right, Button::Touchpad);
    // The whole sequence logs a single choice: taking the hand 0.61 m away shuts the menu without
    // choosing.
    MoveProbe(Right, centre + glm::vec3(0.61f, 0, 0));
    EXPECT_FALSE(isOpen());
    EXPECT_THAT(s_log, ElementsAre("chose centre"));

    s_log.clear();
    ConfigManager::SetBoolVariable("primaryRadialMenuTouchpadMode", true);
    Tap(Right, Button::Touchpad);
    // In this mode the thumb points at the item and the tip stays where it is. The same movement
    // would otherwise be a flick, so the world must not have turned by the end.
    MoveStick(Right, {0.1f, 0});
    MoveStick(Right, {0.9f, 0});
    Step(5);
    Tap(Right, Button::Trigger);
    MoveStick(Right, {0, 0});
    Step(20);
    EXPECT_THAT(s_log, ElementsAre("entered right", "chose right"));
    EXPECT_EQ(World().GetRotation(), 0);

    ConfigManager::SetBoolVariable("demoMode", true);
    Tap(Right, Button::Touchpad);
    EXPECT_FALSE(isOpen());

    // Nor does it open with no items.
    ConfigManager::SetBoolVariable("demoMode", false);
    // Blank has the menu component but nothing that gives it an item. Demo mode has to be off
    // again here, or it alone would keep the menu shut.
    Tools().GetToolFactory().AddTools(R"(<tools><tool name="Blank"><component class="DefaultToolDevices"/>
        <component class="RadialMenuComponent" inputmode="queue"/></tool></tools>)");
    GetCore().GetMenuStateMachine()->SelectTool(true, "Blank");
    Tap(Right, Button::Touchpad);
    EXPECT_FALSE(isOpen());
}

TEST_F(HandsTest, TheRadialMenuOpensOnTheItemsThatTheWholePressHasSetAndPassesOnReleasesItDidNotOpen)
{
    EnterVR();
    // The menu has the higher priority and can keep a release from LateItems, so it is asked
    // first. On a press it must then wait until LateItems has had its turn, or it would miss the
    // item set there.
    Tools().GetToolFactory().AddTools(R"(<tools><tool name="Late"><component class="DefaultToolDevices"/>
        <component class="RadialMenuComponent" inputmode="queue" priority="50"/>
        <component class="LateItems" inputmode="queue" priority="10"/></tool></tools>)");
    GetCore().GetMenuStateMachine()->SelectTool(true, "Late");
    const auto isOpen = [this] { return Hands::IsRadialMenuOpen(GetCore(), true); };

    LateItems::s_heard.clear();

    // No item before the press: none either after, so the release is the logic's.
    LateItems::s_offerItem = false;
    Tap(Right, Button::Touchpad);
    EXPECT_FALSE(isOpen());
    EXPECT_THAT(LateItems::s_heard, ElementsAre("released"));

    // The first press of a fresh tool sets the item and opens on it; the menu keeps the release of its press.
    LateItems::s_heard.clear();
    LateItems::s_offerItem = true;
    Tap(Right, Button::Touchpad);
    EXPECT_TRUE(isOpen());
    EXPECT_THAT(LateItems::s_heard, ElementsAre());

    // Closing chooses nothing, even with an item under the tip.
    MoveProbe(Right, GetProbe(Right) + glm::vec3(0.1f, 0, 0));
    Tools().GetHeldTool(true)->GetComponent<RadialMenuComponent>()->Close();
    Step();
    EXPECT_FALSE(isOpen());
    Tap(Right, Button::Trigger);
    EXPECT_THAT(LateItems::s_heard, ElementsAre());
}

TEST_F(HandsTest, AToolbarMarkedDirtyResetsTheToolsAndRebuildsTheirMenusAtTheNextUpdate)
{
    EnterVR();
    MenuStateMachine& machine = *GetCore().GetMenuStateMachine();
    machine.SelectTool(true, "Probe");
    // Used only for its address, to be compared with that of the new widget. After the rebuild the
    // old widget may be gone, so it must not be read.
    const GUIActor* before = FindWidget(DisplayView::ToolMenu, "Ping");
    ASSERT_TRUE(before);

    // Marking only files a request; the empty log shows that the tools are left alone until the
    // next frame.
    machine.SetToolbarDirty(true);
    EXPECT_THAT(s_log, ElementsAre());
    Step();
    EXPECT_THAT(s_log, testing::Contains("reset"));
    EXPECT_NE(FindWidget(DisplayView::ToolMenu, "Ping"), before) << "the menu was not rebuilt";

    s_log.clear();
    Step();
    EXPECT_THAT(s_log, ElementsAre()) << "the request is spent";
}

TEST_F(HandsTest, AStickThatChoseFromTheRadialMenuMustComeBackBeforeItTurns)
{
    EnterVR(VRSelector::Oculus);
    GetCore().GetMenuStateMachine()->SelectTool(true, "Probe");
    ConfigManager::SetBoolVariable("primaryRadialMenuTouchpadMode", true);
    Tap(Right, Button::Touchpad);
    // Held out, the stick points at the right item, and the trigger chooses it. Its way back to
    // the middle would complete a flick, so that movement has to be swallowed; only the next one
    // out and back turns by 45 degrees.
    MoveStick(Right, {0.9f, 0});
    Step(5);
    Tap(Right, Button::Trigger);
    MoveStick(Right, {0, 0});
    Step(20);
    EXPECT_THAT(s_log, ElementsAre("entered right", "chose right"));
    EXPECT_EQ(World().GetRotation(), 0);

    MoveStick(Right, {0.9f, 0});
    MoveStick(Right, {0, 0});
    Step(20);
    EXPECT_NEAR(World().GetRotation(), glm::radians(-45.0f), 1e-4);
}

TEST_P(EitherHeadset, ControllersLabelsAndTheRadialMenuAreSeen)
{
    const std::string name = GetParam() == VRSelector::Oculus ? "tools_stick" : "tools_wand";
    m_headset.eyeSize = glm::ivec2(GetParam() == VRSelector::Oculus ? 450 : 900);
    EnterVR(GetParam());
    LookAt({0, -1.1f, 1.25f});
    const Picture before = SeeWith(Left);
    for (const auto& [hand, x] : {std::pair(Left, -0.17f), std::pair(Right, 0.13f)})
    {
        // Turning a hand moves its tip, so the orientation is applied first and the tip placed
        // afterwards.
        m_headset.hands[hand].orientation = ScriptedHeadset::Pose::Facing({-x, 1, 0.45f});
        Step();
        MoveProbe(hand, {x, -1.1f, 1.36f});
    }
    // The box is 0.4 m wide and starts 0.39 m left of the left tip, so the tip is 1 cm inside its
    // right face. That is enough to hover it, and its orange outline is what the count below looks
    // for.
    const auto box = AddBox(GetProbe(Left) - glm::vec3(0.39f, 0.2f, 0.2f));
    MoveStick(Right, {0.5f, 0.5f});
    const Picture hands = SeeWith(Left);
    hands.Save(name);
    EXPECT_GT(hands.CountDifferent(before), 10000);
    EXPECT_GT(hands.Count([](glm::ivec4 p) { return p.r > 240 && p.g > 180 && p.g < 220 && p.b < 70; }), 300)
        << "outline";

    Press(Right, Button::Touchpad);
    MoveProbe(Right, GetProbe(Right) + glm::vec3(0, 0, 0.06f));
    Step(20);
    const Picture radial = SeeWith(Left);
    radial.Save(name + "_radial");
    EXPECT_GT(radial.CountDifferent(hands), 10000);
}

TEST_F(HandsTest, TheTeleportSnapsToAChairAndSeatsTheUser)
{
    EnterVR();
    GetCore().GetRoom()->SetTableSeating(Room::RoundTable);
    GetCore().GetRoom()->SetChairCount(4);
    // A frame for the room to place its chairs before they are read.
    Step();
    ASSERT_FALSE(GetCore().GetRoom()->GetChairTransforms().empty());
    const glm::vec3 chair = GetCore().GetRoom()->GetChairTransforms().front()[3];

    AimTeleport(VRSelector::OpenVR, chair + glm::vec3(0.25f, 0, 0));
    ReleaseTeleport(VRSelector::OpenVR);
    // The aim was 0.25 m beside the chair, yet the head arrives right over it, and at a sitting
    // height of 1.2 m where a plain teleport gives 1.5.
    EXPECT_TRUE(IsAt(GetHead(), chair + glm::vec3(0, 0, 1.2f), 0.01f));
}

TEST_F(HandsTest, TheTeleportWaitsWhileANarrationIsFilmed)
{
    EnterVR();
    NarrationPlayer& player = *GetCore().GetNarrationPlayer();
    player.RecordWithCountdown("tour");
    ASSERT_TRUE(StepUntil([&] { return player.GetState() == NarrationPlayer::Recording; }));
    // The recording has to last through the teleports that are made while it plays, at some forty
    // frames each.
    Step(300);
    ASSERT_TRUE(player.StopRecording());
    player.SaveRecording();
    ASSERT_TRUE(player.Play("tour"));

    KeyFrameManager& keyFrames = *GetCore().GetKeyFrameManager();
    const glm::vec3 before = GetHead();
    keyFrames.SetIsCapturing(true);
    AimTeleport(VRSelector::OpenVR, {0.5f, 0.5f, 0});
    ReleaseTeleport(VRSelector::OpenVR);
    EXPECT_TRUE(IsAt(GetHead(), before, 0.01f)) << "teleported while filming";

    // Neither the capture nor the playback alone holds the user back.
    const std::function<void()> halves[] = {
        [&] { keyFrames.SetIsCapturing(false); },
        [&] {
            keyFrames.SetIsCapturing(true);
            ASSERT_TRUE(player.StopPlaying());
        },
    };
    // The targets differ, so the second round cannot pass just because the head is still where the
    // first one put it.
    const glm::vec3 targets[] = {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    for (int half = 0; half < 2; ++half)
    {
        halves[half]();
        AimTeleport(VRSelector::OpenVR, targets[half]);
        ReleaseTeleport(VRSelector::OpenVR);
        EXPECT_TRUE(IsAt(GetHead(), targets[half] + glm::vec3(0, 0, 1.5f), 0.01f)) << half;
    }
    ASSERT_EQ(player.GetState(), NarrationPlayer::Idle);
    keyFrames.SetIsCapturing(false);
}

TEST_F(HandsTest, TheTutorialHearsOfGrabsAndTeleportsAndCanTurnTheMoverOff)
{
    EnterVR();
    const auto box = AddBox({-0.2f, -1, 1});
    box->SetOnGrab([] { s_log.push_back("grab"); });
    MoveProbe(Right, {0, -0.8f, 1.2f});
    // The switches mark the steps for IsAt, and NoObjectMover also turns the mover off. Grabbing
    // and releasing send the same event, so each needs a step of its own to be told apart.
    const ScriptedTutorial tutorial(R"(
        <step duration="1000" endevent="MenuMoveStep"><var name="NoObjectMover" value="yes"/></step>
        <step endevent="MenuMoveStep"><var name="grab" value="yes"/></step>
        <step endevent="MenuMoveStep"><var name="release" value="yes"/></step>
        <step endevent="TeleportPress"><var name="aim" value="yes"/></step>
        <step endevent="TeleportUnpress"><var name="jump" value="yes"/></step>
        <step><var name="done" value="yes"/></step>)");

    Press(Right, Button::Trigger);
    MoveProbe(Right, {0, -0.8f, 1.4f});
    Release(Right, Button::Trigger);
    EXPECT_TRUE(IsAt(box->GetPosition(), {-0.2f, -1, 1})) << "the mover is off";
    EXPECT_TRUE(s_log.empty());
    // Still being at the first step shows that the pull sent no event either, as MenuMoveStep
    // would have ended it.
    EXPECT_TRUE(tutorial.IsAt("NoObjectMover"));
    // One frame of one second uses up the step's duration of 1000, which is the way on when its
    // event does not come.
    Step(1, 1);

    ASSERT_TRUE(tutorial.IsAt("grab"));
    MoveProbe(Right, {0, -0.8f, 1.2f});
    Press(Right, Button::Trigger);
    EXPECT_TRUE(tutorial.IsAt("release"));
    Release(Right, Button::Trigger);
    EXPECT_TRUE(tutorial.IsAt("aim"));
    EXPECT_THAT(s_log, ElementsAre("grab"));

    AimTeleport(VRSelector::OpenVR, {0.5f, 0.5f, 0});
    EXPECT_TRUE(tutorial.IsAt("jump"));
    ReleaseTeleport(VRSelector::OpenVR);
    EXPECT_TRUE(tutorial.IsAt("done"));
}

TEST_F(HandsTest, TheTutorialLabelsTheButtonsThatItsStepNames)
{
    m_headset.eyeSize = glm::ivec2(700);
    EnterVR();
    LookAt({0, -1.1f, 1.3f});
    // Each label reaches 20 cm to the right of the controller.
    for (const auto& [hand, x] : {std::pair(Left, -0.3f), std::pair(Right, -0.02f)})
    {
        m_headset.hands[hand].orientation = ScriptedHeadset::Pose::Facing({-x, 1, 0.45f});
        Step();
        MoveProbe(hand, {x, -1.1f, 1.3f});
    }
    // Taken with the hands already in place, so that only the tutorial can account for the
    // difference.
    const Picture before = SeeWith(Left);

    const ScriptedTutorial tutorial(R"(<step>
        <var name="TriggerButton" value="yes"/> <var name="MenuButton" value="yes"/> <var name="GripButton" value="yes"/>
        </step>)");
    const Picture labelled = SeeWith(Left);
    labelled.Save("tools_tutorial_labels");
    EXPECT_GT(labelled.CountDifferent(before), 20000);
}

TEST_F(HandsTest, TheTutorialShowsTheTextOfItsStepBeforeTheEyes)
{
    m_headset.eyeSize = glm::ivec2(600);
    EnterVR();
    const Picture before = SeeWith(Left);

    const ScriptedTutorial tutorial(R"(<step text="Press the menu button to open the menu."/>)");
    const Picture shown = SeeWith(Left);
    shown.Save("tutorial_text");
    EXPECT_GT(shown.CountDifferent(before), 20000);
}

TEST_P(EitherHeadset, TheWatchIsWornOnTheWristBehindTheControllersHandle)
{
    EnterVR(GetParam());
    Step(2);
    // Brings the watch into the controller's own space, where z runs back along the handle. The
    // limits then hold wherever the hand is and however it is turned.
    const glm::mat4 toHand = glm::inverse(Hands::GetWorldPose(GetCore(), *Tools().GetRightController()));
    const glm::vec3 watch = toHand * GetCore().GetWristwatch()->GetTransform()[3];
    // Along the handle, which runs 17 cm back from the head, and no further from it than a wrist is wide.
    EXPECT_GT(watch.z, 0.17f);
    EXPECT_LT(watch.z, 0.24f);
    EXPECT_LT(glm::length(glm::vec2(watch)), 0.05f);
}

TEST_F(HandsTest, TheUsageLogTimesEachPairOfToolsHeld)
{
    EnterVR();
    const std::string key =
        App().GetToolchain()->GetRightToolName() + "R_" + App().GetToolchain()->GetLeftToolName() + "L";
    ASSERT_NE(key, "R_L");
    // A save comes first in a frame, so the second holds the first's time.
    Step(2, 31);
    // The file is written by a task, so reading it before the tasks are done could find an old one
    // or none.
    TaskManager::GetInstance().WaitUntilIdle();

    std::string log =
        ZR::ReadWholeFile(ZR::FileSystem::GetAbsolutePath("metrics.json", ZR::Location::ProgramData)).value_or("");
    const std::string scrambleKey = ConfigManager::GetStringVariable("usageLogKey");
    // Turns the file's bytes back into text in place. If the file could not be read, the text is
    // empty and the check below fails in the ordinary way.
    ZR::Scramble(log.data(), log.size(), scrambleKey.c_str());
    EXPECT_THAT(log, testing::HasSubstr("\"" + key + "\" : 31"));
}
