/*
 * These tests run learning modules and presentations inside the application and look at what the
 * user gets: the question menu, the HUD text, the results file and its upload. A presentation is
 * first stored through the library and then played by title through the manager, which hands its
 * quizzes to the learning module state. Answers are mostly posted as the GUI action of the menu,
 * and the test steps the application before it looks at the effect. Later tests feed the reader
 * truncated, altered and encrypted files, which must fail without an exception.
 */
#include "aws/s3handler.h"
#include "core.h"
#include "datalibraries/presentationlibrary.h"
#include "foundation/learningmodules/exercises.h"
#include "hud/hud.h"
#include "menustates/menustatemachine.h"
#include "menustates/multiplechoicemenustate.h"
#include "presentations/learningmodulestate.h"
#include "presentations/presentationmanager.h"
#include "support/application/apptest.h"
#include "support/application/signedinuser.h"
#include "support/base/logcapture.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"

#include <gmock/gmock.h>

#include <fstream>
#include <random>
#include <sstream>

using testing::ElementsAre;
using testing::HasSubstr;
namespace fs = boost::filesystem;

namespace
{
using Kind = PresentationFile::PresentationItemType;

class Presentations : public AppTest
{
protected:
    PresentationManager& Manager() { return *GetCore().GetPresentationManager(); }
    LearningModuleState& Modules() { return *GetCore().GetLearningModuleState(); }
    MenuStateMachine& Menus() { return *GetCore().GetMenuStateMachine(); }

    // Every question is worth 2 points. The shared pointer lets a test keep the exercise and read
    // its results after the module has ended.
    static std::shared_ptr<MultipleChoiceExercise> Question(std::string prompt, std::vector<std::string> options,
                                                            std::string answer)
    {
        return std::make_shared<MultipleChoiceExercise>(nullptr, std::move(prompt), "", 2, options, std::move(answer));
    }

    static LearningModule Quiz(const std::vector<std::shared_ptr<MultipleChoiceExercise>>& questions)
    {
        LearningModule quiz("Quiz");
        for (const auto& question : questions)
            quiz.AddExercise({1, ExerciseType::MultipleChoice, question});
        return quiz;
    }

    // An empty return from the library means that nothing was stored. The order holds the kinds of
    // the items, while the modules themselves come in their own list. A failed ASSERT leaves just
    // this helper, and the calling test goes on.
    void Create(const std::string& title, std::vector<Kind> order, std::vector<LearningModule> modules)
    {
        ASSERT_FALSE(GetCore()
                         .GetPresentationLibrary()
                         ->CreatePresentationFile(title, "", "", 0, {}, {}, order, {}, modules)
                         .empty());
    }

    // Posts the action with the option's text as its argument, so a test need not find and click
    // the row. The event is posted, not handled here: step before checking the outcome.
    void Answer(const std::string& option)
    {
        GetCore().GetEventManager()->Post(
            ZR::BasicEvents::GUIAction{"multiple_choice_action", option, false, 0, 0, true});
    }

    /// The quiz files of Documents, each as its text.
    static std::vector<std::string> ResultFiles()
    {
        std::vector<std::string> texts;
        // The folder may not exist before the first results are written, and iterating over a
        // missing one would throw; no folder counts as no files.
        const fs::path folder = ZR::FileSystem::GetAbsolutePath(".", ZR::Location::Documents);
        if (!fs::is_directory(folder))
            return texts;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        {
            if (entry.path().extension() != ".csv")
                continue;
            // Copies the file byte for byte, so the tests can also tell whether a line break ends
            // the last row.
            std::ostringstream text;
            text << std::ifstream(entry.path().string()).rdbuf();
            texts.push_back(text.str());
        }
        return texts;
    }
};

TEST_F(Presentations, AQuestionShowsItsMenuAndTakesTheAnswerFromIt)
{
    const auto question = Question("Where are proteins folded?", {"Nucleus", "Golgi, ER"}, "Golgi, ER");
    // Kept to show that the menu pops back to exactly the state that was there before the
    // question.
    MenuState* below = Menus().GetCurrentState();
    Modules().RunLearningModule(Quiz({question}));
    Step();
    ASSERT_NE(dynamic_cast<MultipleChoiceMenuState*>(Menus().GetCurrentState()), nullptr);
    EXPECT_EQ(Modules().GetCurrentExerciseAsMultipleChoiceExercise(), question.get());
    EXPECT_TRUE(Modules().IsRunning());

    Answer("Golgi, ER");
    Step();
    EXPECT_EQ(Menus().GetCurrentState(), below);
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Correct! The answer is Golgi, ER");
    EXPECT_FALSE(Modules().IsRunning());

    // Stopping after the answer pops nothing more.
    question->Stop();
    Modules().Stop();
    Step();
    EXPECT_EQ(Menus().GetCurrentState(), below);
    EXPECT_EQ(question->GetResults().selectedAnswer, "Golgi, ER");
    // The two late stops must leave the recorded answer and its points as they were.
    EXPECT_EQ(question->GetResults().earnedPoints, 2);
}

TEST_F(Presentations, TheQuestionMenuLaysOutARowPerOptionBelowTheQuestion)
{
    // The row positions checked below depend on the layout, so the window gets a fixed size first.
    SetWindowSize({1200, 800});
    Modules().RunLearningModule(Quiz({Question("Which organelle<n>folds the proteins<n>that a cell exports?",
                                               {"Nucleus", "Golgi, ER", "Vacuole"}, "Golgi, ER")}));
    // Until the menu has faded in.
    RunFrames(60);
    auto& list = Widget<ScrollWindow>("ScrollList");
    // Row 0 is the question and rows 1 to 3 are the options, so child 2 is the second option,
    // "Golgi, ER".
    ASSERT_EQ(list.GetChildCount(), 4);
    std::vector<float> tops;
    for (int row = 0; row < list.GetChildCount(); ++row)
        tops.push_back(list.GetChild(row)->FindParameter(GUIAnchorKind::Top)->value);
    // The question of three lines takes 145, from 10 to 155, and the options then follow at steps
    // of 85: 155, 240, 325.
    EXPECT_THAT(tops, ElementsAre(10, 155, 240, 325));
    EXPECT_EQ(list.GetChild(2)->FindActor("MultipleChoiceItem")->GetArgument(), "Golgi, ER");
    Screenshot().Save("menu_multiple_choice");

    // A real click on the row, unlike Answer, also proves that the widget sends its own argument
    // as the chosen option.
    ClickWidget(*list.GetChild(2)->FindActor("MultipleChoiceItem"));
    Step();
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Correct! The answer is Golgi, ER");
}

TEST_F(Presentations, ANewModuleFirstClosesTheQuestionOfTheRunningOne)
{
    MenuState* below = Menus().GetCurrentState();
    Modules().RunLearningModule(Quiz({Question("First?", {"a"}, "a")}));
    Step();
    // The first question is still open here. If its menu stayed on the stack, answering the second
    // would uncover it and not the state below.
    Modules().RunLearningModule(Quiz({Question("Second?", {"b"}, "b")}));
    Step();
    Answer("b");
    Step();
    EXPECT_EQ(Menus().GetCurrentState(), below);
}

TEST_F(Presentations, AnEntryOfTheWrongClassIsNoMultipleChoiceExercise)
{
    LearningModule module;
    // The entry claims to be multiple choice but holds a prompt, and the next one holds no
    // exercise at all. The getter has to go by the object's class and return null, since a cast
    // that trusted the entry's type would give a wrong object.
    module.AddExercise({1, ExerciseType::MultipleChoice, std::make_shared<PromptExercise>(nullptr, "Read", "", 1)});
    module.AddExercise({1, ExerciseType::Prompt, nullptr});
    Modules().RunLearningModule(module);
    EXPECT_EQ(Modules().GetCurrentExerciseAsMultipleChoiceExercise(), nullptr);
    Modules().Stop();

    // A module without exercises has nothing to wait for, so it is over at once, and a further
    // step must cope with that.
    Modules().RunLearningModule(LearningModule("Empty"));
    EXPECT_FALSE(Modules().IsRunning());
    Step();
}

TEST_F(Presentations, APlayedQuizEndsInAResultsFileOfItsOwnRowsThatGoesToTheUsersStorage)
{
    SignedInUser user;
    user.SignIn(GetCore());
    GetCore().GetVRSelector()->SetAutoBindSteamVR(true);
    // The comma in "Golgi, ER" is there for the results file, where it forces quotes around the
    // field.
    Create("Cells", {PresentationFile::LEARNING_MODULE},
           {Quiz({Question("Which?", {"Nucleus", "Golgi, ER"}, "Golgi, ER"), Question("Two?", {"x", "y"}, "x")})});
    ASSERT_TRUE(Manager().PlayPresentation("Cells"));
    EXPECT_EQ(Manager().GetState(), PresentationManager::Playing);
    // A presentation that is playing is not started a second time, not even by its own title.
    EXPECT_FALSE(Manager().PlayPresentation("Cells"));
    Step();
    Answer("Golgi, ER");
    // Gives the module a few updates to close the first question and bring up the second before
    // that is answered.
    Step(3);
    Answer("y");
    ASSERT_TRUE(StepUntil([&] { return Manager().GetState() == PresentationManager::Stopped; }));

    // Only the fields with a comma are quoted, the wrong answer y earns 0 of 2, and no line break
    // follows the last row. The quiz lasts a few updates, so both times are zero.
    EXPECT_THAT(ResultFiles(),
                ElementsAre("Explanation,Completed,Time (hrs:mins:secs),Chosen Answer,Correct Answer,Points Earned,"
                            "Possible Points\nWhich?,Yes,00:00:00,\"Golgi, ER\",\"Golgi, ER\",2,2\n"
                            "Two?,Yes,00:00:00,y,x,0,2"));
    // An idle handler alone could also mean that the upload has not begun, so the wait asks for an
    // uploaded target too.
    ASSERT_TRUE(
        StepUntil([&] { return !GetCore().GetS3Handler()->GetIsInProgress() && !user.GetUploadedTargets().empty(); }));
    const std::vector<std::string> uploads = user.GetUploadedTargets();
    ASSERT_EQ(uploads.size(), 1u);
    // MatchesRegex has to match the whole name, so the file must lie in the user's storage folder
    // and end in .csv.
    EXPECT_THAT(uploads[0], testing::MatchesRegex(SignedInUser::k_storageFolder + std::string("Cells.*\\.csv")));
    EXPECT_EQ(user.GetUploadedBytes(uploads[0]), ResultFiles().front());
}

TEST_F(Presentations, APresentationWithoutQuizWritesTheHeaderAlone)
{
    // A module that ran before, outside the presentation, is not its quiz.
    const auto earlier = Question("Earlier?", {"a"}, "a");
    // Had the results been taken from whichever module ran last, a row for "Earlier?" would turn
    // up in the file below.
    Modules().RunLearningModule(Quiz({earlier}));
    Modules().Stop();

    // An order entry of an unknown kind starts nothing, and a manual step past the lists neither.
    Create("Odd", {Kind(7), PresentationFile::NARRATION, PresentationFile::LEARNING_MODULE}, {LearningModule()});
    EXPECT_FALSE(Manager().PlayPresentation("Odd"));
    // Entry 1 is a narration, but the presentation was stored with an empty list of narrations, so
    // there is nothing to start.
    Manager().SetPresentationIndex(1);
    EXPECT_EQ(Manager().GetState(), PresentationManager::Stopped);
    // Entry 2 is the module without exercises. It does start, ends by itself and leaves a results
    // file with no rows under the header.
    Manager().SetPresentationIndex(2);
    EXPECT_EQ(Manager().GetState(), PresentationManager::Playing);
    ASSERT_TRUE(StepUntil([&] { return Manager().GetState() == PresentationManager::Stopped; }));
    EXPECT_THAT(ResultFiles(), ElementsAre("Explanation,Completed,Time (hrs:mins:secs),Chosen Answer,Correct Answer,"
                                           "Points Earned,Possible Points"));
}

TEST_F(Presentations, RefusesWhatCannotPlayAndReadsDamagedFilesWithoutThrowing)
{
    EXPECT_FALSE(Manager().PlayPresentation("Nothing"));
    Create("Empty", {}, {});
    EXPECT_FALSE(Manager().PlayPresentation("Empty"));
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Invalid or Corrupt Presentation File");

    // Every prefix of a presentation with a quiz, and random damage to it, is read as far as it goes and logged.
    Create("Cells", {PresentationFile::LEARNING_MODULE}, {Quiz({Question("Which?", {"a", "b"}, "a")})});
    const fs::path path = ZR::FileSystem::GetAbsolutePath("presentation/Cells.qzp", ZR::Location::ProgramData);
    std::ostringstream stored;
    stored << std::ifstream(path.string(), std::ios::binary).rdbuf();
    const std::string bytes = stored.str();
    // Overwrites the stored presentation and reads it back. The stream is a temporary, closed at
    // the end of its statement, so the bytes are on disk before the read.
    const auto readAs = [&](const std::string& content) {
        std::ofstream(path.string(), std::ios::binary | std::ios::trunc) << content;
        EXPECT_NO_THROW(Manager().ReadPresentationFile(path, ZR::Location::ProgramData));
    };
    const LogCapture log;
    // Lengths run from 0 to one short of the whole file, so the intact presentation is not among
    // them and each round must log one failure.
    for (size_t length = 0; length < bytes.size(); ++length)
        readAs(bytes.substr(0, length));
    // Counted before the random damage, because a file with one altered byte may still be readable
    // and log nothing.
    EXPECT_EQ(log.Count("Failed to open presentation \"Cells.qzp\" because its file is corrupt: "), bytes.size());
    // A fixed seed makes mt19937 give the same sequence in every run, so a failure can be
    // repeated.
    std::mt19937 random(24);
    for (int flip = 0; flip < 200; ++flip)
    {
        std::string damaged = bytes;
        // The mask lies between 1 and 255 and is never 0, so the chosen byte really changes.
        damaged[random() % damaged.size()] ^= char(1 + random() % 255);
        readAs(damaged);
    }
    EXPECT_FALSE(Manager().GetState() == PresentationManager::Playing);
    EXPECT_EQ(Manager().GetPresentationDuration("Missing"), 0u);
}

TEST_F(Presentations, AScrambledPresentationReadsOnlyWithTheLibraryKey)
{
    PresentationLibrary& library = *GetCore().GetPresentationLibrary();
    Create("Secret", {PresentationFile::LEARNING_MODULE}, {Quiz({Question("Q?", {"a"}, "a")})});
    // The key has to be set before the file is encrypted, and the same key then serves the reader.
    library.SetEncryptionKey("the key");
    ASSERT_TRUE(library.EncryptPresentationFile("Secret"));
    const fs::path file = "presentation/Secret.qzp";
    EXPECT_EQ(Manager().ReadPresentationFile(file, ZR::Location::ProgramData).learningModules.size(), 1u);

    // Once the key is changed, the same file yields no modules and playing it is refused with the
    // message for a corrupt file; nothing is thrown.
    library.SetEncryptionKey("");
    EXPECT_TRUE(Manager().ReadPresentationFile(file, ZR::Location::ProgramData).learningModules.empty());
    EXPECT_FALSE(Manager().PlayPresentation("Secret"));
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Invalid or Corrupt Presentation File");
}
} // namespace
