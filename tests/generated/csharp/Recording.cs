// A narration recorded with the player, as a user does it: the countdown, a while of recording, and the save.
using System;
using System.Diagnostics;
using static Checks;

static class Recording
{
    public static void Record(ExecutionDriver driver, NarrationPlayer player, string name, TimeSpan length)
    {
        player.RecordWithCountdown(name);
        if (!RunUntil(driver, () => player.GetState() == NarrationPlayer.State.Recording))
        {
            Failures.Add("the countdown never started the recording");
            return;
        }
        for (var recording = Stopwatch.StartNew(); recording.Elapsed < length;)
            driver.Update();
        Check(player.StopRecording(), "the recording did not stop");
        Check(player.GetState() == NarrationPlayer.State.Recorded, "a stopped recording does not wait to be saved");
        player.SaveRecording();
        Check(player.GetState() == NarrationPlayer.State.Idle,
              "the saved recording left the player " + player.GetState());
    }
}
