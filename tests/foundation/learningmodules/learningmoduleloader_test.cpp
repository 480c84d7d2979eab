/*
 * Feeds small XML texts to a LearningModuleLoader and checks both the modules it returns and the
 * error text it gathers. The fixture puts each text into a file first, because the loader takes a
 * path. One loader serves a whole test, so error text carries over from load to load within it.
 * Expectations then reduce a module to the list of its exercise types, or fetch one exercise as
 * its concrete class to look at its values.
 */
#include "foundation/learningmodules/exercises.h"
#include "foundation/learningmodules/learningmoduleloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using testing::ElementsAre;

namespace
{
class LearningModuleLoaderTest : public testing::Test
{
protected:
    // The stream is a temporary, destroyed at the end of its statement, so the file is flushed and
    // closed before the caller gets the path.
    std::string Write(const std::string& xml)
    {
        // The counter starts at 0 again in each test, so a later test overwrites module0.xml;
        // within one test no name comes twice.
        const std::string path = "module" + std::to_string(m_files++) + ".xml";
        std::ofstream(path) << xml;
        return path;
    }

    std::vector<LearningModule> Load(const std::string& xml) { return m_loader.LoadFromXML(Write(xml)); }

    static std::vector<int32_t> Types(const LearningModule& module)
    {
        std::vector<int32_t> types;
        for (const LearningModule::ExerciseInfo& info : module.GetExercises())
            types.push_back(info.type);
        return types;
    }

    // An index past the end throws, while an exercise of another class gives a null pointer, so
    // callers must name the class that the XML has at that index.
    template <class Kind>
    static std::shared_ptr<Kind> Get(const LearningModule& module, size_t index)
    {
        return std::dynamic_pointer_cast<Kind>(module.GetExercises().at(index).exercise);
    }

    LearningModuleLoader m_loader{nullptr};
    int m_files = 0;
};

TEST_F(LearningModuleLoaderTest, ReadsEveryKindInDocumentOrder)
{
    // Two top-level elements stand side by side and each becomes a module. The child of the prompt
    // is passed over without an error, and the comma in "Golgi, ER" must not split the option or
    // the answer.
    const auto modules = Load(R"(<LearningModule name="Cells">
  <PromptExercise prompt="Look" explanation="Why"><ignored/></PromptExercise>
  <MeshSelectionExercise prompt="Pick" name="soma" points="3"/>
  <MenuExercise prompt="Open"><event action="open" argument="main" checked="true" pressed="" prompt="Now"/></MenuExercise>
  <MultipleChoiceExercise prompt="Which?" answer="Golgi, ER"><option value="Nucleus"/><option value="Golgi, ER"/></MultipleChoiceExercise>
  <ControllerExercise><button value="Trigger"/><button value="Grip" action="untouch"/></ControllerExercise>
  <ToolSelectionExercise prompt="Hold"><tool value="transformTool"/></ToolSelectionExercise>
</LearningModule>
<LearningModule name="Empty"/>)");
    // Asserted rather than expected, because the lines below index both modules.
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].GetName(), "Cells");
    EXPECT_THAT(Types(modules[0]),
                ElementsAre(ExerciseType::Prompt, ExerciseType::MeshSelection, ExerciseType::Menu,
                            ExerciseType::MultipleChoice, ExerciseType::Controller, ExerciseType::ToolSelection));
    EXPECT_EQ(modules[1].GetName(), "Empty");
    EXPECT_TRUE(modules[1].GetExercises().empty());
    EXPECT_EQ(m_loader.GetErrorMessage(), "");

    const auto choice = Get<MultipleChoiceExercise>(modules[0], 3);
    EXPECT_EQ(choice->GetAnswer(), "Golgi, ER");
    EXPECT_THAT(choice->GetOptions(), ElementsAre("Nucleus", "Golgi, ER"));
    EXPECT_EQ(Get<PromptExercise>(modules[0], 0)->GetExplanation(), "Why");
    EXPECT_EQ(Get<MeshSelectionExercise>(modules[0], 1)->GetPoints(), 3);
}

TEST_F(LearningModuleLoaderTest, PointsAreConvertedAsIntegersAreInXml)
{
    // Hexadecimal is understood, so 0x10 gives 16. Text without a number, and an empty value, give
    // 0, but a missing attribute gives 1. Leading blanks are skipped and reading stops at the
    // first stray character, so " -7x" gives -7. Too large a number ends at the highest 32-bit
    // value.
    const std::pair<const char*, int> cases[] = {
        {R"(points="0x10")", 16}, {R"(points="ten")", 0},
        {R"(points="")", 0},      {"", 1},
        {R"(points=" -7x")", -7}, {R"(points="99999999999")", 2147483647},
    };
    for (const auto& [attribute, points] : cases)
    {
        const auto modules = Load("<LearningModule><PromptExercise " + std::string(attribute) + "/></LearningModule>");
        ASSERT_EQ(modules.size(), 1u);
        EXPECT_EQ(Get<PromptExercise>(modules[0], 0)->GetPoints(), points) << attribute;
    }
}

TEST_F(LearningModuleLoaderTest, ReportsWhatItSkipsAndReadsTheRest)
{
    // Six elements stand in the module and four exercises come out: Quiz is unknown, and the last
    // tool selection, with three tools, is dropped as a whole. A bad child alone does not cost an
    // exercise its place, as the first tool selection shows, whose one tool is empty.
    const auto modules = Load(R"(<Stray/>
<LearningModule>
  <Quiz/>
  <MenuExercise><event/><step/></MenuExercise>
  <MultipleChoiceExercise><option value="a"/><choice/></MultipleChoiceExercise>
  <ControllerExercise><button value="Thumb"/><button value="Menu"/><pad/></ControllerExercise>
  <ToolSelectionExercise><tool value=""/><hand/></ToolSelectionExercise>
  <ToolSelectionExercise><tool value="a"/><tool value="b"/><tool value="c"/></ToolSelectionExercise>
</LearningModule>)");
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_THAT(Types(modules[0]), ElementsAre(ExerciseType::Menu, ExerciseType::MultipleChoice,
                                               ExerciseType::Controller, ExerciseType::ToolSelection));
    // The messages follow document order and each ends with a line break. The two about tool names
    // lack the indent of the others.
    EXPECT_EQ(m_loader.GetErrorMessage(), "  Stray is an invalid tag\n"
                                          "  Quiz is not a recognized exercise type\n"
                                          "  step is not a recognized MenuExercise tag\n"
                                          "  choice is not a recognized MultipleChoiceExercise tag\n"
                                          "  Thumb is not a recognized button\n"
                                          "  pad is not a recognized ControllerExercise tag\n"
                                          "The tool name entered is empty\n"
                                          "  hand is not a recognized ToolSelectionExercise tag\n"
                                          "No valid tool found\n");

    // A further load appends to the text instead of clearing it, so the earlier messages must
    // still stand in front.
    const std::string before = m_loader.GetErrorMessage();
    Load("<LearningModule><Quiz/></LearningModule>");
    EXPECT_EQ(m_loader.GetErrorMessage(), before + "  Quiz is not a recognized exercise type\n");
}

TEST_F(LearningModuleLoaderTest, AMissingOrMalformedFileReplacesTheErrorText)
{
    // Leaves a message behind, so that the next check shows it being replaced and not extended.
    Load("<Stray/>");
    EXPECT_TRUE(m_loader.LoadFromXML("no such file.xml").empty());
    EXPECT_EQ(m_loader.GetErrorMessage(), "  The file is invalid");

    // The prompt is still open when the module closes. The whole file is given up, without a
    // partly read module.
    EXPECT_TRUE(Load("<LearningModule><PromptExercise></LearningModule>").empty());
    EXPECT_EQ(m_loader.GetErrorMessage(), "  Start-end tags mismatch");
}
} // namespace
