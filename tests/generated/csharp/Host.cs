// A host as a C# program writes one: it converts a stack, starts the library with a window, opens the project,
// draws frames until the volume is complete, saves a picture of it, registers two image series, and shuts down.
using System;
using System.Collections.Generic;
using System.IO;
using System.Threading;

class ProjectNames : CSharpCallback
{
    public readonly List<string> Names = new List<string>();

    public override void PerformVoidCallbackStringArg(string name)
    {
        lock (Names)
            Names.Add(name);
    }
}

static class Host
{
    const int FrameLimit = 2000;
    const int SettledFrames = 4;

    static int Fail(string reason)
    {
        Console.Error.WriteLine(reason);
        return 1;
    }

    static string ExpectNull(string message, Action call)
    {
        try
        {
            call();
            return message + ": nothing was raised";
        }
        catch (ArgumentNullException error)
        {
            return error.Message.Contains(message) ? null : message + ": said \"" + error.Message + "\"";
        }
    }

    /// What a host makes for itself takes its services from the host's Core, and a null Core is refused.
    static string CheckHostsOwnManagers(Core core)
    {
        var room = new RoomManager();
        room.Init(core);
        bool hasModel = room.GetNode() != null;
        room.Dispose();
        if (!hasModel)
            return "the host's own room has no model";

        var display = new VirtualDisplay();
        display.Init(core, core.GetMaterialFactory(), 30, 2, new vec2(1.175f, 0.4f), 0, new ivec2(96, 96));
        display.Dispose();
        var avatars = new AvatarManager(core);
        avatars.Update(0);
        bool hasAvatar = avatars.HasUserAvatar(-1);
        avatars.Dispose();
        if (hasAvatar)
            return "the host's own avatars had one before any was added";
        var links = new DDEHandler(core);
        links.CheckForPrivateServerLaunch();
        links.Dispose();

        const string refused = "Attempt to dereference null Core";
        var size = new vec2(1, 1);
        return ExpectNull(refused, () => new RoomManager().Init(null)) ??
               ExpectNull(refused, () => new VirtualDisplay().Init(null, null, 30, 2, size, 0, new ivec2(96, 96))) ??
               ExpectNull(refused, () => new AvatarManager(null)) ??
               ExpectNull(refused, () => new DDEHandler(null));
    }

    /// The room's intro plays by the host's frames, and the drone refuses what it cannot read.
    static string CheckKeyFramesAndDrone(Core core)
    {
        KeyFrameManager keyFrames = core.GetKeyFrameManager();
        keyFrames.SetPlayIntroSequence(true);
        keyFrames.Update(0.25f);
        keyFrames.Update(0.5f);
        int time = keyFrames.GetTime();
        keyFrames.SetPlayIntroSequence(false);
        if (time != 750 || keyFrames.GetTime() != 0)
            return "the intro played to " + time + " ms";

        DroneCamera drone = core.GetDroneCamera();
        return ExpectNull("glm::vec3 const & type is null", () => drone.SetDronePosition(null)) ??
               ExpectNull("Attempt to dereference null glm::vec3", () => drone.SetFocusPoint(null)) ??
               ExpectNull("Attempt to dereference null std::pair< bool,bool >", () => drone.SetAreMenusDirty(null)) ??
               ExpectNull("Attempt to dereference null ZR::ScreenBufferSizes", () => drone.SetCaptureSize(null));
    }

    /// A second start is refused and leaves the Core that the host holds; a terminated run has no frames until it is
    /// initialized again, and then goes on with that same Core.
    static string CheckRestarts(ExecutionDriver driver, Core core)
    {
        if (driver.Initialize(false) == 0 || driver.RunAsync(false, true, false) == 0)
            return "a second start was not refused";
        if (core.GetNarrationPlayer().GetState() != NarrationPlayer.State.Idle)
            return "the Core changed under a refused start";
        driver.Terminate();
        if (driver.Initialize(false) != 0)
            return "a terminated run did not start again";
        driver.Update();
        return core.GetNarrationPlayer().GetState() == NarrationPlayer.State.Idle ? null : "the Core changed on a restart";
    }

    /// Aligns the second series of slices with the first, writing both into `targets`, and runs frames until the end.
    /// The distinct progress values seen, or null if the run did not end.
    static List<float> Register(ExecutionDriver driver, string fixedSlices, string movingSlices, string targets)
    {
        var registration = new ElastixRegistration();
        foreach (string slices in new[] { fixedSlices, movingSlices })
        {
            string[] files = Directory.GetFiles(slices);
            Array.Sort(files, StringComparer.Ordinal);
            if (!registration.AddImageSeries(new StringList(files)))
                return null;
        }
        var written = new StringList(new[] { Path.Combine(targets, "fixed.nii"), Path.Combine(targets, "moving.nii") });
        if (!registration.WriteRegisteredFiles(written))
            return null;
        var seen = new List<float>();
        for (var waited = System.Diagnostics.Stopwatch.StartNew(); waited.Elapsed < TimeSpan.FromMinutes(5);)
        {
            float progress = registration.GetProgress();
            if (seen.Count == 0 || Math.Abs(seen[seen.Count - 1] - progress) > 1e-6f)
                seen.Add(progress);
            if (progress == 1)
            {
                registration.Dispose();
                return seen;
            }
            driver.Update();
            Thread.Sleep(5);
        }
        return null;
    }

    static int Main(string[] arguments)
    {
        string stack = arguments[0], folder = arguments[1], picture = arguments[2];
        var log = new List<string>();
        NativeLog.SendTo(line => { lock (log) log.Add(line); });

        var project = libTevoran.CreateProject(new path(folder), "volume");
        var conversion = new ConversionDriver();
        conversion.SetInput(libTevoran.OpenTIFF(stack));
        conversion.SetOutput(project);
        conversion.Start();
        string file = project.GetPathToQzgFile().string_();
        project.Close();

        var driver = new ExecutionDriver();
        if (driver.Initialize(false) != 0 || !driver.GetApp().GetHasGlfw())
            return Fail("no window with OpenGL could be opened");
        qzApplication app = driver.GetApp();
        Core core = app.GetCore();
        string restart = CheckRestarts(driver, core);
        if (restart != null)
            return Fail(restart);
        core.GetRoom().SetRoomVisibleState(false);
        ConfigManager.SetIntVariable("skyboxID", -1);

        var names = new ProjectNames();
        core.GetVolumeLibrary().SetRemoteProjectOpenedCallback(names);
        var notifier = new Thread(() => core.GetVolumeLibrary().TriggerRemoteProjectOpenedCallback("from a thread"));
        notifier.Start();
        notifier.Join();

        if (!app.OpenProjectByPath(file))
            return Fail(file + " is not a project");
        int settled = 0, frames = 0;
        for (; frames < FrameLimit && settled < SettledFrames; ++frames)
        {
            driver.Update();
            VoxelProject volume = core.GetCurrentProject();
            bool complete = volume != null && volume.GetFrameCount() > 0 && volume.GetOctree().CanKeyFramingProceed();
            settled = complete ? settled + 1 : 0;
        }
        if (settled < SettledFrames)
            return Fail("the volume was not complete after " + frames + " frames");

        Raster frame = app.OffScreenRender(new ivec2(320, 240), false, 60);
        libTevoran.WritePngFile(frame, picture, Location.Type.WorkingDir, false);
        core.GetVolumeLibrary().SetRemoteProjectOpenedCallback(null);
        string fault = CheckKeyFramesAndDrone(core) ?? CheckHostsOwnManagers(core);
        if (fault != null)
            return Fail(fault);
        // Mono waits at exit for every thread that has called into it, and the library's workers outlive the run
        // and log its program's output: they are kept out of the host's log from here on.
        NativeLog.SendTo(null);
        List<float> progress = Register(driver, arguments[3], arguments[4], folder);
        if (progress == null)
            return Fail("the registration did not end");

        driver.Close();
        driver.Update();
        driver.Dispose();
        NativeLog.SendTo(null);

        Console.WriteLine("callback: " + string.Join(",", names.Names));
        Console.WriteLine("frames: " + frames);
        Console.WriteLine("registration: " + string.Join(" ", progress.ConvertAll(p => p.ToString("0.##"))));
        lock (log)
            Console.Write(string.Join("", log));
        return 0;
    }
}
