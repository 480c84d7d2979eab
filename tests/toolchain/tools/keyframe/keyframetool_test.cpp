/*
 * Plays the key frame tool through a simulated right controller and reads the results back from
 * the KeyFrameManager: the cursor's time and the movie track, which maps each key frame's start to
 * its hold in milliseconds. KeyFrameToolTest covers the trigger, the radial menu and the dial.
 * KeyFrameMenuTest opens the tool menu on top of that and works its widgets, either by posting
 * their events or by pointing at them. A key frame records the live world state, so cases that
 * need a spin set those values before they add the key. Some cases call Update themselves to
 * control exact frame lengths or to keep the hands apart.
 */
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/worldstatetrack.h"
#include "menustates/menustatemachine.h"
#include "statesync/worldstate.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/keyframe/keyframetoollogic.h"
#include "toolchain/tools/keyframe/keyframetoolmenuhandler.h"
#include "toolchain/tools/keyframe/keyframetoolscene.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguisliders.h"

#include <gmock/gmock.h>

#include <glm/gtc/constants.hpp>

#include <cstdio>

namespace
{
using Radial = RadialMenuComponent;
using ZR::BasicEvents::GUIAction;

constexpr int k_movie = KeyFrameManager::MovieTrack;

// Runs a shell command and collects what it prints to standard output until the stream ends. The
// exit status is dropped, so a failed command shows up only as text that differs from what was
// expected.
std::string Execute(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    for (char buffer[4096]; size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get());)
        output.append(buffer, read);
    return output;
}

class KeyFrameToolTest : public ToolTest
{
protected:
    void Start()
    {
        Open();
        EnterVR();
        GetCore().GetMenuStateMachine()->SelectTool(true, "KeyFrameTool");
        Step();
    }

    Tool& Held() { return *Tools().GetHeldTool(true); }
    KeyFrameToolLogic& Logic() { return *Held().GetComponent<KeyFrameToolLogic>(); }
    KeyFrameToolScene& Scene() { return *Held().GetComponent<KeyFrameToolScene>(); }
    KeyFrameManager& KeyFrames() { return *GetCore().GetKeyFrameManager(); }
    // Returned by value, so each call is a snapshot of the track, ordered by start time.
    std::map<int, int> Movie() { return KeyFrames().GetKeyFrameTrack(k_movie)->GetKeyFrameTimes(); }
    Radial& RadialMenu() { return *Held().GetComponent<Radial>(); }

    // Each pair is a start and a hold in milliseconds. All the keys of one call record the same
    // world state, so a key that differs needs a call of its own.
    void AddKeyFrames(std::initializer_list<std::pair<int, int>> keys)
    {
        for (const auto& [start, hold] : keys)
            KeyFrames().GetKeyFrameTrack(k_movie)->AddWorldStateKeyFrame(start, hold, true);
    }

    /// Chooses the item, and brings the tip back.
    void Choose(glm::vec3 towards)
    {
        const glm::vec3 tip = GetProbe(Right);
        Press(Right, Button::Touchpad);
        // The tip stays 0.1 away from where the press began until the pad is released.
        MoveProbe(Right, tip + 0.1f * towards);
        Release(Right, Button::Touchpad);
        MoveProbe(Right, tip);
    }

    /// Circles the thumb on the pad by `degrees` in steps of 2 degrees, one frame each, and calls `onStep` with the
    /// dial's step and the cursor before and after each change of step.
    void TurnDial(float degrees, const std::function<void(int from, int to, int timeBefore, int timeAfter)>& onStep)
    {
        const float step = degrees > 0 ? 2.f : -2.f;
        // The end is included, so 40 degrees makes 21 moves and turns the thumb by 42.
        for (float angle = 0; std::abs(angle) <= std::abs(degrees); angle += step)
        {
            // The step and the time are both read before the thumb moves, so onStep sees the
            // effect of this one move alone.
            const int before = Scene().GetDial().GetActiveWheel().currentStep, time = KeyFrames().GetTime();
            const float radians = glm::radians(m_thumbAngle += step);
            MoveStick(Right, 0.9f * glm::vec2(std::cos(radians), std::sin(radians)));
            const int after = Scene().GetDial().GetActiveWheel().currentStep;
            if (after != before)
                onStep(before, after, time, KeyFrames().GetTime());
        }
    }

    // In degrees, starting at the top of the pad. It is kept between calls, so a second turn goes
    // on from where the first left the thumb instead of jumping.
    float m_thumbAngle = 90;
};

/// With the key frame tool's menu open on the right hand's half of the tool menu.
class KeyFrameMenuTest : public KeyFrameToolTest
{
protected:
    void StartWithMenu()
    {
        m_headset.eyeSize = glm::ivec2(900);
        Start();
        Tap(Right, Button::Menu);
        Step(60);
        ASSERT_TRUE(Find("keyframe_timeline"));
    }

    GUIActor* Find(const std::string& name) { return FindWidget(DisplayView::ToolMenu, name); }

    // Sends the event a widget would send, addressed to the right hand's group, and runs a frame
    // so that the menu can follow.
    void Post(GUIAction action)
    {
        GetCore().GetEventManager()->Post(action, ZR::EVENT_GROUP_RIGHT_HAND);
        Step();
    }

    // The actor must have a parameter of that kind, as the pointer is used unchecked.
    float Anchor(const GUIActor& actor, GUIAnchorKind kind) { return actor.FindParameter(kind)->value; }

    /// Points at the widget and holds the trigger for that long in steps of 10 ms, then lets go.
    void HoldWidget(const std::string& name, int hundredths)
    {
        MoveProbe(Right, GetHead() + glm::vec3(0.15f, 0.3f, -0.25f));
        PointAtWidget(Right, DisplayView::ToolMenu, name);
        m_headset.hands[Right].pressed[Button::Trigger] = true;
        m_headset.hands[Right].trigger = 1;
        // The press is taken in by a frame of no length, so the hold lasts exactly the frames that
        // follow: 190 of them make 1.9 seconds. The release adds no time either.
        Step(1, 0);
        Step(hundredths, 0.01f);
        m_headset.hands[Right].pressed[Button::Trigger] = false;
        m_headset.hands[Right].trigger = 0;
        Step(1, 0);
    }
};
} // namespace

TEST_F(KeyFrameToolTest, TheTriggerRecordsTheSceneAtTheCursorExceptWhileAMovieIsFilmed)
{
    Start();
    KeyFrames().SetTime(1500, false);
    // A count other than zero in the live state would show if the trigger carried the spin over
    // into the key.
    GetCore().GetWorldState()->Values().rotationCount = 3;
    Tap(Right, Button::Trigger);
    EXPECT_EQ(Movie(), (std::map<int, int>{{1500, 0}}));
    EXPECT_TRUE(KeyFrames().GetAreKeyFramesActive());
    EXPECT_FALSE(KeyFrames().GetWorldStateTrack().HasSpinAt(1500)) << "a new key frame does not spin";

    // While capturing, the tap at 3000 must add nothing, so the track keeps its single key from
    // 1500.
    KeyFrames().SetIsCapturing(true);
    KeyFrames().SetTime(3000, false);
    Tap(Right, Button::Trigger);
    KeyFrames().SetIsCapturing(false);
    EXPECT_EQ(Movie().size(), 1u);
}

TEST_F(KeyFrameToolTest, HoveringAnArrowRunsTheCursorInWholeStepsAtTwiceRealTime)
{
    Start();
    KeyFrames().SetTime(1000, false);
    // The frames are handed to the logic itself, so that their lengths are exact.
    HoverRadial({1, 0, 0});
    // At twice real time a step of 100 ms takes 0.05 s. So 0.12 s makes two steps, from 1000 to
    // 1200, and 0.02 s is carried over.
    Logic().Update(0.12f);
    EXPECT_EQ(KeyFrames().GetTime(), 1200);
    EXPECT_NEAR(Logic().GetRunSeconds(), 0.02f, 1e-6);
    LeaveRadial();
    Logic().Update(0.5f);
    EXPECT_EQ(KeyFrames().GetTime(), 1200) << "leaving the item stops the run";

    HoverRadial({-1, 0, 0});
    // This also shows that leaving the item cleared the 0.02 s carried over: added to 0.05 s it
    // would already have made a step.
    Logic().Update(0.05f);
    EXPECT_EQ(KeyFrames().GetTime(), 1200) << "exactly one step's time is not yet a step";
    Logic().Update(0.01f);
    EXPECT_EQ(KeyFrames().GetTime(), 1100);
    LeaveRadial();
}

TEST_F(KeyFrameToolTest, EachDetentOfTheDialMovesTheCursorByATenthOfASecond)
{
    Start();
    KeyFrames().SetTime(5000, false);
    // Turning clockwise lowers the step, which moves the cursor later; 0 to 11 is such a step too.
    std::vector<std::pair<int, int>> steps;
    const auto record = [&](int from, int to, int before, int after) {
        steps.emplace_back(from, to);
        // A lower step means 100 ms later, so 5 to 4 gives +100 and 4 to 5 gives -100. The wrap
        // turns this around: 0 to 11 is later although the number rises, and 11 to 0 is earlier.
        EXPECT_EQ(after - before, (from == 0 && to == 11) || (to < from && !(from == 11 && to == 0)) ? 100 : -100)
            << from << " to " << to;
    };
    // 800 degrees is more than two full circles, so the turn crosses the wrap between 0 and 11 in
    // each direction.
    TurnDial(-800, record);
    TurnDial(800, record);
    using testing::Contains;
    // These make sure that both wraps and an ordinary step really occurred, since the check in the
    // callback runs only for steps that happen.
    EXPECT_THAT(steps, Contains(std::pair(0, 11)));
    EXPECT_THAT(steps, Contains(std::pair(11, 0)));
    EXPECT_THAT(steps, Contains(std::pair(4, 5)));
    EXPECT_EQ(KeyFrames().GetTime() % 100, 0);
}

TEST_F(KeyFrameToolTest, InMoveModeTheCursorCarriesItsKeyFrameAndTheLaterOnes)
{
    Start();
    AddKeyFrames({{0, 0}, {1000, 500}, {3000, 0}});
    KeyFrames().SetTime(1000, false);
    Logic().SetMoveMode(true);
    HoverRadial({1, 0, 0});
    // Two steps of 0.05 s and a little more, because a step is taken only once its time has been
    // exceeded. The cursor and the keys from 1000 on move by 200 ms; the key at 0 stays.
    Logic().Update(0.1f + 1e-4f);
    LeaveRadial();
    EXPECT_EQ(Movie(), (std::map<int, int>{{0, 0}, {1200, 500}, {3200, 0}}));

    int turns = 0;
    // The number of detents in this turn is counted, not assumed. Each moves the cursor's key and
    // the later ones by another 100 ms, and the hold of 500 stays as it was.
    TurnDial(-40, [&](int, int, int, int) { ++turns; });
    ASSERT_GT(turns, 0);
    EXPECT_EQ(Movie(), (std::map<int, int>{{0, 0}, {1200 + 100 * turns, 500}, {3200 + 100 * turns, 0}}));
}

TEST_F(KeyFrameToolTest, TheFirstItemFollowsWhetherKeyFramesAreOn)
{
    Start();
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Up), "Turn On Frames");
    Choose({0, 0, 1});
    EXPECT_TRUE(KeyFrames().GetAreKeyFramesActive());
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Up), "Turn Off Frames");

    // Switched off behind the tool's back, so the label can follow only by looking at the state
    // again in the next frame.
    KeyFrames().SetAreKeyFramesActive(false);
    Step();
    EXPECT_EQ(RadialMenu().GetLabel(Radial::Up), "Turn On Frames");
}

TEST_F(KeyFrameToolTest, CopyingThePreviousKeyFrameTakesItsViewpoint)
{
    Start();
    // The downward item copies the previous key to the cursor. On an empty track it must leave the
    // track empty.
    Choose({0, 0, -1});
    EXPECT_TRUE(Movie().empty()) << "with no key frame there is nothing to copy";

    AddKeyFrames({{0, 0}});
    KeyFrames().SetTime(2000, false);
    Choose({0, 0, -1});
    EXPECT_EQ(Movie(), (std::map<int, int>{{0, 0}, {2000, 0}}));
}

TEST_F(KeyFrameToolTest, TheScreenNumbersTheKeyFrameUnderTheCursor)
{
    Start();
    AddKeyFrames({{0, 0}, {1000, 500}, {3000, 0}});
    // A key covers its start and its hold: the second runs from 1000 to 1500, so 1400 is still on
    // it and 1600 is on none. Numbers start at one.
    const std::pair<int, const char*> cases[] = {{1000, " #2 "}, {1400, " #2 "}, {1600, "None"}, {3000, " #3 "}};
    for (const auto& [time, label] : cases)
    {
        KeyFrames().SetTime(time, false);
        EXPECT_EQ(Scene().GetFrameLabel(), label) << time;
    }
}

TEST_F(KeyFrameMenuTest, TheTimelineDrawsABlockPerKeyFrameAsWideAsItsHoldAndASpanPerSpin)
{
    StartWithMenu();
    AddKeyFrames({{0, 0}, {2000, 2000}, {4500, 0}});
    // Only the key at 6000 is recorded while the count is 1; it goes back to 0 before the key at
    // 8000 is added.
    GetCore().GetWorldState()->Values().rotationCount = 1;
    GetCore().GetWorldState()->Values().rotationDirection = {0, 0, 1};
    AddKeyFrames({{6000, 500}});
    GetCore().GetWorldState()->Values().rotationCount = 0;
    AddKeyFrames({{8000, 0}});
    KeyFrames().SetAreMenusDirty(true, true);
    KeyFrames().SetTime(6000, false);
    Step();

    // The named colour is read back through an actor with the same material as a block, so both
    // sides of the comparison have gone through the same steps.
    const auto colorOf = [&](const char* name) {
        GUIActor probe;
        probe.SetMaterial(Find("keyframe_event_0")->GetRenderProxy());
        probe.SetColor(GUILoader::GetInstance().GetColorVariable(name));
        return probe.GetRenderProxy().GetColor();
    };
    // The timeline has one unit per 100 ms: a hold of 2000 is 20 wide and starts at 20.
    const std::pair<int, float> blocks[] = {{0, 0}, {2000, 20}, {4500, 0}, {6000, 5}, {8000, 0}};
    for (int n = 1; const auto& [time, width] : blocks)
    {
        SCOPED_TRACE(time);
        GUIActor* block = Find("keyframe_event_" + std::to_string(time));
        ASSERT_TRUE(block);
        const GUIAnchor& anchor = *block->FindParameter(GUIAnchorKind::Width);
        // A key without a hold would have no width, so it gets 5 points. The unit is checked
        // because the key at 6000 also has the value 5, there from its hold of 500.
        if (width == 0)
        {
            EXPECT_EQ(anchor.unit, GUIAnchorUnit::Points);
        }
        EXPECT_FLOAT_EQ(anchor.value, width == 0 ? 5 : width);
        EXPECT_FLOAT_EQ(Anchor(*block, GUIAnchorKind::Left), time / 100.f);
        // Odd numbers take the first colour and even ones the second. The count goes up only in
        // the label check below, so colour and label use the same number.
        EXPECT_EQ(block->GetRenderProxy().GetColor(), colorOf(n % 2 ? "AccentSolid" : "AccentBrightSolid"));
        EXPECT_EQ(dynamic_cast<Label*>(Find("keyframe_event_" + std::to_string(time) + "_label"))->text,
                  " " + std::to_string(n++) + " ");
    }
    // The spin runs from the end of the hold before to the key frame that spins.
    GUIActor* span = Find("keyframe_rotation_4500");
    ASSERT_TRUE(span);
    // From 4500, where the third key ends as it has no hold, to 6000 is 1500 ms, or 15 units.
    EXPECT_FLOAT_EQ(Anchor(*span, GUIAnchorKind::Width), 15);
    // The key at 6000 ends at 6500, but the next one does not spin, so no span starts there.
    EXPECT_FALSE(Find("keyframe_rotation_6500"));
    EXPECT_TRUE(Find("360_buttons_root")->IsVisible());
    EXPECT_TRUE(Find("z_pos")->GetChecked());
    RunFrames();
    ExpectViewFits(DisplayView::ToolMenu, "keyframe-timeline");

    KeyFrames().SetTime(0, false);
    Step();
    EXPECT_TRUE(Find("key_event_options")->IsVisible());
    EXPECT_FALSE(Find("360_buttons_root")->IsVisible()) << "the first key frame has nothing to spin from";
    // Between the key at 0, which has no hold, and the one at 2000 the cursor is on no key, so
    // there are no options to show.
    KeyFrames().SetTime(1000, false);
    Step();
    EXPECT_FALSE(Find("key_event_options")->IsVisible());
}

TEST_F(KeyFrameMenuTest, TheKeyFrameAtTheCursorTakesItsHoldAndSpinFromTheMenu)
{
    StartWithMenu();
    AddKeyFrames({{0, 0}, {3000, 0}});
    KeyFrames().SetTime(3000, false);
    // The value is in seconds and is cut down to whole tenths: 1.27 becomes 1200 ms, where
    // rounding would give 1300.
    Post({.action = "keyframe_hold", .value0 = 1.27f});
    EXPECT_EQ(Movie().at(3000), 1200);

    Post({.action = "360", .argument = "x_neg", .checked = true});
    const auto& live = GetCore().GetWorldState()->Values();
    EXPECT_EQ(live.rotationCount, 1);
    EXPECT_EQ(live.rotationDirection, glm::vec3(-1, 0, 0));
    EXPECT_TRUE(KeyFrames().GetWorldStateTrack().HasSpinAt(3000));
    EXPECT_TRUE(Find("x_neg")->GetChecked());

    // This direction belongs to none of the fixed choices, so the menu has to tick the custom one
    // by reading the live state.
    GetCore().GetWorldState()->Values().rotationDirection = {0, 0.5f, 0};
    Step();
    EXPECT_TRUE(Find("custom")->GetChecked());
    EXPECT_FALSE(Find("x_neg")->GetChecked());

    Post({.action = "360", .argument = "x_neg", .checked = false});
    EXPECT_FALSE(KeyFrames().GetWorldStateTrack().HasSpinAt(3000));
}

TEST_F(KeyFrameMenuTest, DeletingAllKeyFramesTakesATwoSecondHold)
{
    StartWithMenu();
    AddKeyFrames({{0, 0}, {3000, 0}});
    Step();
    // 1.9 seconds is just too short: both keys stay and the progress bar is back at zero after the
    // release. The second try, at 2.01 seconds, is just long enough.
    HoldWidget("delete_all_keyframes", 190);
    EXPECT_EQ(Movie().size(), 2u);
    EXPECT_EQ(Anchor(*Find("delete_all_keyframes_progress"), GUIAnchorKind::Width), 0);
    HoldWidget("delete_all_keyframes", 201);
    EXPECT_TRUE(Movie().empty());
}

TEST_F(KeyFrameMenuTest, PlayAndFilmNeedAKeyFrameAndTheFilmIsNamedPlainly)
{
    StartWithMenu();
    // With no key frames the request to play is refused, and the button must not stay ticked.
    Post({.action = "keyframe_pause_play", .checked = true});
    EXPECT_FALSE(KeyFrames().GetPlayKeyFrameSequence());
    EXPECT_FALSE(Find("keyframe_pause_play_button")->GetChecked());
    Post({.action = "keyframe_capture", .checked = true});
    EXPECT_FALSE(GetCore().GetCaptureManager()->GetCaptureReceiver());

    ConfigManager::SetIntVariable("videoCaptureResolution", 240);
    ConfigManager::SetStringVariable("videoCaptureMode", "Normal");
    // The slashes in the name must become underscores; otherwise the film's path would lead out of
    // the videos folder.
    Volume().SetProjectName("../../elsewhere");
    AddKeyFrames({{0, 0}, {500, 0}});
    Post({.action = "keyframe_capture", .checked = true});
    // Waits for the capture to end and for its receiver to be gone, as the file is examined right
    // after.
    ASSERT_TRUE(RunUntil(
        [&] { return !KeyFrames().GetIsCapturing() && !GetCore().GetCaptureManager()->GetCaptureReceiver(); }));
    EXPECT_EQ(KeyFrames().GetTime(), 0);

    const fs::path videos = ZR::FileSystem::GetAbsolutePath("", ZR::Location::UserVideos);
    std::vector<fs::path> films;
    for (const auto& entry : fs::directory_iterator(videos))
        films.push_back(entry.path());
    // The folder must hold nothing but this film, so it has to be empty when the case starts.
    ASSERT_EQ(films.size(), 1u);
    EXPECT_THAT(films[0].filename().string(), testing::StartsWith(".._.._elsewhere"));
    // The path is quoted for the shell. A height of 240 at 16:9 gives a width of 426.67, which
    // ends up as 426.
    EXPECT_EQ(Execute("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                      films[0].string() + "'"),
              "h264,426,240\n");
}

TEST_F(KeyFrameToolTest, AFilmOfTheMovieShowsNoHands)
{
    // Tools have to be drawn in ordinary pictures first; otherwise the missing hand in the filmed
    // one would prove nothing.
    ConfigManager::SetBoolVariable("RenderToolsForScreenshot", true);
    Start();
    HideSurroundings();
    const glm::vec3 inView = GetHead() + glm::vec3(0.02f, 0.3f, -0.05f), elsewhere = GetHead() + glm::vec3(0, -1, 0);
    const auto renderWithHandAt = [&](glm::vec3 place) {
        MoveProbe(Right, place);
        return Render({160, 120});
    };
    EXPECT_GT(renderWithHandAt(inView).CountDifferent(renderWithHandAt(elsewhere)), 50) << "the hand shows";

    KeyFrames().SetIsCapturing(true);
    const Picture filmed = renderWithHandAt(inView);
    // Moving the hand out of view must not change a single pixel while filming.
    EXPECT_EQ(filmed.CountDifferent(renderWithHandAt(elsewhere)), 0);
    KeyFrames().SetIsCapturing(false);
}

TEST_F(KeyFrameToolTest, EachHandsMenuRebuildsOnItsOwnFlagAndClearsOnlyThat)
{
    Start();
    GetCore().GetMenuStateMachine()->SelectTool(false, "KeyFrameTool");
    Step();
    // The left hand's handler is opened and updated directly, so no whole frame runs in which the
    // right hand's tool could touch the flags.
    auto& left = *Tools().GetToolFactory().FindTool("KeyFrameTool", false)->GetComponent<KeyFrameToolMenuHandler>();
    const std::unique_ptr<GUIActor> leftMenu = left.OpenMenu();
    ASSERT_TRUE(leftMenu);
    AddKeyFrames({{2000, 0}});

    // The first flag is the right hand's and the second the left's. Setting both also overrides
    // whatever adding the key did to them.
    KeyFrames().SetAreMenusDirty(true, false);
    left.Update(0);
    EXPECT_FALSE(leftMenu->FindActor("keyframe_event_2000")) << "the right hand's flag is not the left's";
    EXPECT_EQ(KeyFrames().GetAreMenusDirty(), std::pair(true, false));

    KeyFrames().SetAreMenusDirty(false, true);
    left.Update(0);
    EXPECT_TRUE(leftMenu->FindActor("keyframe_event_2000"));
    EXPECT_EQ(KeyFrames().GetAreMenusDirty(), std::pair(false, false));
    // The test owns the menu's actor, so the handler is told to close while the actor still
    // exists.
    left.CloseMenu();
}
