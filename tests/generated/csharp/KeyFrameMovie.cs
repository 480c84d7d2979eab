// A host that opens a project holding a stored movie of two key frames, at 0 and 2000 ms, and plays it by its own
// frames through the key-frame manager, reading the advancing time. It saves a picture early in the movie and one
// late, and prints the times it read.
//
//     KeyFrameMovie.exe PROJECT EARLY.png LATE.png
using System;
using System.Collections.Generic;
using static Checks;

static class KeyFrameMovie
{
    const int MovieTrack = 1;
    const int MovieEnd = 2000;
    const int EarlyTime = 600;
    const int LateTime = 1400;
    const int SettledFrames = 4;

    static bool IsComplete(Core core)
    {
        VoxelProject volume = core.GetCurrentProject();
        return volume != null && volume.GetFrameCount() > 0 && volume.GetOctree().CanKeyFramingProceed();
    }

    static string Describe(IntPair pair) { return "(" + pair.first + ", " + pair.second + ")"; }

    /// What the manager knows of the movie before it plays, and what it refuses.
    static void CheckStoredMovie(KeyFrameManager keyFrames)
    {
        Check(keyFrames.GetEndTime() == MovieEnd, "the stored movie ends at " + keyFrames.GetEndTime() + " ms");
        Check(keyFrames.GetTime() == 0 && !keyFrames.GetPlayKeyFrameSequence(), "the movie does not wait at 0");
        string first = Describe(keyFrames.GetKeyFrameTime(MovieTrack));
        Check(first == "(0, 0)", "the key frame at 0 ms is " + first);
        ExpectNull("Attempt to dereference null ProjectIO::DBAccessor", () => keyFrames.InjectDB(null));
        Check(keyFrames.GetEndTime() == MovieEnd, "a refused database changed the movie");
        keyFrames.SaveStrideAndFoveation(null);
        keyFrames.RecoverStrideAndFoveation(null);
    }

    /// Plays the movie until it has started again from the beginning, keeping every time read after a frame and a
    /// picture at the first frames past `EarlyTime` and `LateTime`.
    static List<int> Play(ExecutionDriver driver, KeyFrameManager keyFrames, string early, string late)
    {
        qzApplication app = driver.GetApp();
        var times = new List<int>();
        bool hasEarly = false, hasLate = false, hasStartedAgain = false;
        keyFrames.SetAreKeyFramesActive(true);
        keyFrames.SetPlayKeyFrameSequence(true);
        RunUntil(driver, () =>
                         {
                             int time = keyFrames.GetTime();
                             hasStartedAgain |= times.Count > 0 && time < times[times.Count - 1];
                             times.Add(time);
                             if (!hasEarly && time >= EarlyTime && !hasStartedAgain)
                                 hasEarly = SavePicture(app, early);
                             if (!hasLate && time >= LateTime && !hasStartedAgain)
                                 hasLate = SavePicture(app, late);
                             return hasStartedAgain && hasEarly && hasLate;
                         });
        Check(hasEarly && hasLate, "no picture at " + (hasEarly ? LateTime : EarlyTime) + " ms");
        Check(hasStartedAgain && keyFrames.GetPlayKeyFrameSequence(), "the movie did not start again after its end");
        Check(keyFrames.GetAreKeyFramesActive(), "playing switched the key frames off");

        keyFrames.SetPlayKeyFrameSequence(false);
        Check(keyFrames.GetTime() % 100 == 0, "the stopped movie waits at " + keyFrames.GetTime() + " ms");
        return times;
    }

    static bool SavePicture(qzApplication app, string file)
    {
        libTevoran.WritePngFile(app.OffScreenRender(new ivec2(320, 240), false, 60), file, Location.Type.WorkingDir,
                                false);
        return true;
    }

    /// The times rise by the frames until the end, then start again from the beginning once.
    static void CheckTimes(List<int> times)
    {
        int restarts = 0, highest = 0;
        for (int i = 1; i < times.Count; ++i)
        {
            restarts += times[i] < times[i - 1] ? 1 : 0;
            highest = Math.Max(highest, times[i]);
        }
        Check(restarts == 1, "the time went back " + restarts + " times");
        Check(highest > LateTime && highest <= MovieEnd, "the time reached " + highest + " ms");
        int index = times.FindLastIndex(time => time > LateTime);
        Check(index >= 0 && index + 1 < times.Count && times[index + 1] < EarlyTime,
              "after its end the movie did not start again near 0");
    }

    static int Main(string[] arguments)
    {
        string project = arguments[0], early = arguments[1], late = arguments[2];
        ExecutionDriver driver = OpenWindow();
        if (driver == null)
            return 1;
        qzApplication app = driver.GetApp();
        Core core = app.GetCore();
        core.GetRoom().SetRoomVisibleState(false);
        ConfigManager.SetIntVariable("skyboxID", -1);

        Check(app.OpenProjectByPath(project), project + " did not open");
        int settled = 0;
        Check(RunUntil(driver, () => (settled = IsComplete(core) ? settled + 1 : 0) >= SettledFrames),
              "the volume was not complete");
        KeyFrameManager keyFrames = core.GetKeyFrameManager();
        if (Failures.Count == 0)
            CheckStoredMovie(keyFrames);
        if (Failures.Count == 0)
        {
            List<int> times = Play(driver, keyFrames, early, late);
            CheckTimes(times);
            Console.WriteLine("times: " + string.Join(" ", times));
        }

        ShutDown(driver);
        return Report("movie");
    }
}
