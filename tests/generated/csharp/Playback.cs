// A host that records two narrations, packs them around a quiz into a presentation, plays it by its own frames and
// counts the presentation manager's callbacks.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using static Checks;

static class Playback
{
    static ExecutionDriver driver;

    /// A narration recorded here for a second, as a presentation holds it.
    static PresentationFile.Narration Record(NarrationPlayer player, string name)
    {
        player.RecordWithCountdown(name);
        Check(RunUntil(driver, () => player.GetState() == NarrationPlayer.State.Recording),
              name + " was never recorded");
        var second = Stopwatch.StartNew();
        RunUntil(driver, () => second.Elapsed >= TimeSpan.FromSeconds(1));
        Check(player.StopRecording(), name + " did not stop recording");
        player.SaveRecording();
        NarrationFile file = player.ReadNarrationFile(name);
        var narration = new PresentationFile.Narration();
        narration.narrationName = name;
        narration.narrationDurationSeconds = file.narration.narrationDurationSeconds;
        narration.narrationRecording = file.narration.recording;
        return narration;
    }

    static LearningModuleList OneQuestion()
    {
        File.WriteAllText("quiz.xml", "<LearningModule name=\"Quiz\">" +
                                      "<MultipleChoiceExercise prompt=\"Which?\" answer=\"a\">" +
                                      "<option value=\"a\"/><option value=\"b\"/>" +
                                      "</MultipleChoiceExercise></LearningModule>");
        return new LearningModuleLoader(null).LoadFromXML(Path.GetFullPath("quiz.xml"));
    }

    static int Main()
    {
        driver = OpenWindow();
        if (driver == null)
            return 1;
        Core core = driver.GetApp().GetCore();
        NarrationPlayer player = core.GetNarrationPlayer();
        PresentationManager manager = core.GetPresentationManager();
        LearningModuleState modules = core.GetLearningModuleState();

        var narrations = new NarrationsList(new[] { Record(player, "first"), Record(player, "second") });
        var order = new PresentationOrder(new[] {
            PresentationFile.PresentationItemType.NARRATION, PresentationFile.PresentationItemType.LEARNING_MODULE,
            PresentationFile.PresentationItemType.NARRATION });
        path file = core.GetPresentationLibrary().CreatePresentationFile(
            "Tour", "Host", "", 0, new NarrationProjectList(), new SupplementaryFileList(), order, narrations,
            OneQuestion());
        Check(file != null && file.string_().EndsWith("Tour.qzp"), "no presentation was made");

        Counter played = new Counter(), highlighted = new Counter(), stopped = new Counter(), overview = new Counter();
        manager.SetPlayPresentationCallback(played);
        manager.SetUpdateHighlightedNarrationCallback(highlighted);
        manager.SetStopPresentationCallback(stopped);
        manager.SetUpdatePresentationOverviewCallback(overview);

        Check(manager.PlayPresentation("Tour"), "the presentation did not play");
        Check(manager.GetCurrentPresentationNumberOfItems() == 3, "the presentation does not hold three items");
        Check(player.GetPlayingNarrationName() == "first", "the first narration did not play first");
        Check(RunUntil(driver, () => modules.IsRunning()), "the quiz did not follow the first narration");
        Check(manager.GetPresentationIndex() == 1 && highlighted.Calls == 1,
              "at the quiz: item " + manager.GetPresentationIndex() + ", highlighted " + highlighted.Calls);
        MultipleChoiceExercise question = modules.GetCurrentExerciseAsMultipleChoiceExercise();
        Check(question != null, "the quiz shows no question");
        question?.Complete();
        Check(RunUntil(driver, () => player.GetPlayingNarrationName() == "second"),
              "the second narration did not follow");
        Check(manager.GetPresentationIndex() == 2 && highlighted.Calls == 2,
              "at the second narration: item " + manager.GetPresentationIndex() + ", highlighted " + highlighted.Calls);
        Check(RunUntil(driver, () => manager.GetState() == (int)PresentationManager.State.Stopped),
              "the presentation did not end");
        Check(played.Calls == 1 && highlighted.Calls == 3 && stopped.Calls == 0,
              "after the end: played " + played.Calls + ", highlighted " + highlighted.Calls + ", stopped " +
                  stopped.Calls);

        Check(manager.PlayPresentation("Tour"), "the presentation did not play again");
        manager.StopPlaying();
        player.StopPlaying();
        manager.UpdatePresentationOverview();
        Check(played.Calls == 2 && highlighted.Calls == 3 && stopped.Calls == 1 && overview.Calls == 1,
              "after stopping: played " + played.Calls + ", highlighted " + highlighted.Calls + ", stopped " +
                  stopped.Calls + ", overview " + overview.Calls);

        manager.SetPlayPresentationCallback(null);
        manager.SetUpdateHighlightedNarrationCallback(null);
        manager.SetStopPresentationCallback(null);
        manager.SetUpdatePresentationOverviewCallback(null);
        ShutDown(driver);
        return Report("playback");
    }
}
