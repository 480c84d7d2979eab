/*
 * Loads a fixed set of XML files with one loader and writes what it finds, as JSON, next to them.
 * An external command then receives the folder and has to exit with 0 for the test to pass. The
 * loader is shared by all files, so the error text of an entry can depend on the files before it,
 * and their order is part of the test.
 */
#include "foundation/learningmodules/exercises.h"
#include "foundation/learningmodules/learningmoduleloader.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>

namespace
{
namespace fs = boost::filesystem;

/// Every kind, every way of giving points, and every error the format names, in files read one after the other.
const char* const k_files[] = {
    R"(<LearningModule name="Cells">
         <PromptExercise prompt="Look" explanation="Why"><ignored/></PromptExercise>
         <MeshSelectionExercise prompt="Pick" name="soma" points="0x10"><stray/></MeshSelectionExercise>
         <MenuExercise prompt="Open" points="ten"><event action="open"/><step/><event/></MenuExercise>
         <MultipleChoiceExercise prompt="Which?" answer="Golgi, ER" points=""><option value="Nucleus"/><x/>
           <option value="Golgi, ER"/><option/></MultipleChoiceExercise>
         <ControllerExercise points=" -3"><button value="Trigger"/><button value="Thumb"/><pad/>
           <button value="AdditionalButton" action="untouch"/><button/></ControllerExercise>
         <ToolSelectionExercise><tool value=""/><hand/><tool value="a"/><tool value="b"/><tool value="c"/>
           </ToolSelectionExercise>
         <!-- a comment -->
         <ToolSelectionExercise prompt="None"><tool/></ToolSelectionExercise>
       </LearningModule>
       <Stray/>
       <LearningModule name="Zwei Grüße"><Quiz/><PromptExercise points="99999999999"/></LearningModule>)",
    "<LearningModule/>",
    "<LearningModule><PromptExercise></LearningModule>",
    R"(<?xml version="1.0"?><LearningModule name="After"><ControllerExercise><button value="Grip"/>
         <button value="Menu"/></ControllerExercise><Unknown/></LearningModule>)",
    "not xml at all",
    R"(<LearningModule name="Last"><MultipleChoiceExercise prompt="Q" answer="a" points="+7"/></LearningModule>)",
};

// The type is passed in because it is kept beside the exercise in ExerciseInfo. Init runs before
// the getters, so the values described are those after initialisation.
Json::Value Describe(const std::shared_ptr<IExercise>& exercise, int32_t type)
{
    exercise->Init(nullptr);
    Json::Value described;
    described["type"] = type;
    described["points"] = exercise->GetPoints();
    described["explanation"] = exercise->GetExplanation();
    described["prompt"] = exercise->GetPrompt();
    // Other kinds get neither key, so the two appear in the JSON for multiple choice alone.
    if (const auto* choice = dynamic_cast<MultipleChoiceExercise*>(exercise.get()))
    {
        // Set before the loop, so that an exercise without options, like the one in the last file,
        // is written with an empty array and does not lack the key.
        described["options"] = Json::arrayValue;
        for (const std::string& option : choice->GetOptions())
            described["options"].append(option);
        described["answer"] = choice->GetAnswer();
    }
    return described;
}

TEST(LearningModuleLoaderReference, AgreesWithAReaderOfTheFormatOnEveryFile)
{
    // Absolute, so the path means the same to the command whatever directory it works in.
    const fs::path folder = fs::absolute("reference");
    fs::create_directories(folder);
    LearningModuleLoader loader(nullptr);
    Json::Value summary = Json::arrayValue;
    for (size_t i = 0; i < std::size(k_files); ++i)
    {
        const std::string name = "module" + std::to_string(i) + ".xml";
        std::ofstream((folder / name).string()) << k_files[i];

        Json::Value entry;
        entry["file"] = name;
        // Stays an empty array for a file that yields no module, such as the one with mismatched
        // tags.
        entry["modules"] = Json::arrayValue;
        for (const LearningModule& module : loader.LoadFromXML((folder / name).string()))
        {
            Json::Value described;
            described["name"] = module.GetName();
            described["exercises"] = Json::arrayValue;
            for (const LearningModule::ExerciseInfo& info : module.GetExercises())
                described["exercises"].append(Describe(info.exercise, info.type));
            entry["modules"].append(described);
        }
        // Read only after the load above. It holds the messages gathered so far, or just the parse
        // error if this file could not be parsed.
        entry["error"] = loader.GetErrorMessage();
        summary.append(entry);
    }
    // The temporary stream closes at the end of this statement, so the JSON is complete on disk
    // before the command starts.
    std::ofstream((folder / "ours.json").string()) << summary;
    // REFERENCE_COMMAND has to expand to a string literal, since it is joined to the space by
    // literal concatenation before the folder is added.
    EXPECT_EQ(std::system((REFERENCE_COMMAND " " + folder.string()).c_str()), 0);
}
} // namespace
