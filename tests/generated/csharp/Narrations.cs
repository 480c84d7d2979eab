// A host that records a narration with a window open, saves it to the library, finds it listed, and plays it to the
// end, counting the player's play, playing and stop callbacks.
using System;
using System.Collections.Generic;
using static Checks;

static class Narrations
{
    const string Name = "tour";
    static readonly TimeSpan RecordedTime = TimeSpan.FromSeconds(1.5);

    static void Play(ExecutionDriver driver, NarrationPlayer player)
    {
        var play = new Counter();
        var playing = new Counter();
        var stop = new Counter();
        player.SetNarrationPlayCallback(play);
        player.SetNarrationPlayingCallback(playing);
        player.SetNarrationStopCallback(stop);

        Check(player.Play(Name), "the saved narration does not play");
        Check(play.Calls == 1, "the play callback was called " + play.Calls + " times");
        Check(player.GetState() == NarrationPlayer.State.Playing && player.GetPlayingNarrationName() == Name,
              "the player does not play the narration");
        Check(RunUntil(driver, () => player.GetPlaybackPercentage() > 0.5f), "the playback did not pass half way");
        Check(playing.Calls > 0, "the playing callback was never called");
        Check(RunUntil(driver, () => player.GetState() == NarrationPlayer.State.Idle), "the playback never ended");
        Check(stop.Calls == 1, "the stop callback was called " + stop.Calls + " times");
        Check(play.Calls == 1, "the play callback was called again, " + play.Calls + " times in all");

        player.SetNarrationPlayCallback(null);
        player.SetNarrationPlayingCallback(null);
        player.SetNarrationStopCallback(null);
    }

    static int Main()
    {
        ExecutionDriver driver = OpenWindow();
        if (driver == null)
            return 1;
        NarrationPlayer player = driver.GetApp().GetCore().GetNarrationPlayer();
        Recording.Record(driver, player, Name, RecordedTime);

        StringList names = player.GetRecordingNames();
        Check(names.Contains(Name), "the library lists " + names.Count + " narrations, without \"" + Name + "\"");
        int seconds = player.GetRecordingDurationSeconds(Name);
        Check(seconds == (int)RecordedTime.TotalSeconds, "the narration lasts " + seconds + " s");
        if (Failures.Count == 0)
            Play(driver, player);

        ShutDown(driver);
        return Report("narration");
    }
}
