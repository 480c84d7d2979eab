/*
 * Exercises the narrator tool from its radial menu and its menu panel, and checks the effects on
 * the narration player, the presentation manager, the podium's slides and the rendered picture.
 * Recordings are made either through the tool or by the fixture's Record, which drives the player
 * directly, and they pass from Recording through Recorded to Idle once saved. Start puts the tool
 * in the right hand and must run before anything that reaches for the tool or its menu. Two small
 * tests cover the time label and the level meter without a session.
 */
#include "core.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/presentationlibrary.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "datalibraries/supplementallibrary.h"
#include "datalibraries/teleprompterscriptlibrary.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "stage/podium.h"
#include "stage/teleprompter.h"
#include "support/application/sessiontest.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/common/levelmeter.h"
#include "toolchain/tools/narrator/narratortoollogic.h"
#include "toolchain/tools/narrator/narratortoolmenuhandler.h"
#include "toolchain/tooltest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"

#include <gmock/gmock.h>

#include <set>

namespace
{
using Radial = RadialMenuComponent;
using State = NarrationPlayer::State;

TEST(NarratorTexts, TheTimeLabelShowsWholeElapsedSecondsOverTheTotal)
{
    // 125.7 loses its fraction and splits into 2 minutes and 5 seconds. 3601 seconds stay 60:01,
    // since minutes are not carried over into hours.
    EXPECT_EQ(FormatPlaybackTime(125.7, 3601), "<c#aaaaaaff>2:05</c> <b>/ 60:01</b>");
    EXPECT_EQ(FormatPlaybackTime(0, 59), "<c#aaaaaaff>0:00</c> <b>/ 0:59</b>");
}

TEST(LevelMeter, BarsGrowWithTheLoudnessUpToTenCentimetres)
{
    // The lengths fit 0.001 plus a factor for the bar times the amplitude, with the amplitude
    // taken as at least 1 and the length cut off at 0.1. Bar 1 has the factor 0.00003: 2000 gives
    // 0.001 + 0.06 = 0.061, while 0 and -40 both give 0.00103. Bar 2 would reach 0.101 at 2000 and
    // is held at 0.1.
    const struct
    {
        int amplitude;
        std::array<float, 5> lengths;
    } cases[] = {
        {2000, {0.011f, 0.061f, 0.1f, 0.081f, 0.021f}},
        {0, {0.001005f, 0.00103f, 0.00105f, 0.00104f, 0.00101f}},
        {-40, {0.001005f, 0.00103f, 0.00105f, 0.00104f, 0.00101f}},
        {1000000, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
    };
    for (const auto& each : cases)
        for (int bar = 0; bar < 5; ++bar)
            EXPECT_NEAR(GetLevelMeterBarLength(bar, each.amplitude), each.lengths[size_t(bar)], 1e-6f)
                << each.amplitude << " bar " << bar;
}

class NarratorTest : public ToolTest
{
protected:
    // Tests that want recordings in the list from the beginning call Record before this. The
    // player works without the tool.
    void Start()
    {
        EnterVR();
        GetCore().GetMenuStateMachine()->SelectTool(true, "NarratorTool");
        Step();
        ASSERT_TRUE(Menu());
    }

    NarrationPlayer& Player() { return *GetCore().GetNarrationPlayer(); }
    NarrationLibrary& Library() { return *GetCore().GetNarrationLibrary(); }
    Tool& Narrator() { return *Tools().GetHeldTool(true); }
    Radial& RadialMenu() { return *Narrator().GetComponent<Radial>(); }
    // Returns a pointer, unlike its neighbours, so that Start can check that the handler exists.
    NarratorToolMenuHandler* Menu() { return Narrator().GetComponent<NarratorToolMenuHandler>(); }

    // The order is up, down, left, right, and the expected lists in the tests follow it. An empty
    // string is a side that offers nothing at the moment.
    std::vector<std::string> Labels()
    {
        return {RadialMenu().GetLabel(Radial::Up), RadialMenu().GetLabel(Radial::Down),
                RadialMenu().GetLabel(Radial::Left), RadialMenu().GetLabel(Radial::Right)};
    }

    /// Records a few frames through the player and saves them under `name`.
    void Record(const std::string& name, int frames = 20)
    {
        // The state turns to Recording only after the countdown, so the frames to be recorded are
        // counted from then on.
        Player().RecordWithCountdown(name);
        ASSERT_TRUE(StepUntil([&] { return Player().GetState() == State::Recording; }));
        Step(frames);
        ASSERT_TRUE(Player().StopRecording());
        // Saving brings the player back to Idle, which lets a test record several narrations one
        // after the other.
        Player().SaveRecording();
        ASSERT_EQ(Player().GetState(), State::Idle);
    }

    void OpenMenu() { OpenToolMenu(); }

    void Click(const std::string& name) { ClickToolMenu(name); }

    /// Holds the trigger on a widget for that long, then lets go.
    void Hold(const std::string& name, float seconds)
    {
        PointAtWidget(Right, DisplayView::ToolMenu, name);
        Press(Right, Button::Trigger);
        // Sixty steps make a second, and a part of a step is dropped. The delete tests use 1.9 and
        // 2.1 seconds, which fall on either side of 120 steps.
        Step(int(seconds * 60));
        Release(Right, Button::Trigger);
        Step();
    }

    // A row that is not there gives "(none)" instead of failing, so a test can walk down the list
    // until it ends. The cast is there because the label is looked up through a non-const actor.
    std::string RowText(int row)
    {
        const GUIActor* item = FindWidget(DisplayView::ToolMenu, "Button_" + std::to_string(row));
        const auto* label =
            item ? dynamic_cast<const Label*>(const_cast<GUIActor*>(item)->FindActor("ButtonLabel")) : nullptr;
        return label ? label->text : "(none)";
    }

    // Gives -1 for a missing row, which no real row is expected to have, as the first one starts
    // at 0. ListLength does the same for a missing list.
    float RowTop(int row)
    {
        const GUIActor* item = FindWidget(DisplayView::ToolMenu, "Button_" + std::to_string(row));
        return item ? item->FindParameter(GUIAnchorKind::Top)->value : -1;
    }

    float ListLength()
    {
        const auto* list =
            dynamic_cast<const ScrollWindow*>(FindWidget(DisplayView::ToolMenu, "recordings_scrollwindow"));
        return list ? list->GetInternalLength() : -1;
    }

    // The widget has to exist, so call this with the menu open.
    bool IsEnabled(const std::string& widget) { return FindWidget(DisplayView::ToolMenu, widget)->IsEnabled(); }
};

TEST_F(NarratorTest, TheRadialMenuRecordsSavesPlaysPausesAndStops)
{
    Start();
    EXPECT_THAT(Labels(), testing::ElementsAre("", "Record", "Previous Slide", "Next Slide"))
        << "nothing selected to play";

    // The direction is the way the hand moves: -z takes the lower entry, here Record, +z the upper
    // one, and x the sides.
    ChooseRadial({0, 0, -1});
    ASSERT_TRUE(StepUntil([&] { return Player().GetState() == State::Recording; }));
    Step(30);
    EXPECT_THAT(Labels(), testing::ElementsAre("", "Stop", "Previous Slide", "Next Slide"));

    // Stopping from the radial menu does not save. The recording waits in the Recorded state until
    // the prompt is answered, and it can already be played.
    ChooseRadial({0, 0, -1});
    Step();
    ASSERT_EQ(Player().GetState(), State::Recorded);
    ConfirmationPrompt& prompt = *GetCore().GetConfirmationPrompt();
    ASSERT_TRUE(prompt.GetIsShown());
    EXPECT_THAT(Labels(), testing::ElementsAre("Play", "Record", "Previous Slide", "Next Slide"));

    // Save is the prompt's right-hand answer.
    const glm::vec3 centre(0, -1.1f, 1.375f), right(1, 0, 0);
    // The prompt is answered with the hand itself, so the hand is turned to face +y and its probe
    // placed 0.1 to the right of the prompt's centre.
    m_headset.hands[Right].orientation = ScriptedHeadset::Pose::Facing({0, 1, 0});
    MoveProbe(Right, centre + 0.1f * right);
    Tap(Right, Button::Trigger);
    Step(2);
    ASSERT_EQ(Player().GetState(), State::Idle);
    ASSERT_EQ(Player().GetRecordingNames().size(), 1u);
    EXPECT_EQ(Menu()->GetSelectedName(), Player().GetRecordingNames()[0]) << "the new recording is selected";
    // There is one flag for each hand. Only the right hand was given the narrator here, so only
    // its flag has been taken down.
    EXPECT_FALSE(Player().GetHidePrompt().first) << "the right hand took its flag";
    EXPECT_TRUE(Player().GetHidePrompt().second);
    EXPECT_THAT(Labels(), testing::ElementsAre("Play", "Record", "Previous Slide", "Next Slide"));

    ChooseRadial({0, 0, 1});
    ASSERT_EQ(Player().GetState(), State::Playing);
    EXPECT_THAT(Labels(), testing::ElementsAre("Pause", "Stop", "", "Fast Forward"));
    // Hovering alone sets the faster speed, with no choice made. The radial menu is then left
    // without choosing, so the narration is still playing when the next choice pauses it.
    HoverRadial({1, 0, 0});
    EXPECT_EQ(Player().GetNextTimeMultiplier(), 3.0f);
    LeaveRadial();

    ChooseRadial({0, 0, 1});
    ASSERT_EQ(Player().GetState(), State::Paused);
    EXPECT_THAT(Labels(), testing::ElementsAre("Play", "Stop", "Previous Slide", "Next Slide"));
    ChooseRadial({0, 0, 1});
    EXPECT_EQ(Player().GetState(), State::Playing) << "resumed";
    ChooseRadial({0, 0, -1});
    EXPECT_EQ(Player().GetState(), State::Idle);
}

TEST_F(NarratorTest, ARecordingIsNamedAfterTheScriptShownElseTheProjectElseTheTime)
{
    Start();
    // Records through the radial menu so that the tool picks the name, whereas Record passes its
    // own. The name is found by comparing the player's list before and after.
    const auto recordedName = [&] {
        const std::vector<std::string> before = Player().GetRecordingNames();
        ChooseRadial({0, 0, -1});
        EXPECT_TRUE(StepUntil([&] { return Player().GetState() == State::Recording; }));
        Step(10);
        EXPECT_TRUE(Player().StopRecording());
        Player().SaveRecording();
        std::vector<std::string> added = Player().GetRecordingNames();
        std::erase_if(added, [&](const std::string& name) { return std::ranges::count(before, name) > 0; });
        // Any count other than one is returned as text, so a failed comparison shows how many
        // recordings turned up.
        return added.size() == 1 ? added[0] : std::to_string(added.size()) + " new recordings";
    };
    // With no project and no script the time is all that is left to name it by. The steps below
    // add a project and then a script, each taking precedence over the one before.
    EXPECT_THAT(recordedName(), testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}"));

    const std::string project = Open(TestVolume{.name = "Kidney"}).GetProjectName();
    EXPECT_EQ(recordedName(), project);
    Teleprompter& teleprompter = *GetCore().GetTeleprompter();
    teleprompter.SetIsShown(true);
    // A name that is taken gets a number.
    EXPECT_EQ(recordedName(), project + "2") << "a teleprompter without scripts";
    ASSERT_TRUE(GetCore().GetTeleprompterScriptLibrary()->CreateScript("Welcome", "Good morning."));
    teleprompter.LoadScript("Welcome");
    EXPECT_EQ(recordedName(), "Welcome");
    teleprompter.SetIsShown(false);
    // The project's name and the one ending in 2 are both taken by now, so the next free number is
    // 3.
    EXPECT_EQ(recordedName(), project + "3") << "hidden, it names nothing";
}

TEST_F(NarratorTest, TheSidesStepTheSlidesOnThePodiumButNotWhileANarrationPlays)
{
    // 240 frames are about four seconds, since the narration has to outlast all the checks made
    // while it plays.
    Record("tour", 240);
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("supplemental", ZR::Location::ProgramData);
    fs::create_directories(folder);
    const std::vector<uint8_t> png = Raster2PNG(Raster::ConstructEmpty(Raster::RGBA8, {8, 8, 1}));
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(ZR::ReplaceFile(folder / name, {reinterpret_cast<const char*>(png.data()), png.size()}));
    SupplementalLibrary& library = *GetCore().GetSupplementalLibrary();
    // The library is reloaded after the files are written, otherwise the list would not hold the
    // three slides.
    library.ReloadLibrary();
    library.SetActiveFilesList("");
    ASSERT_EQ(library.GetActiveFilesList().size(), 3u);
    Start();
    OpenMenu();
    ASSERT_EQ(Menu()->GetSelectedName(), "tour");

    Podium& podium = *GetCore().GetPodium();
    SupplementalFileManager& slides = *GetCore().GetSupplementalFileManager();
    const glm::vec3 left(-1, 0, 0), right(1, 0, 0), up(0, 0, 1);
    const auto shownAfter = [&](glm::vec3 side) {
        ChooseRadial(side);
        return slides.GetSlideIndex();
    };
    // With three slides, index 3 stands for no slide, and stepping runs in a circle over 0 to 3.
    // Right from 3 gives 0, and left from 0 gives 3.
    constexpr int k_none = 3;
    slides.SetSlideIndex(k_none);
    // Starting from the other mode makes it visible that a step switches the podium to the slides.
    podium.SetMode(Podium::Viewer);
    EXPECT_EQ(shownAfter(right), 0);
    EXPECT_EQ(podium.GetMode(), Podium::Recorder) << "turned from a presentation's scenes to the slides";
    EXPECT_EQ(GetCore().GetPreview(), podium.GetSlidePreview());
    EXPECT_EQ(shownAfter(right), 1);
    EXPECT_EQ(shownAfter(left), 0);
    EXPECT_EQ(shownAfter(left), k_none) << "before the first, none";
    EXPECT_EQ(shownAfter(left), 2) << "and then the last";

    ChooseRadial(up);
    ASSERT_EQ(Player().GetState(), State::Playing);
    // The mode is set back to Viewer so that an ignored step can be told from one that works:
    // neither the index nor the mode may change while the narration plays.
    podium.SetMode(Podium::Viewer);
    const int shown = slides.GetSlideIndex();
    EXPECT_EQ(shownAfter(right), shown);
    EXPECT_EQ(shownAfter(left), shown);
    EXPECT_EQ(podium.GetMode(), Podium::Viewer);
    ASSERT_EQ(Player().GetState(), State::Playing) << "the narration was long enough";

    ChooseRadial(up);
    ASSERT_EQ(Player().GetState(), State::Paused);
    // From slide 2 this gives (2 + 1) % 4 = 3, the place with no slide.
    EXPECT_EQ(shownAfter(right), (shown + 1) % (k_none + 1)) << "paused, they step again";
    EXPECT_EQ(podium.GetMode(), Podium::Recorder);
}

TEST_F(NarratorTest, AnEmptyLibraryListsItsFolderAndThePresentations)
{
    Start();
    OpenMenu();
    EXPECT_EQ(RowText(0), "Narrations");
    EXPECT_EQ(RowTop(0), 0.0f);
    EXPECT_EQ(RowText(1), "Presentations");
    EXPECT_EQ(RowTop(1), 85.0f);
    // Rows start 85 apart, and the list ends 55 below the top of its last row: 85 + 55 = 140. With
    // four rows it is 3 * 85 + 55 = 310, as in the next test.
    EXPECT_EQ(ListLength(), 140.0f);
    EXPECT_TRUE(Menu()->GetSelectedName().empty());
    EXPECT_FALSE(IsEnabled("delete_current_recording_button"));
    EXPECT_TRUE(IsEnabled("recording_capture_button"));
    ExpectViewFits(DisplayView::ToolMenu, "narrator-menu-empty");
}

TEST_F(NarratorTest, TheListSelectsTheLastRecordingAndDeletesItOnlyAfterTwoSecondsHeld)
{
    Record("first");
    Record("second");
    Start();
    OpenMenu();
    const std::vector<std::string> names = Player().GetRecordingNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(Menu()->GetSelectedName(), names.back()) << "the default selection";
    EXPECT_EQ(RowTop(2), 170.0f);
    EXPECT_EQ(RowText(3), "Presentations");
    EXPECT_EQ(ListLength(), 310.0f);
    EXPECT_TRUE(IsEnabled("recording_pause_play_checkbox"));
    EXPECT_TRUE(IsEnabled("delete_current_recording_button"));
    ExpectViewFits(DisplayView::ToolMenu, "narrator-menu");

    Hold("delete_current_recording_button", 1.9f);
    EXPECT_EQ(Player().GetRecordingNames().size(), 2u) << "let go too early";
    const GUIActor* progress = FindWidget(DisplayView::ToolMenu, "delete_current_recording_progress");
    // Letting go early also empties the progress bar, so a second hold starts from nothing.
    EXPECT_EQ(progress->FindParameter(GUIAnchorKind::Width)->value, 0.0f);

    // The name is kept before the hold, because the selection moves to another recording once this
    // one is deleted.
    const std::string selected = Menu()->GetSelectedName();
    Hold("delete_current_recording_button", 2.1f);
    EXPECT_THAT(Player().GetRecordingNames(), testing::Not(testing::Contains(selected)));
    EXPECT_EQ(Player().GetRecordingNames().size(), 1u);
    // The menu needs a step to rebuild its list and pick the new default.
    Step();
    EXPECT_EQ(Menu()->GetSelectedName(), Player().GetRecordingNames()[0]) << "a new default after the rebuild";
}

TEST_F(NarratorTest, ASelectedPresentationCannotBeDeletedNorRedubbed)
{
    Record("tour");
    GetCore().GetPresentationLibrary()->CreatePresentationFile("Lecture", "me", "", 0, {}, {}, {}, {}, {});
    Start();
    OpenMenu();
    EXPECT_EQ(RowText(1), "tour");
    EXPECT_EQ(RowText(3), "Lecture");
    // Row 0 is the narrations' heading, row 1 "tour", row 2 the presentations' heading and row 3
    // "Lecture".
    Click("Button_3");
    ASSERT_TRUE(Menu()->GetSelectedIsPresentation());
    EXPECT_FALSE(IsEnabled("delete_current_recording_button"));
    EXPECT_FALSE(IsEnabled("record_audio_button"));
    EXPECT_FALSE(IsEnabled("restore_state_button"));

    // Held longer than the two seconds that delete a recording, to show that the disabled button
    // does nothing rather than only looking disabled.
    Hold("delete_current_recording_button", 2.5f);
    EXPECT_THAT(Player().GetRecordingNames(), testing::ElementsAre("tour"));
}

TEST_F(NarratorTest, TheFilterListsOnlyThePresentationsOfTheOpenVolume)
{
    const std::string open = Open(TestVolume{.name = "Kidney"}).GetProjectName();
    VolumeLibrary::LibraryEntry kidney;
    kidney.name = open;
    // This entry ties "kidney-hash" to the name of the open project. "Lecture" refers to that
    // hash, while "Elsewhere" refers to one for which the test adds no entry, so the filter should
    // drop it.
    GetCore().GetVolumeLibrary()->PutEntry(kidney, "kidney-hash");
    PresentationLibrary& presentations = *GetCore().GetPresentationLibrary();
    presentations.CreatePresentationFile("Lecture", "me", "", 0, {{"Kidney", "kidney-hash", ""}}, {}, {}, {}, {});
    presentations.CreatePresentationFile("Elsewhere", "me", "", 0, {{"Liver", "liver-hash", ""}}, {}, {}, {}, {});
    Start();
    OpenMenu();
    // Rows 0 and 1 are the two headings, as there are no narrations here, so the presentations
    // start at row 2. A set is used because their order is not part of the check.
    const auto presentationRows = [&] {
        std::set<std::string> rows;
        for (int row = 2; RowText(row) != "(none)"; ++row)
            rows.insert(RowText(row));
        return rows;
    };
    ASSERT_EQ(RowText(1), "Presentations");
    EXPECT_EQ(presentationRows(), (std::set<std::string>{"Lecture", "Elsewhere"}));

    Click("filter_opened_projects_checkbox");
    Step();
    EXPECT_EQ(presentationRows(), std::set<std::string>{"Lecture"});
}

TEST_F(NarratorTest, ASelectedPresentationPlaysThroughItsManagerAndStopsWithItsNarration)
{
    Record("tour");
    ASSERT_TRUE(CreateNarratedPresentation(GetCore(), "Lecture", "tour"));
    PresentationManager& presentations = *GetCore().GetPresentationManager();
    Start();
    OpenMenu();
    Click("Button_3");
    ASSERT_TRUE(Menu()->GetSelectedIsPresentation());

    // The radial menu, then the menu panel.
    ChooseRadial({0, 0, 1});
    EXPECT_EQ(presentations.GetState(), PresentationManager::Playing);
    ASSERT_EQ(Player().GetState(), State::Playing);
    ChooseRadial({0, 0, 1});
    ASSERT_EQ(Player().GetState(), State::Paused);
    Step();
    OpenMenu();
    // The player is paused, the state in which a plain narration does offer trimming, so the
    // button is disabled here because of the presentation.
    EXPECT_FALSE(IsEnabled("trim_remaining_button")) << "a presentation's narration is not trimmed";
    // Closes the menu panel and gives it time to go before the radial menu is used again.
    Tap(Right, Button::Menu);
    Step(60);
    ChooseRadial({0, 0, -1});
    EXPECT_EQ(Player().GetState(), State::Idle);
    // Stopping the narration has to stop the manager as well, or it could take the end of the
    // narration as the cue for its next item.
    EXPECT_EQ(presentations.GetState(), PresentationManager::Stopped) << "no next item starts";

    OpenMenu();
    Click("recording_pause_play_checkbox");
    EXPECT_EQ(presentations.GetState(), PresentationManager::Playing);
    ASSERT_EQ(Player().GetState(), State::Playing);
    // Playback shows the recorded menus; the user's own come back when asked for.
    OpenMenu();
    Click("recording_stop_button");
    EXPECT_EQ(Player().GetState(), State::Idle);
    EXPECT_EQ(presentations.GetState(), PresentationManager::Stopped);
    // A few more frames would show a playback that starts again late.
    Step(10);
    EXPECT_EQ(Player().GetState(), State::Idle);
}

TEST_F(NarratorTest, DuringAPresentationThePlaybackTimeRunsOverTheWholePresentation)
{
    // Long enough to last whole seconds.
    const auto recorded = [&](const std::string& name) {
        Player().RecordWithCountdown(name);
        EXPECT_TRUE(StepUntil([&] { return Player().GetState() == State::Recording; }));
        Step(130);
        EXPECT_TRUE(Player().StopRecording());
        Player().SaveRecording();
        // The presentation carries the narration's duration and recording itself, so both are read
        // back from the saved file.
        const NarrationFile file = Player().ReadNarrationFile(name);
        return PresentationFile::Narration{name, file.narration.narrationDurationSeconds, file.narration.recording};
    };
    const PresentationFile::Narration first = recorded("first"), second = recorded("second");
    ASSERT_FALSE(GetCore()
                     .GetPresentationLibrary()
                     ->CreatePresentationFile("Lecture", "", "", 0, {}, {},
                                              {PresentationFile::NARRATION, PresentationFile::NARRATION},
                                              {first, second}, {})
                     .empty());
    Start();
    NarratorToolLogic& logic = *Narrator().GetComponent<NarratorToolLogic>();
    // Cut to whole seconds to match the total that the tool reports.
    const int total = int(GetCore().GetPresentationManager()->GetPresentationDuration("Lecture"));
    ASSERT_GT(total, 0);

    ASSERT_TRUE(GetCore().GetPresentationManager()->PlayPresentation("Lecture"));
    Step();
    EXPECT_EQ(logic.GetPlaybackTime().second, total);
    // The first narration has to run out by itself, so that the manager moves on to the second
    // while the tool is watching.
    ASSERT_TRUE(StepUntil([&] { return Player().GetPlayingNarrationName() == "second"; }));
    Step();
    const auto [elapsed, shownTotal] = logic.GetPlaybackTime();
    EXPECT_EQ(shownTotal, total);
    EXPECT_GE(elapsed, first.narrationDurationSeconds) << "the first narration's time is counted";

    // Once the presentation is stopped and the same narration is played alone, the total must fall
    // back to that narration's own length.
    StopPlayback(GetCore());
    ASSERT_TRUE(Player().Play("second"));
    EXPECT_EQ(logic.GetPlaybackTime().second, Player().GetRecordingDurationSeconds("second"));
}

TEST_F(NarratorTest, FoldersOpenAndTheBackButtonClimbsNoHigherThanTheNarrations)
{
    // The parent folder is created before the one inside it. The list's top level stands for
    // "narration", so "a" appears as its first entry.
    Library().CreateFolder("narration/a");
    Library().CreateFolder("narration/a/b");
    Start();
    OpenMenu();
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, "BackButton")->IsVisible());
    ASSERT_EQ(RowText(1), "a");
    Click("Button_1");
    EXPECT_EQ(RowText(0), "a");
    ASSERT_EQ(RowText(1), "b");
    Click("Button_1");
    EXPECT_EQ(RowText(0), "b");
    EXPECT_TRUE(FindWidget(DisplayView::ToolMenu, "BackButton")->IsVisible());

    Click("BackButton");
    EXPECT_EQ(RowText(0), "a");
    // Folder "a" lies one level below the top, so the button still has somewhere to go. It
    // disappears only when the list is back at "Narrations".
    EXPECT_TRUE(FindWidget(DisplayView::ToolMenu, "BackButton")->IsVisible());
    Click("BackButton");
    EXPECT_EQ(RowText(0), "Narrations");
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, "BackButton")->IsVisible());
}

TEST_F(NarratorTest, TheMenuRecordsStopsAndPlaysButCannotRecordInASession)
{
    Start();
    OpenMenu();
    Click("recording_capture_button");
    ASSERT_TRUE(StepUntil([&] { return Player().GetState() == State::Recording; }));
    Step(180);
    RunFrames();
    EXPECT_TRUE(IsEnabled("recording_stop_button"));
    EXPECT_FALSE(IsEnabled("recording_capture_button"));
    Click("recording_stop_button");
    ASSERT_EQ(Player().GetState(), State::Recorded);
    // Saved through the player and not through the prompt, which must then notice by itself that
    // its question has been settled.
    Player().SaveRecording();
    Step();
    ASSERT_EQ(Player().GetRecordingNames().size(), 1u);
    EXPECT_EQ(RowText(1), Player().GetRecordingNames()[0]) << "the list shows the new recording";

    EXPECT_FALSE(GetCore().GetConfirmationPrompt()->GetIsShown()) << "saved elsewhere, the prompt goes";
    Click("recording_pause_play_checkbox");
    ASSERT_EQ(Player().GetState(), State::Playing);

    // Playback shows the menus as they were recorded; the user's own come back when asked for.
    ASSERT_TRUE(Player().PausePlaying());
    Step();
    OpenMenu();
    EXPECT_TRUE(IsEnabled("trim_remaining_button"));
    // The box is checked while playing and unchecked when paused, so a click on it would resume.
    // Recording stays disabled until the playback is stopped.
    EXPECT_FALSE(FindWidget(DisplayView::ToolMenu, "recording_pause_play_checkbox")->GetChecked());
    EXPECT_FALSE(IsEnabled("recording_capture_button"));
    Click("recording_stop_button");
    EXPECT_EQ(Player().GetState(), State::Idle);
}

// Reuses the fixture and its helpers with a peer in the session, so the same radial choice that
// records elsewhere can be seen to do nothing here.
class NarratorSessionTest : public WithPeer<NarratorTest>
{
};

TEST_F(NarratorSessionTest, NothingRecordsInASession)
{
    Start();
    ChooseRadial({0, 0, -1});
    // There is no event to wait for when nothing should happen, so the test lets four seconds
    // pass, enough for a countdown to show itself.
    Step(240);
    EXPECT_EQ(Player().GetState(), State::Idle);
    OpenMenu();
    EXPECT_FALSE(IsEnabled("recording_capture_button"));
}
} // namespace

namespace
{
TEST_F(NarratorTest, AReplayShowsTheNarratorsToolsWhereTheyWereHeld)
{
    Start();
    // The tip is placed in front of the head, so that the recorded hand falls within the view when
    // it is replayed.
    const glm::vec3 recordedTip = GetHead() + glm::vec3(0.1f, 0.4f, -0.1f);
    MoveTip(Right, recordedTip);
    Player().RecordWithCountdown("hands");
    ASSERT_TRUE(StepUntil([&] { return Player().GetState() == State::Recording; }));
    RunFrames(30);
    ASSERT_TRUE(Player().StopRecording());
    Player().SaveRecording();

    // The user's own hand now holds the tool far below the view.
    MoveTip(Right, GetHead() + glm::vec3(0, 0.3f, -3));
    // Taken before the replay as the picture to compare with. The user's own tool is out of sight
    // in both, so it adds nothing to the difference.
    const Picture alone = SeeWith(Left);
    ASSERT_TRUE(Player().Play("hands"));
    RunFrames(3);
    // Paused, so that the picture shows a still moment of the replay.
    ASSERT_TRUE(Player().PausePlaying());
    const Picture replayed = SeeWith(Left);
    replayed.Save("narrator_hands");
    EXPECT_GT(replayed.CountDifferent(alone, 40), 200) << "the narrator's controller and tool";
}
} // namespace

namespace
{
TEST_F(NarratorTest, AFilmShowsNoneOfTheOverlays)
{
    Start();
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    // The meter's bars are red at the foot and green at the tip.
    const auto meterEndsAfterAFrame = [&] {
        // Emptying the lists first means that only the vertices of the one frame that follows are
        // counted.
        renderer.Reset(false);
        Step();
        return std::ranges::count_if(renderer.GetLists().vertices, [](const GeometryRenderer::Vertex& vertex) {
            return vertex.color == glm::u8vec4(200, 0, 0, 255) || vertex.color == glm::u8vec4(0, 200, 0, 255);
        });
    };
    // Five bars with a red and a green end each give 10 vertices. The zero during capture means
    // something only because the meter was seen here first.
    EXPECT_EQ(meterEndsAfterAFrame(), 10);
    GetCore().GetKeyFrameManager()->SetIsCapturing(true);
    EXPECT_EQ(meterEndsAfterAFrame(), 0);
    // Capturing is switched off again so that the session does not end in the middle of a film.
    GetCore().GetKeyFrameManager()->SetIsCapturing(false);
}
} // namespace
