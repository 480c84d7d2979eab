/*
 * These tests work through learning modules with a simulated headset: they move a probe, press
 * buttons, change tools and step the application between actions so that the module can advance.
 * The longest one goes all the way from an author's XML through the loader, the library and the
 * presentation manager to a results file that an external command checks. Others cover stopping
 * halfway, the button names of different controllers and running without a headset. The Continue
 * button is found by computing its place from the room and the head.
 */
#include "core.h"
#include "datalibraries/presentationlibrary.h"
#include "foundation/learningmodules/exercises.h"
#include "foundation/learningmodules/learningmoduleloader.h"
#include "hud/hud.h"
#include "interactiveobject/interactiveobject.h"
#include "interactiveobject/objectscene.h"
#include "menustates/menustatemachine.h"
#include "presentations/learningmodulestate.h"
#include "presentations/presentationmanager.h"
#include "qzapplication.h"
#include "support/application/headsettest.h"
#include "toolchain/toolchain.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

namespace
{
using ButtonPress = ControllerExercise::ButtonPress;

class Quiz : public HeadsetTest
{
protected:
    LearningModuleState& Modules() { return *GetCore().GetLearningModuleState(); }

    /// Where the Continue button floats, worked out from the room's matrix and the head.
    glm::vec3 ContinueButtonPlace()
    {
        const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
        const glm::mat4 m = world.GetMatrix();
        // The third column of the matrix is the room's z axis. Dividing by its length keeps the
        // 0.4 step the same however the room is scaled. The result holds for the head and room of
        // this moment, so take it while the button is up.
        return world.GetHeadPosition() - 0.4f * glm::vec3(m[2]) / glm::length(m[2]) +
               glm::vec3(m * glm::vec4(0, -0.125f, -0.1f, 1)) + glm::vec3(m[3]);
    }

    // Starts the application afresh for every device, so that no prompt depends on the headset
    // used before. The model is set before VR is entered, and the prompt is read once the module
    // runs, when the device in use is known.
    std::string ControllerPrompt(VRSelector::State device, const std::string& model)
    {
        Restart();
        m_headset.controllerModel = model;
        EnterVR(device);
        const auto exercise = std::make_shared<ControllerExercise>(
            nullptr, "", "", 1, std::vector<ButtonPress>{{1, Button::Trigger, true}, {1, Button::Grip, true}});
        LearningModule module;
        module.AddExercise({1, ExerciseType::Controller, exercise});
        Modules().RunLearningModule(module);
        return exercise->GetPrompt();
    }
};

TEST_F(Quiz, TheUserWorksThroughAModuleWithHandsAndButtons)
{
    EnterVR();
    // Both hands start with a different tool from the one the second exercise asks for, so that
    // exercise cannot be complete from the outset.
    for (const bool rightHand : {true, false})
        GetCore().GetMenuStateMachine()->SelectTool(rightHand, "CameraTool");
    const auto prompt = std::make_shared<PromptExercise>(nullptr, "Read this, then continue", "", 1);
    const auto tool =
        std::make_shared<ToolSelectionExercise>(nullptr, "Take the transformation tool", "", 1, "transformTool", "");
    const auto buttons = std::make_shared<ControllerExercise>(
        nullptr, "", "", 3, std::vector<ButtonPress>{{1, Button::Trigger, true}, {1, Button::Grip, true}});
    LearningModule module("Hands");
    module.AddExercise({1, ExerciseType::Prompt, prompt});
    module.AddExercise({1, ExerciseType::ToolSelection, tool});
    module.AddExercise({1, ExerciseType::Controller, buttons});
    Modules().RunLearningModule(module);
    Step();
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Read this, then continue");

    // The button is where it is drawn, and a grab and release of it continues.
    const glm::vec3 place = ContinueButtonPlace();
    // The search radius is tiny, so an object found here can only be one placed where the button
    // is expected.
    const InteractiveObjectPtr button = GetCore().GetObjectScene()->GetClosestObject(place, 0.01f);
    ASSERT_NE(button, nullptr);
    EXPECT_LT(glm::distance(button->GetPosition(), place), 1e-4f);
    MoveProbe(Right, place);
    Press(Right, Button::Trigger);
    // Pressing merely grabs the button. The exercise is checked after the release and a step,
    // which lets the module move on.
    EXPECT_TRUE(button->m_isGrabbed);
    Release(Right, Button::Trigger);
    Step();
    EXPECT_TRUE(prompt->GetIsCompleted());
    // The finished prompt must take its button along, or it would hang in the room during the next
    // exercise.
    EXPECT_EQ(GetCore().GetObjectScene()->GetClosestObject(place, 0.01f), nullptr);

    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "Take the transformation tool");
    // The tool is taken with the left hand; the exercise does not insist on the right one.
    GetCore().GetMenuStateMachine()->SelectTool(false, "transformTool");
    Step(2);
    EXPECT_TRUE(tool->GetIsCompleted());
    // Choosing the tool completes the exercise but earns no points.
    EXPECT_EQ(tool->GetResults().earnedPoints, 0);

    // The text is put together from the names of the two buttons in the exercise's list.
    EXPECT_EQ(buttons->GetPrompt(), "Press Trigger + Grip");
    // Trigger on the left and Grip on the right do not add up. The exercise is complete once the
    // right hand holds both, which the third press brings about.
    Press(Left, Button::Trigger);
    Press(Right, Button::Grip);
    EXPECT_FALSE(buttons->GetIsCompleted());
    Press(Right, Button::Trigger);
    EXPECT_TRUE(buttons->GetIsCompleted());
    EXPECT_EQ(buttons->GetResults().earnedPoints, 3);
    Step();
    EXPECT_FALSE(Modules().IsRunning());
}

TEST_F(Quiz, AnAuthorsModulePlaysFromItsPresentationIntoResultsThatPythonReads)
{
    // The stream is a temporary and closes at the end of this statement, so the loader below finds
    // the whole file. The last three exercises state no points and come out with 1 possible point
    // in the results.
    std::ofstream("cells.xml") << R"(<LearningModule name="Cells">
        <MultipleChoiceExercise prompt="Where are proteins folded?" answer="Golgi, ER" points="2">
            <option value="Nucleus"/> <option value="Golgi, ER"/>
        </MultipleChoiceExercise>
        <MultipleChoiceExercise prompt="Which holds the DNA?" answer="Nucleus" points="3">
            <option value="Nucleus"/> <option value="Golgi, ER"/>
        </MultipleChoiceExercise>
        <PromptExercise prompt="Find the nucleus, then press Continue." explanation="Orientation"/>
        <ToolSelectionExercise prompt="Pick up the transformation tool"><tool value="transformTool"/></ToolSelectionExercise>
        <ControllerExercise explanation="Hold two buttons"><button value="Trigger"/><button value="Grip"/></ControllerExercise>
    </LearningModule>)";
    LearningModuleLoader loader(nullptr);
    const std::vector<LearningModule> modules = loader.LoadFromXML("cells.xml");
    // The count and the error text are both checked, since modules could be returned along with a
    // complaint about part of the file.
    ASSERT_EQ(modules.size(), 1u);
    ASSERT_EQ(loader.GetErrorMessage(), "");
    ASSERT_FALSE(
        GetCore()
            .GetPresentationLibrary()
            ->CreatePresentationFile("Cells", "", "", 0, {}, {}, {PresentationFile::LEARNING_MODULE}, {}, modules)
            .empty());

    EnterVR();
    for (const bool rightHand : {true, false})
        GetCore().GetMenuStateMachine()->SelectTool(rightHand, "CameraTool");
    PresentationManager& presentations = *GetCore().GetPresentationManager();
    ASSERT_TRUE(presentations.PlayPresentation("Cells"));
    const auto answer = [&](const char* option) {
        GetCore().GetEventManager()->Post(
            ZR::BasicEvents::GUIAction{"multiple_choice_action", option, false, 0, 0, true});
    };

    // Each exercise is current for about so many updates; the seconds round the same a frame either way.
    Step(100);
    answer("Golgi, ER");
    Step(40);
    answer("Golgi, ER");
    Step(150);
    // Worked out only now, after the two questions, because the button belongs to the third
    // exercise and its place follows the head.
    const glm::vec3 place = ContinueButtonPlace();
    MoveProbe(Right, place);
    Press(Right, Button::Trigger);
    Release(Right, Button::Trigger);
    Step(3);
    GetCore().GetMenuStateMachine()->SelectTool(false, "transformTool");
    Step(2);
    Press(Left, Button::Trigger);
    Press(Right, Button::Grip);
    // The buttons are held in different hands for these 60 updates, and the exercise has to stay
    // open: its row shows 63 and not a handful.
    Step(60);
    Press(Right, Button::Trigger);
    ASSERT_TRUE(StepUntil([&] { return presentations.GetState() == PresentationManager::Stopped; }));

    const boost::filesystem::path folder = ZR::FileSystem::GetAbsolutePath(".", ZR::Location::Documents);
    std::vector<boost::filesystem::path> results;
    // The search goes through all subfolders, so the test does not depend on where below Documents
    // the results are put.
    for (const auto& entry : boost::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".csv")
            results.push_back(entry.path());
    ASSERT_EQ(results.size(), 1u);
    // The rows are JSON in single quotes, which makes them one shell argument despite spaces and
    // line breaks, so no text in them may contain a single quote. The third value follows the
    // updates stepped above, such as 100 and 40 for the two questions. The first is the
    // explanation where the XML gives one, as in "Orientation", and otherwise the prompt.
    const std::string expected = R"('[["Where are proteins folded?", "Yes", 100, "Golgi, ER", "Golgi, ER", 2, 2],
        ["Which holds the DNA?", "Yes", 40, "Golgi, ER", "Nucleus", 0, 3],
        ["Orientation", "Yes", 156, "N/A", "N/A", 1, 1],
        ["Pick up the transformation tool", "Yes", 3, "N/A", "N/A", 0, 1],
        ["Hold two buttons", "Yes", 63, "N/A", "N/A", 1, 1]]')";
    // The command gets the results file and the expected rows as its two last arguments, and its
    // exit status of 0 is the verdict.
    EXPECT_EQ(std::system((std::string(QUIZ_RESULTS_COMMAND) + " '" + results[0].string() + "' " + expected).c_str()),
              0);
}

TEST_F(Quiz, AStoppedModuleTakesItsContinueButtonsAway)
{
    EnterVR();
    LearningModule module;
    module.AddExercise({1, ExerciseType::Prompt, std::make_shared<PromptExercise>(nullptr, "First", "", 1)});
    module.AddExercise({1, ExerciseType::Prompt, std::make_shared<PromptExercise>(nullptr, "Second", "", 1)});
    Modules().RunLearningModule(module);
    Step();
    const glm::vec3 place = ContinueButtonPlace();
    // Makes sure that a button was there at all; without this the checks after the stop would pass
    // for a module that never showed one.
    ASSERT_NE(GetCore().GetObjectScene()->GetClosestObject(place, 0.01f), nullptr);
    Modules().Stop();
    EXPECT_EQ(GetCore().GetObjectScene()->GetClosestObject(place, 0.01f), nullptr);
    // The wide search around the origin also catches a button left elsewhere, such as one for the
    // second prompt, which was never reached.
    EXPECT_EQ(GetCore().GetObjectScene()->GetClosestObject(glm::vec3(0), 100), nullptr);
}

TEST_F(Quiz, AControllerPromptNamesTheButtonsOfTheHeadsetInUse)
{
    EXPECT_EQ(ControllerPrompt(VRSelector::OpenVR, m_headset.controllerModel), "Press Trigger + Grip");
    // The same exercise with the same buttons: what is called Grip on one controller is A/X here
    // and B/Y in the next case.
    EXPECT_EQ(ControllerPrompt(VRSelector::Oculus, m_headset.controllerModel), "Press Trigger + A/X");
    // The device is OpenVR as in the first case, so the controller's model name alone has to make
    // the difference.
    EXPECT_EQ(ControllerPrompt(VRSelector::OpenVR, "WindowsMR: 0x045E/0x066A/0/1"), "Press Trigger + B/Y");
}

TEST_F(Quiz, WithoutAHeadsetAnExerciseThatNeedsOneWaitsAndIsNotTimed)
{
    const auto exercise = std::make_shared<PromptExercise>(nullptr, "Read", "", 1);
    LearningModule module;
    module.AddExercise({1, ExerciseType::Prompt, exercise});
    Modules().RunLearningModule(module);
    // VR was never entered. The module is running and updated three times, but the HUD asks for
    // the headset in place of the prompt and no time is charged to the exercise.
    Step(3);
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(),
              "Please enter VR to complete this exercise.\nTo skip the exercise, press the  <b>></b>  button.");
    EXPECT_EQ(exercise->GetResults().elapsedTimeSeconds, 0);
}
} // namespace
