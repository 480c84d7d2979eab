/*
 * Runs the podium inside a started core and checks where it stands, which buttons it offers and
 * how its buttons drive the narration player. The tests act from outside: they set the head or
 * grab and release a button's point, call Step() where a frame must pass, and then read the
 * podium, player, preview and HUD. PodiumTest prepares the headset and the podium, PodiumNarration
 * adds recording and playing on top of it, and PodiumControls runs one test body over the rows of
 * k_controls. Button positions are written to a JSON file that an external command checks, while
 * narrations are really recorded and saved, so each test begins from what its own helpers put into
 * the library.
 */
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/presentationlibrary.h"
#include "hud/hud.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "stage/imagerender.h"
#include "stage/podium.h"
#include "stage/preview.h"
#include "stage/scenepreview.h"
#include "stage/teleprompter.h"
#include "support/application/headsettest.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <regex>
#include <span>
#include <sstream>

namespace
{
// The tests build look directions and expected positions by adding offsets to this point, so a
// head moved elsewhere would make Facing() and the distances meaningless.
constexpr glm::vec3 k_head{0, 0, 1.6f};

/// The presenter at (0, 0, 1.6) looking along +y, with the podium shown.
class PodiumTest : public HeadsetTest
{
protected:
    // The offset is set before Restart(), so the new core starts with it: 0.5 ahead and 0.4 below
    // the head puts the podium at (0, 0.5, 1.2). The last Step() gives the podium a frame to take
    // its place once it is visible.
    void SetUp() override
    {
        ConfigManager::SetVec2Variable("podiumOffset", {0.5f, -0.4f});
        Restart();
        EnterVR();
        MoveHead(k_head);
        LookAt(k_head + glm::vec3(0, 1, 0));
        GetPodium().SetIsVisible(true);
        Step();
    }

    Podium& GetPodium() { return *GetCore().GetPodium(); }

    /// Turns the head about the vertical by that many degrees from +y, to the left.
    void Turn(float degrees)
    {
        // The angle counts from +x, so 90 is straight ahead and larger values go towards -x.
        // Turn(50) looks along 140 degrees, about (-0.77, 0.64, 0).
        const float radians = glm::radians(90 + degrees);
        LookAt(k_head + glm::vec3(std::cos(radians), std::sin(radians), 0));
    }

    // The height is dropped before normalizing, so this is the level direction from k_head to the
    // podium. It has no meaning when the podium stands at the head itself, at distance 0.
    glm::vec3 Facing() { return glm::normalize(glm::vec3(glm::vec2(GetPodium().GetPosition() - k_head), 0)); }

    // An expected place in polar form: the angle and radius that the ring command compares with
    // the button's measured point.
    struct ButtonPlace
    {
        const char* name;
        float degrees, radius;
    };

    /// Each button is active, and NumPy finds it on the ring of its degrees and radius about the podium.
    void ExpectOnTheRing(std::span<const ButtonPlace> buttons)
    {
        std::ostringstream points;
        // Nine significant digits are enough to carry a float through text unchanged, so the check
        // outside sees the same positions as the podium.
        points << std::setprecision(9);
        const auto write = [&](const glm::vec3& v) { points << "[" << v.x << ", " << v.y << ", " << v.z << "]"; };
        points << "{\"position\": ";
        write(GetPodium().GetPosition());
        points << ", \"facing\": ";
        write(Facing());
        points << ", \"buttons\": [";
        for (const ButtonPlace& button : buttons)
        {
            EXPECT_TRUE(GetPodium().GetButton(button.name).GetActive()) << button.name;
            const glm::vec3 point = GetPodium().GetButton(button.name).GetPoint()->GetPosition();
            // Comparing the address with the span's first element leaves out the comma before the
            // first entry, as JSON allows no stray one.
            points << (&button == buttons.data() ? "" : ", ") << "[" << button.degrees << ", " << button.radius << ", "
                   << point.x << ", " << point.y << ", " << point.z << "]";
        }
        points << "]}";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the command reads it.
        std::ofstream("buttons.json") << points.str();
        // RING_COMMAND must be a string literal, since the file name is joined to it at compile
        // time. Exit status 0 means that all points fit; otherwise the JSON is printed with the
        // failure.
        EXPECT_EQ(std::system(RING_COMMAND " buttons.json"), 0) << points.str();
    }
};

TEST_F(PodiumTest, StandsAheadAndSwingsOnlyAfterAWideTurn)
{
    EXPECT_NEAR(glm::distance(GetPodium().GetPosition(), k_head + glm::vec3(0, 0.5f, -0.4f)), 0, 1e-4);

    Turn(50);
    // Thirty frames give the podium time to swing if it were going to, so an unchanged direction
    // shows that the turn was too small and not that the podium was slow.
    Step(30);
    EXPECT_NEAR(glm::distance(Facing(), glm::vec3(0, 1, 0)), 0, 1e-4) << "a turn of 50 degrees leaves it";

    Turn(70);
    Step(30);
    // The arc cosine gives the unsigned angle from the starting direction +y. The bounds below
    // only ask that the podium has started to follow and has not overtaken the head's 70 degrees.
    const float swung = glm::degrees(std::acos(glm::dot(Facing(), glm::vec3(0, 1, 0))));
    EXPECT_GT(swung, 5) << "a turn of 70 degrees swings it after the head";
    EXPECT_LT(swung, 70);

    // Straight down there is no direction to follow.
    const glm::vec3 before = GetPodium().GetPosition();
    LookAt(k_head - glm::vec3(0, 0, 1));
    Step(10);
    EXPECT_NEAR(glm::distance(GetPodium().GetPosition(), before), 0, 1e-4);
    EXPECT_TRUE(std::isfinite(GetPodium().GetPosition().x));
}

TEST_F(PodiumTest, AHandleDraggedBehindTheHeadBringsItToTheHead)
{
    InteractivePoint& handle = *GetPodium().GetPodiumHandle();
    handle.Grab();
    // The handle goes 0.3 behind the head and 0.2 below it. The distance stops at 0 instead of
    // becoming -0.3, while the height follows the handle to -0.2.
    handle.SetPositionAndRotation(k_head + glm::vec3(0, -0.3f, -0.2f), glm::mat4(1));
    Step();
    EXPECT_EQ(GetPodium().GetDistance(), 0);
    EXPECT_NEAR(GetPodium().GetHeight(), -0.2f, 1e-5);
    handle.Release();
}

TEST_F(PodiumTest, PlacesEveryActiveButtonOnItsRing)
{
    const ButtonPlace recorderButtons[] = {
        {"prevSlide", 60, 0.6f},          {"nextSlide", 50, 0.6f},           {"autoScroll", 125, 0.7f},
        {"prevScript", 130, 0.6f},        {"nextScript", 120, 0.6f},         {"record", 90, 0.5f},
        {"minimize", 130, 0.5f},          {"fullScript", 120, 0.5f},         {"toggleTeleprompter", 105, 0.6f},
        {"toggleDroneCamera", 105, 0.7f}, {"toggleFixedPosition", 50, 0.5f}, {"showPreview", 65, 0.5f},
        {"stateSwitch", 90, 0.7f}};
    ExpectOnTheRing(recorderButtons);
    // Playback belongs to the viewer, and accept and decline wait for a stopped recording, so a
    // fresh recorder must not show them.
    for (const char* name : {"togglePlay", "stop", "toggleFastForward", "recordAccept", "recordDecline",
                             "resetPosition", "resetTeleprompterPosition"})
        EXPECT_FALSE(GetPodium().GetButton(name).GetActive()) << name;

    GetPodium().SetMode(Podium::Viewer);
    Step();
    // The last four buttons keep their recorder places, and togglePlay takes the place that record
    // had, 90 degrees at 0.5. The two may therefore never be active together.
    const ButtonPlace viewerButtons[] = {{"togglePlay", 90, 0.5f},         {"stop", 105, 0.5f},
                                         {"toggleFastForward", 80, 0.5f},  {"stateSwitch", 90, 0.7f},
                                         {"minimize", 130, 0.5f},          {"showPreview", 65, 0.5f},
                                         {"toggleFixedPosition", 50, 0.5f}};
    ExpectOnTheRing(viewerButtons);
    EXPECT_FALSE(GetPodium().GetButton("record").GetActive());
}

TEST_F(PodiumTest, SwitchesItsPreviewWithItsMode)
{
    // Kept so that the way back can be checked by identity: the recorder must get this same
    // preview object again, not a new one.
    Preview* slides = GetCore().GetPreview();
    GetPodium().GetButton("stateSwitch").GetPoint()->Grab();
    GetPodium().GetButton("stateSwitch").GetPoint()->Release();
    // No Step() comes between the release and these checks, so the mode, the core's preview and
    // the kind of picture must all change within the press itself.
    EXPECT_EQ(GetPodium().GetMode(), Podium::Viewer);
    EXPECT_EQ(GetCore().GetPreview(), GetPodium().GetScenePreview());
    EXPECT_EQ(GetCore().GetImageRender()->GetCurrentKind(), ImageItem::Scene);

    GetPodium().GetButton("stateSwitch").GetPoint()->Grab();
    GetPodium().GetButton("stateSwitch").GetPoint()->Release();
    EXPECT_EQ(GetPodium().GetMode(), Podium::Recorder);
    EXPECT_EQ(GetCore().GetPreview(), slides);
    EXPECT_EQ(GetCore().GetImageRender()->GetCurrentKind(), ImageItem::Slide);
}

TEST_F(PodiumTest, HiddenItOffersNothing)
{
    GetPodium().SetIsVisible(false);
    Step();
    // This asks the interactive point and not GetActive(): a hidden podium must leave nothing that
    // a hand could grab.
    for (const char* name : {"record", "minimize", "stateSwitch", "showPreview"})
        EXPECT_FALSE(GetPodium().GetButton(name).GetPoint()->IsEnabled()) << name;
    EXPECT_FALSE(GetPodium().GetPodiumHandle()->IsEnabled());
    EXPECT_FALSE(GetCore().GetPreview()->GetVisible());

    GetPodium().SetIsVisible(true);
    Step();
    // The grab is enough here; the podium is hidden after the next frame without a release.
    GetPodium().GetButton("minimize").GetPoint()->Grab();
    Step();
    EXPECT_FALSE(GetPodium().GetIsVisible()) << "minimized";
}

TEST_F(PodiumTest, OffersTheTeleprompterResetOnlyWhileItShowsAndKeepsStillInDemoMode)
{
    GetCore().GetTeleprompter()->SetIsShown(true);
    // Showing the teleprompter does not reach the button at once. Its active flag follows in the
    // next frame, hence the same question before and after Step().
    EXPECT_FALSE(GetPodium().GetButton("resetTeleprompterPosition").GetActive());
    Step();
    EXPECT_TRUE(GetPodium().GetButton("resetTeleprompterPosition").GetActive());

    // The setting is static and not part of the podium, so it is turned off again at the end. The
    // check in between is an EXPECT, which lets a failing test still reach that line.
    ConfigManager::SetBoolVariable("demoMode", true);
    GetPodium().GetButton("minimize").GetPoint()->Grab();
    GetPodium().GetButton("minimize").GetPoint()->Release();
    EXPECT_TRUE(GetPodium().GetIsVisible()) << "demo mode keeps the podium";
    ConfigManager::SetBoolVariable("demoMode", false);
}

TEST_F(PodiumTest, IsSeenAsADeskWithButtonsAndLabels)
{
    // With the surroundings hidden, the lit pixels counted below can be put down to the podium.
    HideSurroundings();
    // The podium is 0.5 ahead and 0.4 below, a slope of 0.8, so this direction points straight at
    // it.
    LookAt(k_head + glm::vec3(0, 1, -0.8f));
    Step(2);
    const Picture seen = SeeWith(Left);
    seen.Save("podium");
    EXPECT_GT(seen.CountLit(20), 500) << "the desk";
}

/// The podium's narration controls, pressed with the narration player in each of its states.
class PodiumNarration : public PodiumTest
{
protected:
    using State = NarrationPlayer::State;

    NarrationPlayer& Player() { return *GetCore().GetNarrationPlayer(); }
    std::vector<std::string> Library() { return GetCore().GetNarrationLibrary()->GetFileNames(); }

    /// Presses the button as a hand can: only while the podium offers it. False when it does not.
    bool Press(const std::string& button)
    {
        // "resume" is this helper's own word for the separate resume point; other names are looked
        // up among the podium's buttons.
        const std::shared_ptr<InteractiveFixedPoint> point =
            button == "resume" ? GetPodium().GetResumePoint() : GetPodium().GetButton(button).GetPoint();
        if (!point->IsEnabled())
            return false;
        point->Grab();
        point->Release();
        return true;
    }

    /// Records with the player itself, so that the podium's own buttons are left to the test.
    void StartRecording(const std::string& name)
    {
        // The call returns while the countdown still runs. The wait goes on until the player
        // records and no longer asks for the interfaces to be hidden, because a press before that
        // would meet a different podium.
        Player().RecordWithCountdown(name);
        ASSERT_TRUE(
            StepUntil([&] { return Player().GetState() == State::Recording && !Player().InterfacesShouldHide(); }));
    }

    void SaveNarration(const std::string& name, int frames)
    {
        StartRecording(name);
        Step(frames);
        // ASSERT macros return from the function they stand in, which is why these helpers return
        // void and hand their results over through the player.
        ASSERT_TRUE(Player().StopRecording());
        Player().SaveRecording();
    }

    /// Two narrations of two seconds each in the library, which lists the newest first.
    void SaveTwoNarrations()
    {
        // 120 frames make two seconds at 60 frames a second.
        SaveNarration("first", 120);
        SaveNarration("second", 120);
        ASSERT_EQ(Library().size(), 2u);
    }

    /// Lets the messages of the way there go by, so that only those of the test's press show.
    void BringInto(State state, int mode)
    {
        // For Playing and Paused, only the saving happens here. Play() waits until the messages
        // are gone, because a narration of two seconds could end during that wait.
        switch (state)
        {
        case State::Idle:
            break;
        case State::Recording:
        case State::Recorded:
            StartRecording("take");
            Step(30);
            if (state == State::Recorded)
            {
                ASSERT_TRUE(Player().StopRecording());
            }
            break;
        case State::Playing:
        case State::Paused:
            SaveTwoNarrations();
            break;
        }
        ASSERT_TRUE(StepUntil([&] { return GetCore().GetHUD()->GetShownText().empty(); }));
        if (state == State::Playing || state == State::Paused)
        {
            ASSERT_TRUE(Player().Play(Library().front()));
        }
        if (state == State::Paused)
        {
            ASSERT_TRUE(Player().PausePlaying());
        }
        // The mode is set after the player has reached its state, then one frame lets the podium
        // react to both.
        GetPodium().SetMode(mode);
        Step();
        // A playing narration turns the recorder into the viewer, so a row asking for Playing with
        // the recorder would stop here, before its press is judged.
        ASSERT_EQ(Player().GetState(), state);
        ASSERT_EQ(GetPodium().GetMode(), mode);
    }
};

constexpr const char* k_chooseMessage = "Select \"Save\" or \"Delete\"";

// One row of the table: the state and mode before the press, the button, and what must hold
// directly afterwards.
struct NarrationControl
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* test;
    NarrationPlayer::State state;
    int mode;
    const char* button;
    // The result that Press() must give. When it is false nothing is pressed, so the row's later
    // fields repeat the earlier state and mode.
    bool offered;
    NarrationPlayer::State after;
    int modeAfter;
    // The HUD text right after the press; an empty string means that no message may show.
    const char* message;
};

// GoogleTest finds this by the argument's type and prints the row's name in failures instead of
// its raw bytes.
void PrintTo(const NarrationControl& control, std::ostream* out) { *out << control.test; }

// The fixture already derives from testing::Test, so only the parameter interface is added here.
class PodiumControls : public PodiumNarration, public testing::WithParamInterface<NarrationControl>
{
};

using enum NarrationPlayer::State;
constexpr Podium::Mode R = Podium::Recorder, V = Podium::Viewer;

// Each press is checked before the next update, so that nothing else has had a turn.
const NarrationControl k_controls[] = {
    {"RecordStopsARecording", Recording, R, "record", true, Recorded, R, k_chooseMessage},
    {"RecordAwaitingTheChoiceOnlyAsksForIt", Recorded, R, "record", true, Recorded, R, k_chooseMessage},
    {"SaveEndsTheChoice", Recorded, R, "recordAccept", true, Idle, R, ""},
    {"DeleteEndsTheChoice", Recorded, R, "recordDecline", true, Idle, R, ""},
    {"DeleteIsOfferedInTheViewerToo", Recorded, V, "recordDecline", true, Idle, V, ""},
    {"SaveIsOfferedOnlyAwaitingTheChoice", Idle, R, "recordAccept", false, Idle, R, ""},
    {"PlayPauses", Playing, V, "togglePlay", true, Paused, V, ""},
    {"PlayResumes", Paused, V, "togglePlay", true, Playing, V, ""},
    {"ResumeAtTheHandResumes", Paused, V, "resume", true, Playing, V, ""},
    {"PlayIsNotOfferedToTheRecorder", Recording, R, "togglePlay", false, Recording, R, ""},
    {"StopStopsPlaying", Playing, V, "stop", true, Idle, V, ""},
    {"StopStopsAPause", Paused, V, "stop", true, Idle, V, ""},
    {"RecordIsNotOfferedToTheViewer", Playing, V, "record", false, Playing, V, ""},
    {"SwitchToTheViewer", Idle, R, "stateSwitch", true, Idle, V, ""},
    {"SwitchToTheRecorder", Idle, V, "stateSwitch", true, Idle, R, ""},
    {"NoSwitchToTheRecorderWhilePlaying", Playing, V, "stateSwitch", true, Playing, V, ""},
    {"NoSwitchToTheRecorderWhilePaused", Paused, V, "stateSwitch", true, Paused, V, ""},
    {"NoSwitchToTheRecorderWhileRecording", Recording, V, "stateSwitch", true, Recording, V, ""},
    {"NoSwitchToTheRecorderAwaitingTheChoice", Recorded, V, "stateSwitch", true, Recorded, V, ""},
};

TEST_P(PodiumControls, DriveTheNarrationPlayer)
{
    const NarrationControl& control = GetParam();
    BringInto(control.state, control.mode);
    // Taken before the press, since accepting a recording adds to the library.
    const size_t saved = Library().size();
    const std::string playing = Player().GetPlayingNarrationName();

    EXPECT_EQ(Press(control.button), control.offered);
    EXPECT_EQ(Player().GetState(), control.after);
    EXPECT_EQ(GetPodium().GetMode(), control.modeAfter);
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), control.message);
    // Comparing through string_view compares the text, not the pointers. Only an accepted
    // recording may add a file; declining one or pressing a button not offered leaves the count
    // alone.
    const bool accepted = std::string_view(control.button) == "recordAccept" && control.offered;
    EXPECT_EQ(Library().size(), saved + (accepted ? 1 : 0));
    if (control.after == Playing)
    {
        EXPECT_EQ(Player().GetPlayingNarrationName(), playing) << "the same narration goes on";
    }
    // Both ways out of the choice, saving and deleting, must leave the same prompt value.
    if (control.state == Recorded && control.after == Idle)
    {
        EXPECT_EQ(Player().GetHidePrompt(), std::make_pair(true, true));
    }

    // The buttons of the state say what it is.
    Step();
    // The state is read again because labels and active flags are brought up to date in the frame
    // just made, and must match the player as it is now.
    const NarrationPlayer::State now = Player().GetState();
    EXPECT_EQ(GetPodium().GetButton("record").GetLabel(), now == Recording ? "Stop Recording" : "Start Recording");
    // "Paused" stands for every state but Playing, Idle included.
    EXPECT_EQ(GetPodium().GetButton("togglePlay").GetLabel(), now == Playing ? "Playing" : "Paused");
    EXPECT_EQ(GetPodium().GetButton("recordAccept").GetActive(), now == Recorded);
    EXPECT_EQ(GetPodium().GetButton("recordDecline").GetActive(), now == Recorded);
}

// The empty prefix leaves the suite's name as it is, and the lambda ends each test's name with the
// row's own name instead of a number.
INSTANTIATE_TEST_SUITE_P(, PodiumControls, testing::ValuesIn(k_controls),
                         [](const auto& info) { return std::string(info.param.test); });

TEST_F(PodiumNarration, RecordStartsARecordingNamedByTheTimeAfterItsCountdown)
{
    ASSERT_TRUE(Press("record"));
    EXPECT_EQ(Player().GetState(), Idle) << "counting down";
    ASSERT_TRUE(StepUntil([&] { return Player().GetState() == Recording; }));
    // regex_match must cover the whole name, so the name may hold nothing besides the date, an
    // underscore and the time.
    EXPECT_TRUE(std::regex_match(Player().GetCurrentRecordingName(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)")))
        << Player().GetCurrentRecordingName() << ": no teleprompter and no project";
}

TEST_F(PodiumNarration, PlayInTheViewerPlaysTheLibrarysLastNarration)
{
    GetPodium().SetMode(Podium::Viewer);
    Step();
    // The button is offered even with an empty library; the press is accepted but starts nothing.
    ASSERT_TRUE(Press("togglePlay"));
    EXPECT_EQ(Player().GetState(), Idle) << "an empty library";

    SaveTwoNarrations();
    // With equal names the last check could not tell the last narration from the first.
    ASSERT_NE(Library().front(), Library().back());
    GetPodium().SetMode(Podium::Viewer);
    Step();
    ASSERT_TRUE(Press("togglePlay"));
    EXPECT_EQ(Player().GetState(), Playing);
    // The library lists the newest first, so its last entry is the older of the two, "first".
    EXPECT_EQ(Player().GetPlayingNarrationName(), Library().back());
}

TEST_F(PodiumNarration, APlayingNarrationTurnsTheRecorderIntoTheViewer)
{
    SaveTwoNarrations();
    ASSERT_EQ(GetPodium().GetMode(), Podium::Recorder);
    ASSERT_TRUE(Player().Play(Library().front()));
    // The mode changes in the podium's frame, not inside Play(), so the check needs this step.
    Step();
    EXPECT_EQ(GetPodium().GetMode(), Podium::Viewer);
    EXPECT_EQ(GetCore().GetPreview(), GetPodium().GetScenePreview());
}

TEST_F(PodiumNarration, StopEndsThePresentationThatPlays)
{
    SaveTwoNarrations();
    std::vector<PresentationFile::Narration> narrations;
    for (const std::string& name : Library())
    {
        // The presentation needs each narration's duration and recording besides its name, so the
        // saved files are read back.
        const NarrationFile file = Player().ReadNarrationFile(name);
        narrations.push_back({name, file.narration.narrationDurationSeconds, file.narration.recording});
    }
    const auto N = PresentationFile::NARRATION;
    // The two N entries stand for the two narrations, in the library's order. An empty result
    // counts as failure.
    ASSERT_FALSE(GetCore()
                     .GetPresentationLibrary()
                     ->CreatePresentationFile("Tour", "", "", 0, {}, {}, {N, N}, narrations, {})
                     .empty());
    PresentationManager& presentations = *GetCore().GetPresentationManager();
    ASSERT_TRUE(presentations.PlayPresentation("Tour"));
    Step();
    ASSERT_EQ(GetPodium().GetMode(), Podium::Viewer);

    ASSERT_TRUE(Press("stop"));
    EXPECT_EQ(Player().GetState(), Idle);
    EXPECT_EQ(presentations.GetState(), PresentationManager::Stopped);
    // A second of further frames would let a presentation that was still running start its next
    // narration.
    Step(60);
    EXPECT_EQ(Player().GetState(), Idle) << "the second narration does not follow";
}
} // namespace
