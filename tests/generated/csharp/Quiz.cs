// A host that loads a learning module from its XML, packs it into a presentation of the library, and reads it back.
using System;
using System.Collections.Generic;
using System.IO;
using static Checks;

static class Quiz
{
    static int Main()
    {
        File.WriteAllText("cells.xml",
                          "<LearningModule name=\"Cells\">" +
                              "<MultipleChoiceExercise prompt=\"Where?\" answer=\"Golgi, ER\" points=\"2\">" +
                              "<option value=\"Nucleus\"/><option value=\"Golgi, ER\"/>" +
                              "</MultipleChoiceExercise><Stray/></LearningModule>");
        var loader = new LearningModuleLoader(null);
        LearningModuleList modules = loader.LoadFromXML(Path.GetFullPath("cells.xml"));
        Check(modules.Count == 1 && modules[0].GetName() == "Cells", "the module was not loaded");
        Check(loader.GetErrorMessage() == "  Stray is not a recognized exercise type\n",
              "error text \"" + loader.GetErrorMessage() + "\"");

        var order = new PresentationOrder();
        order.Add(PresentationFile.PresentationItemType.LEARNING_MODULE);
        var library = new PresentationLibrary();
        library.ReloadLibrary();
        path file = library.CreatePresentationFile("Quiz", "Host", "A quiz", 0, new NarrationProjectList(),
                                                   new SupplementaryFileList(), order, new NarrationsList(), modules);
        Check(file != null && file.string_().EndsWith("Quiz.qzp"), "no presentation was made");

        library.ReloadLibrary();
        PresentationFile read = library.GetPresentationFile("Quiz");
        Check(read.header.title == "Quiz" && read.header.GetVersion() == 3, "the header did not come back");
        Check(read.presentationOrder.Count == 1 &&
                  read.presentationOrder[0] == PresentationFile.PresentationItemType.LEARNING_MODULE,
              "the order did not come back");
        Check(read.learningModules.Count == 1 && read.learningModules[0].GetName() == "Cells",
              "the module did not come back");

        var question = new MultipleChoiceExercise(null, "Which?", "", 3, new StringList(new[] { "a", "b" }), "b");
        Check(question.GetAnswer() == "b" && question.GetOptions().Count == 2 && !question.RequiresVR(),
              "the exercise does not answer as built");
        question.Init(null);
        Check(question.GetResults().correctAnswer == "b" && question.GetResults().possiblePoints == 3,
              "the results were not filled");

        ExpectNull("null string", () => loader.LoadFromXML(null));
        ExpectNull("std::vector< std::string > const & type is null",
                   () => new MultipleChoiceExercise(null, "p", "e", 1, null, null));
        ExpectNull("LearningModule const & type is null", () => new LearningModule((LearningModule)null));
        ExpectNull("Attempt to dereference null ZR::VR::IControllerPtr", () => question.OnPress(null, null, null));
        ExpectNull("Attempt to dereference null ZR::VR::IControllerPtr",
                   () => new LearningModuleState(null).OnUnpress(null, null, null));

        return Report("quiz");
    }
}
