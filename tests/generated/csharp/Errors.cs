// Each fault that a host can make, or meet, reaches it as the specified exception, and the process goes on; what a
// conversion leaves out reaches it through the log. Writes one line for each case that went otherwise, and exits with
// 1 if there was any.
using System;
using System.Collections.Generic;

static class Errors
{
    static readonly List<string> Failures = new List<string>();

    static void Expect<T>(string parameterOrMessage, Action call)
        where T : Exception
    {
        try
        {
            call();
            Failures.Add(parameterOrMessage + ": nothing was raised");
        }
        catch (T error)
        {
            var argument = error as ArgumentException;
            string text = argument != null && argument.ParamName != null ? argument.ParamName : error.Message;
            if (!text.Contains(parameterOrMessage) && !error.Message.Contains(parameterOrMessage))
                Failures.Add(parameterOrMessage + ": " + typeof(T).Name + " said \"" + error.Message + "\"");
        }
        catch (Exception error)
        {
            Failures.Add(parameterOrMessage + ": " + error.GetType().Name + " \"" + error.Message + "\"");
        }
    }

    static void Check(bool condition, string what)
    {
        if (!condition)
            Failures.Add(what);
    }

    static void NullsAndDisposedObjects()
    {
        var skeleton = new SWCManager();
        Expect<ArgumentNullException>("null string", () => libTevoran.OpenHDF5(null));
        Expect<ArgumentNullException>("Attempt to dereference null DataProvider", () => libTevoran.ConvertTo8Bit(null));
        Expect<ArgumentNullException>("ProjectIO::CoordinateFrame const & type is null",
                                      () => skeleton.DumpSWC(new path("skeleton.swc"), null, null));
        Expect<ArgumentNullException>("std::map< int64_t,bool,std::less< int64_t > > & type is null",
                                      () => skeleton.Dfs(new Vertex(), null, -1));
        Expect<ArgumentNullException>("Attempt to dereference null glm::vec3 const",
                                      () => skeleton.IngestSWCFromVaa3D(new path("a.swc"), null, "a"));
        Expect<ArgumentNullException>("SWCP::Graph & type is null",
                                      () => new Parser().ReadSWC("1 1 0 0 0 1 -1\n", null));
        Expect<ArgumentNullException>("std::ostream & type is null",
                                      () => new Generator().Write((SWIGTYPE_p_std__ostream)null, null));
        Expect<ArgumentNullException>("Attempt to dereference null CountingPointManager::ColorPoint",
                                      () => CountingPointManager.ColorPointCompare(null, null));
        skeleton.Dispose();
        Expect<ArgumentNullException>("Attempt to dereference null SWCManager", () => skeleton.GetShowSWC());
    }

    static void IndexesAndKeys()
    {
        var empty = new IntList();
        var three = new IntList(new[] { 1, 2, 3 });
        Expect<ArgumentOutOfRangeException>("index", () => empty[0].ToString());
        Expect<ArgumentOutOfRangeException>("index", () => three.Insert(4, 9));
        Expect<ArgumentOutOfRangeException>("index", () => three.RemoveAt(3));
        Expect<ArgumentOutOfRangeException>("count", () => three.GetRange(0, -1));
        Expect<ArgumentException>("invalid range", () => three.GetRange(2, 2));
        Expect<ArgumentException>("invalid range", () => three.RemoveRange(1, int.MaxValue));
        Check(three.Count == 3 && three[2] == 3, "a refused range changed the list");

        var map = new StringToIntMap();
        map.Add("one", 1);
        Expect<ArgumentOutOfRangeException>("key already exists", () => map.Add("one", 2));
        Expect<ArgumentOutOfRangeException>("key not found", () => map["two"].ToString());
        Check(map["one"] == 1, "a refused key changed the map");
    }

    static void MissingFilesAndNativeErrors()
    {
        var missing = new StringList(new[] { "/nonexistent.png" });
        foreach (DataProvider provider in new[] { libTevoran.OpenTIFF("/nonexistent.tif"), libTevoran.OpenPNGs(missing),
                                                  libTevoran.OpenHDF5("/etc/hostname") })
            Check(provider.GetSize().x == 0, "a missing file gave a volume");
        Check(!FileSystem.OpenFile(new path("/nonexistent.bin")).Valid(), "a missing file was opened");
        Check(!new SWCManager().IngestSWCs(new PathList(new[] { new path("/nonexistent.swc") }), "none",
                                           new CoordinateFrame()),
              "a missing tracing was read");
        Expect<ApplicationException>("nonexistent", () => FileSystem.MkDir(new path("/nonexistent/a/b")));

        var project = libTevoran.CreateProject(new path("."), "unconverted");
        var conversion = new ConversionDriver();
        conversion.SetInput(libTevoran.OpenTIFF("/nonexistent.tif"));
        conversion.SetOutput(project);
        Expect<ApplicationException>("The source is empty or could not be opened", () => conversion.Start());
        Check(project.GetBlockSize().x == 0 && project.GetFrameCount() == 0, "a missing file was converted");
        project.Close();

        var converted = libTevoran.CreateProject(new path("."), "converted");
        conversion.SetInput(libTevoran.OpenEmptyReader(new ivec3(5, 4, 3), Channels.SingleChannel, DataType.UINT8));
        conversion.SetOutput(converted);
        conversion.Start();
        int height = converted.GetPyramidHeight();
        Expect<ApplicationException>("no frame 1", () => libTevoran.GetCustomBlock(converted, 1, height, new vec3(0, 0, 0),
                                                                                 new vec3(5, 4, 3), true));
        Expect<ApplicationException>("no depth", () => libTevoran.GetCustomBlock(converted, 0, height + 1,
                                                                               new vec3(0, 0, 0), new vec3(5, 4, 3)));
        Check(libTevoran.GetCustomBlock(converted, 0, height, new vec3(0, 0, 0), new vec3(5, 4, 3)).GetSize().x == 5,
              "a frame that the project has was refused");
        var masks = new MaskOctreeReader();
        masks.Init(converted, 0, 0, new ivec3(0, 0, 0), 0, 0);
        Expect<ApplicationException>("no frame 1", () => masks.GetCustomBlock(1, height, new vec3(0, 0, 0),
                                                                             new vec3(5, 4, 3)));
        Check(masks.GetCustomBlock(0, height, new vec3(0, 0, 0), new vec3(5, 4, 3)).GetSize().x == 5,
              "a frame of the mask that the project has was refused");
        converted.Close();
    }

    /// The test leaves a stack of five channels in the working folder.
    static void WarningsOfAConversion()
    {
        var log = new List<string>();
        NativeLog.SendTo(line => { lock (log) log.Add(line); });
        var project = libTevoran.CreateProject(new path("."), "five");
        var conversion = new ConversionDriver();
        conversion.SetInput(libTevoran.OpenTIFF("five.tif"));
        conversion.SetOutput(project);
        conversion.Start();
        Check(project.GetChannelCount() == Channels.FourChannels, "five channels gave " + project.GetChannelCount());
        project.Close();
        NativeLog.SendTo(null);
        const string warning = "five.tif has 5 channels, more than a project holds: channels 1 to 4 are kept and " +
                               "channel 5 is dropped";
        lock (log)
            Check(string.Join("", log).Contains("W: " + warning + "\n"), "the log lacks the warning: " + warning);
    }

    static void OnlineServices()
    {
        var account = new UserAuthenticator();
        Expect<ArgumentNullException>("UserAuthenticator::LoginFields const & type is null", () => account.LogIn(null));
        Expect<ArgumentNullException>("null string", () => account.LogInWithToken(null, "id"));
        Check(account.LogOut() == 0 && !account.IsLoggedIn(), "a logged-out account");
        Check(libTevoran.k_UserCredentialVersion == 1, "the record's version is " + libTevoran.k_UserCredentialVersion);
        Expect<ArgumentNullException>("null string", () => new VersionChecker("42", null));
        var local = new VersionChecker("local", "");
        Check(local.IsLocalBuild() && local.GetBuildNumber() == int.MaxValue,
              "\"local\" is build " + local.GetBuildNumber());
        Check(local.IsUpdateAvailable() == 0, "a new checker knows of an update");
        var session = new UsageReporter.Session();
        session.events.Add("opened", 2);
        Check(session.events.ContainsKey("opened") && session.events["opened"] == 2,
              "a session's events are not its own");
        Expect<ArgumentNullException>("std::vector< char > & type is null",
                                      () => libTevoran.ConstructPacketBody(null, null));

        var archives = new DICOMQuery();
        Expect<ArgumentNullException>("Attempt to dereference null DicomServerInfo",
                                      () => archives.Query(null, new DicomEntry()));
        var saved = new DicomServerList();
        saved.Add(new DicomServerInfo { name = "Main", aeTitle = "PACS", host = "pacs.example.org", port = "104" });
        archives.SaveServers(saved);
        DicomServerList loaded = archives.LoadServers();
        Check(loaded.Count == 1 && loaded[0].host == "pacs.example.org" && loaded[0].port == "104",
              "the archives came back as " + loaded.Count);
        // Retrieves that fail before they reach the network, which the toolkit would tell of on the standard error.
        var unreadable = new DicomServerInfo { name = "Nobody", aeTitle = "PACS", host = "127.0.0.1", port = "x" };
        Expect<ApplicationException>("Could not load study 1.2.3 from 127.0.0.1.",
                                     () => archives.Load(unreadable, "P1", "1.2.3"));
        Expect<ApplicationException>("Could not load study 1.2.x from pacs.example.org.",
                                     () => archives.Load(loaded[0], "P1", "1.2.x"));

        // Before credentials, the cloud handlers refuse at once and send nothing.
        var storage = new S3Handler(account);
        Expect<ArgumentNullException>("boost::filesystem::path const & type is null", () => storage.DeleteS3File(null));
        Expect<ArgumentNullException>("null string", () => storage.AddUploadTask(new path("a"), null));
        Expect<ArgumentNullException>("Attempt to dereference null boost::filesystem::path",
                                      () => storage.CancelTransfer(null, new path("b")));
        Check(!storage.CancelTransfer(new path("a"), new path("b")), "a cancel with nothing queued");
        Check(storage.ListFiles().Count == 0 && storage.GetVorlenID() == "", "files listed without credentials");
        storage.AddDownloadTask(new path("a"), new path("b"));
        storage.Update();
        Check(!storage.GetIsInProgress() && storage.GetProgress() == 0, "a transfer began without credentials");
        Check(new EC2Handler(account).DescribeInstances().Count == 0, "machines listed without credentials");
        var commands = new SSMHandler(account);
        Expect<ArgumentNullException>("null string", () => commands.SendPowerShellCommand("i-1", null, ""));
        Check(!commands.SendPowerShellCommand("i-1", "dir", ""), "a command sent without credentials");
        storage.Dispose();
    }

    static void Narrations()
    {
        var player = new NarrationPlayer(null);
        Expect<ArgumentNullException>("null string", () => Check(!player.Play(null), "Play(null) answers false"));
        Expect<ArgumentNullException>("null string", () => Check(!player.RestoreState(null), "RestoreState(null)"));
        Expect<ArgumentNullException>("null string", () => player.GetRecordingDurationSeconds(null));
        Expect<ArgumentNullException>("null string", () => player.RecordWithCountdown(null));
        Expect<ArgumentNullException>("Attempt to dereference null ZR::FileHandle",
                                      () => player.RedubAudioBuffer(null, null, 0, 0));
        Expect<ArgumentNullException>("PresentationFile::Narration const & type is null",
                                      () => player.PlayPresentation(null));
        Check(player.GetState() == NarrationPlayer.State.Idle, "a new player is idle");
        player.Dispose();

        var scene = new AudioScene(null);
        Expect<ArgumentNullException>("glm::vec3 const & type is null", () => scene.SetListenerPosition(null));
        Expect<ArgumentNullException>("glm::vec3 const & type is null",
                                      () => scene.SetListenerOrientation(new vec3(1, 0, 0), null));
        Check(scene.GetUserAmplitude(40) == 0, "a slot beyond the 32 has no voice");
        Expect<ArgumentNullException>("null string", () => scene.GetDeviceSelector().SetInputDevice(null));
        scene.Dispose();
    }

    /// Hosts give the display's half angle in whole radians, although the library keeps it as a float.
    static void HostTypes()
    {
        Type angle = typeof(VirtualDisplay).GetMethod("Init").GetParameters()[5].ParameterType;
        Check(angle == typeof(int), "VirtualDisplay.Init takes its angle as " + angle.Name);
    }

    static int Main()
    {
        NullsAndDisposedObjects();
        IndexesAndKeys();
        MissingFilesAndNativeErrors();
        WarningsOfAConversion();
        HostTypes();
        OnlineServices();
        Narrations();
        foreach (string failure in Failures)
            Console.Error.WriteLine(failure);
        Console.WriteLine("after the faults, " + new IntList(new[] { 7 })[0]);
        return Failures.Count == 0 ? 0 : 1;
    }
}
