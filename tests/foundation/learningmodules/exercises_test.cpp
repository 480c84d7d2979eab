/*
 * Runs each kind of exercise against a stage that records messages, questions and closed menus in
 * place of a real room. Run takes an exercise through Reset, SetStage, Init and Start; the tests
 * then post menu events, answer questions or set button states and look at completion, points and
 * messages. The stage's fields are both the input the exercises read and the record that the tests
 * check.
 */
#include "foundation/learningmodules/exercises.h"
#include "zrframework/zrvr/icontroller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using ZR::BasicEvents::GUIAction;
using ZR::VR::IController;

namespace
{
/// A room that keeps what the exercises ask of it.
class RecordingStage : public ExerciseStage
{
public:
    void ShowMessage(const std::string& text, int milliseconds, float, glm::vec3) override
    {
        messages.push_back(text);
        lastMilliseconds = milliseconds;
    }
    ZR::EventManager* GetEventManager() override { return &events; }
    std::shared_ptr<InteractivePoint> AddContinueButton(const std::string&, std::function<void()>) override
    {
        return nullptr;
    }
    void DrawContinueButton(InteractivePoint&) override {}
    void ClearContinueButtons(const std::string&) override {}
    void RemoveContinueButton(const std::shared_ptr<InteractivePoint>&, const std::string&) override {}
    std::optional<std::string> GetSelectedMeshName() override { return selectedMesh; }
    // Without a toolchain there are no names, whatever tools holds. Run passes none to Init.
    std::optional<std::pair<std::string, std::string>> GetToolNames(const ToolchainControls* toolchain) override
    {
        if (!toolchain)
            return std::nullopt;
        return tools;
    }
    Question OpenQuestion(std::vector<std::string> options, std::string question,
                          std::function<void(std::string)> onAnswer) override
    {
        shownOptions = std::move(options);
        shownQuestion = std::move(question);
        answer = std::move(onAnswer);
        // The stage is the only owner of the menu; the exercise gets a handle that lapses once the
        // menu is reset.
        menu = std::make_shared<int>(0);
        ++opened;
        return menu;
    }
    void CloseQuestion(const Question& question) override
    {
        // A lapsed or empty handle locks to null and so equals an already closed menu. Closing
        // twice, or closing without ever opening, therefore raises the count and is caught by the
        // tests.
        if (question.lock() == menu)
        {
            ++closed;
            menu.reset();
        }
    }
    ControllerPrompt::Family GetHeadsetFamily() override { return family; }
    bool IsWindowsMixedReality(const IController& controller) override { return controller.name == "WindowsMR"; }
    // A controller that a test has not set up gets an empty list, in which no button is held.
    std::vector<int> GetButtonStates(IController& controller) override { return buttonStates[&controller]; }

    ZR::EventManager events;
    std::vector<std::string> messages;
    int lastMilliseconds = 0;
    std::optional<std::string> selectedMesh;
    std::pair<std::string, std::string> tools;
    std::vector<std::string> shownOptions;
    std::string shownQuestion;
    std::function<void(std::string)> answer;
    std::shared_ptr<int> menu;
    int opened = 0;
    int closed = 0;
    ControllerPrompt::Family family = ControllerPrompt::Family::Other;
    std::map<IController*, std::vector<int>> buttonStates;
};

class ExerciseTest : public testing::Test
{
protected:
    template <class Kind>
    void Run(Kind& exercise)
    {
        // Reset comes first so that a test can run the same exercise a second time.
        exercise.Reset();
        exercise.SetStage(&m_stage);
        exercise.Init(nullptr);
        exercise.Start();
    }

    void Post(std::string action, std::string argument = "", bool checked = false, bool isClick = true)
    {
        // The values follow the order of GUIAction's fields; the two zeros are of no interest to
        // these tests.
        m_stage.events.Post(GUIAction{std::move(action), std::move(argument), checked, 0, 0, isClick});
    }

    RecordingStage m_stage;
};

TEST_F(ExerciseTest, ResultsStartEmptyAndOutliveAReset)
{
    PromptExercise exercise(nullptr, "Read this", "", 4);
    const IExercise::Results fresh = exercise.GetResults();
    EXPECT_FALSE(exercise.GetIsStarted() || exercise.GetIsCompleted());
    EXPECT_EQ(fresh.explanation, "N/A");
    EXPECT_EQ(fresh.selectedAnswer, "N/A");
    EXPECT_EQ(fresh.correctAnswer, "N/A");
    EXPECT_EQ(fresh.possiblePoints, 1);
    EXPECT_EQ(fresh.earnedPoints, 0);

    exercise.Init(nullptr);
    // Time adds up across Reset: 1.5 seconds here and 1 after it make 2.5. Points earned stay as
    // well, while the completed flag is cleared.
    exercise.ElapseTime(1.5f);
    exercise.Complete();
    exercise.Reset();
    exercise.Init(nullptr);
    exercise.ElapseTime(1);
    const IExercise::Results again = exercise.GetResults();
    EXPECT_FALSE(exercise.GetIsCompleted());
    EXPECT_EQ(again.explanation, "Read this");
    EXPECT_EQ(again.possiblePoints, 4);
    EXPECT_EQ(again.earnedPoints, 4);
    EXPECT_FLOAT_EQ(again.elapsedTimeSeconds, 2.5f);
    EXPECT_FALSE(exercise.OnPress(nullptr, nullptr, IController::Trigger));
}

TEST_F(ExerciseTest, AMenuEntryMatchesOnItsNonEmptyFields)
{
    const GUIAction click{"open", "main", true, 0, 0, true};
    // The third and fourth fields compare with the words "true" and "false". The click is checked
    // and pressed, yet "yes" and "1" do not match it, and neither does "Open" for "open".
    const std::pair<MenuExercise::MenuEvent, bool> cases[] = {
        {{"open", "", "", "", ""}, true},     {{"open", "main", "true", "true", ""}, true},
        {{"", "", "", "", ""}, true},         {{"open", "other", "", "", ""}, false},
        {{"Open", "", "", "", ""}, false},    {{"open", "", "false", "", ""}, false},
        {{"open", "", "yes", "", ""}, false}, {{"open", "", "", "false", ""}, false},
        {{"open", "", "", "1", ""}, false},
    };
    for (const auto& [entry, matches] : cases)
        EXPECT_EQ(entry.Matches(click), matches)
            << entry.action << "/" << entry.argument << "/" << entry.checked << "/" << entry.pressed;
}

TEST_F(ExerciseTest, AMenuExerciseFollowsItsEntriesOneEventAtATime)
{
    // With no entries there is nothing to wait for, so the first Update completes it.
    MenuExercise empty(nullptr, "", "", 1, {});
    Run(empty);
    empty.Update(0);
    EXPECT_TRUE(empty.GetIsCompleted());

    // Both entries want the same action, so a single event that satisfied both would finish the
    // exercise too early.
    MenuExercise twice(nullptr, "", "", 3, {{"next", "", "", "", "Step on"}, {"next", "", "", "", "Again"}});
    Run(twice);
    twice.Update(0);
    EXPECT_THAT(m_stage.messages, ElementsAre("Step on"));
    // An event that does not match is passed over and does not send the exercise back to its first
    // entry.
    Post("back");
    Post("next");
    twice.Update(0);
    EXPECT_FALSE(twice.GetIsCompleted());
    EXPECT_EQ(m_stage.messages.back(), "Again");
    Post("next");
    twice.Update(0);
    EXPECT_TRUE(twice.GetIsCompleted());
    EXPECT_EQ(twice.GetResults().earnedPoints, 3);

    // No longer listening: a new run starts from its first entry.
    Post("next");
    Run(twice);
    twice.Update(0);
    EXPECT_FALSE(twice.GetIsCompleted());
}

TEST_F(ExerciseTest, AMultipleChoiceAnswerMustMatchExactly)
{
    // The right answer differs in case from the option offered, so picking "nucleus" is wrong. The
    // option with a comma must stay one option.
    MultipleChoiceExercise exercise(nullptr, "Where?", "", 2, {"nucleus", "Golgi, ER"}, "Nucleus");
    EXPECT_FALSE(exercise.RequiresVR());
    Run(exercise);
    EXPECT_EQ(m_stage.shownQuestion, "Where?");
    EXPECT_THAT(m_stage.shownOptions, ElementsAre("nucleus", "Golgi, ER"));

    m_stage.answer("nucleus");
    const IExercise::Results wrong = exercise.GetResults();
    EXPECT_TRUE(exercise.GetIsCompleted());
    EXPECT_EQ(m_stage.messages.back(), "Incorrect! The correct answer is Nucleus");
    EXPECT_EQ(wrong.selectedAnswer, "nucleus");
    EXPECT_EQ(wrong.correctAnswer, "Nucleus");
    EXPECT_EQ(wrong.earnedPoints, 0);

    Run(exercise);
    // The callback is called directly, so it can give an answer that the menu does not offer.
    m_stage.answer("Nucleus");
    EXPECT_EQ(m_stage.messages.back(), "Correct! The answer is Nucleus");
    EXPECT_EQ(exercise.GetResults().earnedPoints, 2);
}

TEST_F(ExerciseTest, AMultipleChoiceExerciseClosesOnlyItsOwnMenuAndOnlyOnce)
{
    auto exercise = std::make_unique<MultipleChoiceExercise>(nullptr, "Q", "", 1, std::vector<std::string>{"a"}, "a");
    exercise->SetStage(&m_stage);
    exercise->Init(nullptr);
    // No question was opened yet, so Stop must not close one.
    exercise->Stop();
    EXPECT_EQ(m_stage.closed, 0);

    exercise->Start();
    m_stage.answer("a");
    exercise->Stop();
    // The menu may close on the answer or on Stop, but only once for both together.
    EXPECT_EQ(m_stage.closed, 1);

    exercise->Start();
    // This copy of the callback outlives the exercise. Destroying the exercise closes its open
    // menu, and a late answer must then not reach into the destroyed object.
    const auto answer = m_stage.answer;
    exercise.reset();
    EXPECT_EQ(m_stage.closed, 2);
    answer("a");
}

TEST_F(ExerciseTest, AControllerPromptNamesTheButtonsAsTheHeadsetLabelsThem)
{
    using Family = ControllerPrompt::Family;
    const std::vector<ControllerExercise::ButtonPress> triggerGrip = {{1, IController::Trigger, true},
                                                                      {1, IController::Grip, false}};
    const std::vector<ControllerExercise::ButtonPress> triggerSecondary = {{1, IController::Trigger, true},
                                                                           {1, IController::Secondary, true}};
    const std::tuple<std::vector<ControllerExercise::ButtonPress>, Family, const char*> cases[] = {
        {triggerGrip, Family::Other, "Press Trigger + Grip"},
        {triggerGrip, Family::Oculus, "Press Trigger + A/X"},
        {triggerGrip, Family::WindowsMixedReality, "Press Trigger + B/Y"},
        {triggerSecondary, Family::Other, "Press Trigger + "},
        {{}, Family::Other, "Press "},
    };
    for (const auto& [buttons, family, prompt] : cases)
    {
        m_stage.family = family;
        // The prompt passed in is replaced by one built from the buttons and the headset, and the
        // results show the built one too.
        ControllerExercise exercise(nullptr, "from the file", "", 1, buttons);
        Run(exercise);
        EXPECT_EQ(exercise.GetPrompt(), prompt);
        EXPECT_EQ(exercise.GetResults().explanation, prompt);
    }
}

TEST_F(ExerciseTest, AControllerExerciseNeedsEveryButtonHeldOnOneController)
{
    constexpr int held = IController::Pressed;
    auto left = std::make_shared<ZR::VR::FakeController>();
    auto right = std::make_shared<ZR::VR::FakeController>();
    ControllerExercise exercise(nullptr, "", "", 5, {{1, IController::Trigger, true}, {1, IController::Grip, true}});
    Run(exercise);

    // The trigger is at index 4 and the grip at index 2. Together the two controllers hold both
    // buttons, but neither does so alone.
    m_stage.buttonStates[left.get()] = {0, 0, 0, 0, held};
    m_stage.buttonStates[right.get()] = {0, 0, held, 0, 0};
    EXPECT_FALSE(exercise.OnPress(left, right, IController::Trigger));
    EXPECT_FALSE(exercise.GetIsCompleted());

    // Where the grip is read as the secondary button, that is the one to hold.
    right->name = "WindowsMR";
    // The grip's own state no longer counts on this controller; the exercise completes only once
    // index 1 is held along with the trigger.
    m_stage.buttonStates[right.get()] = {0, 0, held, 0, held};
    EXPECT_FALSE(exercise.OnPress(right, nullptr, IController::Grip));
    m_stage.buttonStates[right.get()] = {0, held, 0, 0, held};
    // The button just pressed is not one of those wanted. It only prompts a look at the states of
    // both controllers, and the second one completes the exercise. The return value stays false
    // even then.
    EXPECT_FALSE(exercise.OnPress(left, right, IController::Menu));
    EXPECT_TRUE(exercise.GetIsCompleted());
    EXPECT_EQ(exercise.GetResults().earnedPoints, 5);

    ControllerExercise none(nullptr, "", "", 1, {});
    Run(none);
    // With no buttons to hold, any press completes it.
    none.OnPress(left, nullptr, IController::Menu);
    EXPECT_TRUE(none.GetIsCompleted());
}

TEST_F(ExerciseTest, AToolSelectionIsNotDoneWithoutAToolchain)
{
    ToolSelectionExercise exercise(nullptr, "Hold it", "", 6, "transformTool", "");
    Run(exercise);
    // The wanted name is there, but without a toolchain the stage does not hand it out.
    m_stage.tools = {"", "transformTool"};
    exercise.Update(0);
    EXPECT_FALSE(exercise.GetIsCompleted());
    EXPECT_EQ(m_stage.messages.back(), "Hold it");
    // The exercise is worth 6, but as long as it is not completed the results keep their initial
    // 1.
    EXPECT_EQ(exercise.GetResults().possiblePoints, 1);
}

TEST_F(ExerciseTest, AMeshSelectionCompletesOnTheExactName)
{
    MeshSelectionExercise exercise(nullptr, "", "", 2, "Soma");
    Run(exercise);
    // The first Update runs with no mesh selected at all, the second with a name that differs only
    // in case; neither may complete the exercise.
    exercise.Update(0);
    m_stage.selectedMesh = "soma";
    exercise.Update(0);
    EXPECT_FALSE(exercise.GetIsCompleted());
    EXPECT_EQ(m_stage.messages.back(), "Select the mesh \"Soma\"");
    m_stage.selectedMesh = "Soma";
    exercise.Update(0);
    EXPECT_TRUE(exercise.GetIsCompleted());
    // Completing replaces the instruction with an empty message.
    EXPECT_EQ(m_stage.messages.back(), "");
    EXPECT_EQ(exercise.GetResults().earnedPoints, 2);
}
} // namespace
