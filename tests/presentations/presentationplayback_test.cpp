/*
 * These tests play presentations whose narrations are recorded on the spot, mixed with a quiz, and
 * follow them through the narration player, the learning module state and the callbacks to the
 * host. The order of calls is the same throughout: record the narrations, store the presentation,
 * play it, and start the film only once it plays. Finished films are measured with ffprobe, whose
 * output comes back through a file. The last test films without a presentation and looks only at
 * where the file lands.
 */
#include "capture/capturemanager.h"
#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/presentationlibrary.h"
#include "foundation/learningmodules/exercises.h"
#include "keyframes/keyframemanager.h"
#include "narration/narrationplayer.h"
#include "presentations/learningmodulestate.h"
#include "presentations/presentationmanager.h"
#include "room/roommanager.h"
#include "support/application/apptest.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>

namespace
{
namespace fs = boost::filesystem;
using Kind = PresentationFile::PresentationItemType;
// Short names, so that the order of a presentation reads at a glance, as in {N, L, N}.
constexpr Kind N = PresentationFile::NARRATION;
constexpr Kind L = PresentationFile::LEARNING_MODULE;

// Counts how often the host is called. The manager is given a plain pointer, so a counter has to
// live for as long as it may be called.
struct Counter : CSharpCallback
{
    void PerformVoidCallback() override { ++calls; }
    int calls = 0;
};

/// The host's progress bar, in percent.
struct ProgressBar : CSharpCallback
{
    // Every value is kept in order of arrival, so a test can tell whether the bar ever ran
    // backwards.
    void PerformVoidCallbackFloatArg(float percent) override { shown.push_back(percent); }
    std::vector<float> shown;
};

// std::system hands back just the exit status, so the output takes a detour through a file in the
// working folder, overwritten by each call. The shell parses the command, hence the single quotes
// that callers put around paths.
std::string Execute(const std::string& command)
{
    EXPECT_EQ(std::system((command + " > output.txt").c_str()), 0) << command;
    return ZR::ReadWholeFile(fs::absolute("output.txt")).value_or("");
}

class PresentationPlayback : public AppTest
{
protected:
    PresentationManager& Manager() { return *GetCore().GetPresentationManager(); }
    NarrationPlayer& Player() { return *GetCore().GetNarrationPlayer(); }

    /// A narration recorded here for that many drawn frames, which share the narrator's head, as a presentation holds
    /// it.
    PresentationFile::Narration Record(const std::string& name, int frames)
    {
        Player().RecordWithCountdown(name);
        // The countdown comes first; frames run before the Recording state would not be part of
        // the narration.
        EXPECT_TRUE(StepUntil([&] { return Player().GetState() == NarrationPlayer::Recording; }));
        RunFrames(frames);
        EXPECT_TRUE(Player().StopRecording());
        // The recording is saved and read back by name, so the presentation is given what the file
        // holds, and the narration also remains as a file of its own.
        Player().SaveRecording();
        const NarrationFile file = Player().ReadNarrationFile(name);
        return {name, file.narration.narrationDurationSeconds, file.narration.recording};
    }

    // Narrations and modules come in separate lists, each in the order of its own kind: {N, L, N}
    // plays narration 0, module 0 and then narration 1.
    void Create(const std::string& title, std::vector<Kind> order, std::vector<PresentationFile::Narration> narrations,
                std::vector<LearningModule> modules = {})
    {
        ASSERT_FALSE(GetCore()
                         .GetPresentationLibrary()
                         ->CreatePresentationFile(title, "", "", 0, {}, {}, order, narrations, modules)
                         .empty());
    }

    static LearningModule OneQuestion()
    {
        LearningModule quiz("Quiz");
        quiz.AddExercise({1, ExerciseType::MultipleChoice,
                          std::make_shared<MultipleChoiceExercise>(nullptr, "Which?", "", 1,
                                                                   std::vector<std::string>{"a", "b"}, "a")});
        return quiz;
    }

    void Answer(const std::string& option)
    {
        GetCore().GetEventManager()->Post(
            ZR::BasicEvents::GUIAction{"multiple_choice_action", option, false, 0, 0, true});
    }

    // Both the state and the name are checked, because one narration playing in place of another
    // would pass on the state alone.
    bool IsPlayingNarration(const std::string& name)
    {
        return Player().GetState() == NarrationPlayer::Playing && Player().GetPlayingNarrationName() == name;
    }
};

TEST_F(PresentationPlayback, PlaysItsItemsInOrderAndTellsTheHost)
{
    Create("Tour", {N, L, N}, {Record("first", 40), Record("second", 40)}, {OneQuestion()});
    Counter played, highlighted, stopped;
    Manager().SetPlayPresentationCallback(&played);
    Manager().SetUpdateHighlightedNarrationCallback(&highlighted);
    Manager().SetStopPresentationCallback(&stopped);

    ASSERT_TRUE(Manager().PlayPresentation("Tour"));
    EXPECT_EQ(Manager().GetCurrentPresentationNumberOfItems(), 3u);
    EXPECT_TRUE(IsPlayingNarration("first"));
    // Nothing is called to move on: the end of the first narration has to start the quiz.
    ASSERT_TRUE(StepUntil([&] { return GetCore().GetLearningModuleState()->IsRunning(); }));
    EXPECT_EQ(Manager().GetPresentationIndex(), 1);
    EXPECT_GT(Manager().GetElapsedSeconds(), 0);
    Answer("a");
    ASSERT_TRUE(StepUntil([&] { return IsPlayingNarration("second"); }));
    EXPECT_EQ(Manager().GetPresentationIndex(), 2);
    ASSERT_TRUE(StepUntil([&] { return Manager().GetState() == PresentationManager::Stopped; }));
    EXPECT_EQ(played.calls, 1);
    // One call for each of the three items. The stop callback stays silent when a presentation
    // runs out by itself and fires below, when StopPlaying ends it.
    EXPECT_EQ(highlighted.calls, 3);
    EXPECT_EQ(stopped.calls, 0);

    // By hand: previous on the first item restarts it, next on the last starts nothing.
    ASSERT_TRUE(Manager().PlayPresentation("Tour"));
    Manager().PlayPreviousPresentationItem();
    EXPECT_TRUE(IsPlayingNarration("first"));
    Manager().SetPresentationIndex(2);
    EXPECT_TRUE(IsPlayingNarration("second"));
    // Item 2 is the last: the narration is cut off and the index stays at 2, yet the presentation
    // still has to be stopped by hand.
    Manager().PlayNextPresentationItem();
    EXPECT_EQ(Player().GetState(), NarrationPlayer::Idle);
    EXPECT_EQ(Manager().GetPresentationIndex(), 2);
    Manager().StopPlaying();
    EXPECT_EQ(stopped.calls, 1);
}

TEST_F(PresentationPlayback, ANarrationOfItsOwnIsRefusedWhileAPresentationPlays)
{
    Create("Tour", {N}, {Record("first", 20)});
    ASSERT_TRUE(Manager().PlayPresentation("Tour"));
    // Record has saved "first" as a narration file, so the refusal comes from the playing
    // presentation and not from a missing narration.
    EXPECT_FALSE(Player().Play("first"));
}

TEST_F(PresentationPlayback, AFilmOfAPresentationRunsOnItsClockAndEndsByItselfAlsoAfterAQuiz)
{
    ConfigManager::SetPersistent(false);
    // A small picture and ten frames a second keep the film quick to make, and the size and
    // duration checks below are worked out from these two values.
    ConfigManager::SetIntVariable("videoCaptureResolution", 120);
    ConfigManager::SetIntVariable("captureFrameRate", 10);
    Create("talk", {N, L, N}, {Record("one", 60), Record("two", 60)}, {OneQuestion()});
    // A title from outside names a film in the videos folder, and one there already is not replaced.
    const fs::path videos = ZR::FileSystem::GetLocationPath(ZR::Location::UserVideos) / "Tevoran";
    fs::create_directories(videos);
    // With talk.mp4 and talk2.mp4 taken, the film has to become talk3.mp4.
    for (const char* taken : {"talk.mp4", "talk2.mp4"})
        std::ofstream(ZR::FileSystem::GetAbsolutePath(taken, ZR::Location::UserVideos).string()) << "taken";

    ASSERT_TRUE(Manager().PlayPresentation("talk"));
    Manager().RecordVideo("");
    CaptureManager& capture = *GetCore().GetCaptureManager();
    // The receiver exists for as long as the film is being made; the loop below takes its
    // disappearance as the end.
    ASSERT_TRUE(capture.GetCaptureReceiver());
    ProgressBar progress;
    GetCore().GetRoom()->SetUpdateProgressBarCallback(&progress);
    // The quiz between the narrations plays no narration, and the film goes on by the presentation's clock.
    const KeyFrameManager& keyFrames = *GetCore().GetKeyFrameManager();
    int latestKeyFrameTime = 0;
    // Nobody answers the question here, so the film can end only if the quiz gives way without an
    // answer.
    ASSERT_TRUE(RunUntil([&] {
        // The time is sampled on every pass and the highest kept, so a key frame time that rose
        // and fell back to 0 would still be noticed.
        latestKeyFrameTime = std::max(latestKeyFrameTime, keyFrames.GetTime());
        return !capture.GetCaptureReceiver();
    }));
    EXPECT_EQ(latestKeyFrameTime, 0) << "the film stepped the key frames";
    // The host sees the whole presentation's progress, not each narration's from the start.
    GetCore().GetRoom()->SetUpdateProgressBarCallback(nullptr);
    ASSERT_FALSE(progress.shown.empty());
    // A bar that started again with the second narration would drop and break the order; equal
    // neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(progress.shown.begin(), progress.shown.end())) << testing::PrintToString(progress.shown);
    // The two narrations are equally long, so a value above 50 means that the second one was
    // reported as well.
    EXPECT_GT(progress.shown.back(), 50);
    EXPECT_EQ(Manager().GetState(), PresentationManager::Stopped);

    const std::string film = ZR::FileSystem::GetAbsolutePath("talk3.mp4", ZR::Location::UserVideos).string();
    // A height of 120 at 16:9 would be 213.3 wide, and the film comes out at 212.
    EXPECT_EQ(
        Execute("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                film + "'"),
        "h264,212,120\n");
    const double seconds = std::stod(
        Execute("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + film + "'"));
    // The narrations, each with its two-second fades, and the frames in which the quiz counts as ended.
    EXPECT_GE(seconds, 2 * 60 * k_frameSeconds - 1e-6);
    // The upper bound allows 2 seconds for fades and three film frames at 10 a second, 0.3
    // seconds; the tiny margin covers rounding in the printed duration.
    EXPECT_LE(seconds, 2 * 60 * k_frameSeconds + 2 + 3.0 / 10 + 1e-6);
}

TEST_F(PresentationPlayback, AFilmIsFullHDOrSquareInStereo)
{
    ConfigManager::SetPersistent(false);
    ConfigManager::SetIntVariable("captureFrameRate", 10);
    Create("short", {N}, {Record("one", 10)});
    // The first element fixes the pair type, which lets the second be written as bare braces.
    for (const auto& [mode, size] : {std::pair{"Normal", "1920,1080"}, {"Stereo for PC", "1080,1080"}})
    {
        SCOPED_TRACE(mode);
        ConfigManager::SetStringVariable("videoCaptureMode", mode);
        ASSERT_TRUE(Manager().PlayPresentation("short"));
        // The mode doubles as the film's name, so the two rounds write to different files.
        Manager().RecordVideo(mode);
        ASSERT_TRUE(RunUntil([&] { return !GetCore().GetCaptureManager()->GetCaptureReceiver(); }));
        const std::string film =
            ZR::FileSystem::GetAbsolutePath(mode + std::string(".mp4"), ZR::Location::UserVideos).string();
        EXPECT_EQ(Execute("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of "
                          "csv=p=0 '" +
                          film + "'"),
                  std::string("h264,") + size + "\n");
    }
}

TEST_F(PresentationPlayback, ANameFromOutsideFilmsIntoTheVideosFolder)
{
    ConfigManager::SetPersistent(false);
    ConfigManager::SetIntVariable("videoCaptureResolution", 120);
    // The separators become underscores, which turns the name into .._.._x and leaves nothing that
    // climbs out of the folder.
    Manager().RecordVideo("../../x");
    // Taking the receiver away ends the film at once, and its file must exist afterwards.
    GetCore().GetCaptureManager()->SetReciever(nullptr);
    const fs::path videos = ZR::FileSystem::GetLocationPath(ZR::Location::UserVideos) / "Tevoran";
    EXPECT_TRUE(fs::is_regular_file(videos / ".._.._x.mp4"));
    // This is where the name would have led if its two steps upwards had been followed from the
    // videos folder.
    EXPECT_FALSE(fs::exists(videos.parent_path().parent_path() / "x.mp4"));
}
} // namespace
