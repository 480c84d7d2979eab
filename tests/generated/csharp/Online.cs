// A host that uses the online services of the back-end its settings name: it logs in with a password and with a
// token, puts a file into its cloud storage, lists it, fetches it back and deletes it, hearing each transfer's start
// and end, keeps its picture archives, and takes a data-sharing launch link. On the way it hands the entry points the
// null arguments they refuse, and carries on.
//
//     Online.exe UPLOAD DOWNLOAD
//
// Once it listens for launch links it writes "waiting for a link" and waits for one, for at most a minute.
using System;
using System.Collections.Generic;
using System.IO;
using static Checks;

class Texts : CSharpCallback
{
    public readonly List<string> Received = new List<string>();

    public override void PerformVoidCallbackStringArg(string text) { lock (Received) Received.Add(text); }
}

static class Online
{
    const string Email = "ada@example.org";
    const string StoredName = "tour.bin";
    const string ExpectedLink = "open::exhibra::some/entry";

    static void LogIn(UserAuthenticator account)
    {
        int status = account.LogIn(new UserAuthenticator.LoginFields { email = Email, password = "password" });
        Check(status == 0 && account.IsLoggedIn(), "the login answered " + status);
        Check(account.GetFirstName() == "Ada" && account.GetAdminID() == "admin7",
              "the profile is " + account.GetFirstName() + " of " + account.GetAdminID());

        var statusBar = new Counter();
        account.SetLoginStatusBarCallback(statusBar);
        ExpectNull("null string", () => account.LogInWithToken(null, "42"));
        Check(statusBar.Calls == 0, "a login with a null token called the status bar");
        status = account.LogInWithToken(account.GetUserToken(), "42");
        Check(status == 0 && statusBar.Calls == 1,
              "the token login answered " + status + " and called the status bar " + statusBar.Calls + " times");
        account.SetLoginStatusBarCallback(null);
    }

    /// Adds the transfer that `add` queues with a started and an ended callback, runs frames until it has ended, and
    /// says whether it completed after one start.
    static bool Transfer(ExecutionDriver driver, string what, Action<Counter, Counter> add)
    {
        var started = new Counter();
        var ended = new Counter();
        add(started, ended);
        Check(RunUntil(driver, () => ended.Calls + ended.Cancels > 0), "the " + what + " never ended");
        Check(started.Calls == 1 && ended.Calls == 1 && ended.Cancels == 0,
              "the " + what + " started " + started.Calls + " times, completed " + ended.Calls + " and was cancelled " +
                  ended.Cancels);
        return ended.Calls == 1;
    }

    static void UseStorage(ExecutionDriver driver, S3Handler storage, string upload, string download)
    {
        storage.SetCredentials();
        string account = storage.GetVorlenID();
        Check(account != "", "the storage has no folder of the user's");
        long size = new FileInfo(upload).Length;

        Transfer(driver, "upload",
                 (started, ended) =>
                     storage.AddUploadTask(new path(upload), account + "/" + StoredName, started, ended));
        StringToSizeMap files = storage.ListFiles();
        Check(files.ContainsKey(StoredName) && files[StoredName] == (ulong)size,
              "the storage lists " + files.Count + " files, without " + StoredName + " of " + size + " bytes");
        foreach (var file in files)
            Console.WriteLine("listed in " + account + ": " + file.Key + ", " + file.Value + " bytes");

        if (Transfer(driver, "download",
                     (started, ended) =>
                         storage.AddDownloadTask(new path(StoredName), new path(download), started, ended)))
            Check(File.Exists(download) && new FileInfo(download).Length == size, "the download is not the file");

        Check(storage.DeleteS3File(new path(StoredName)), "the stored file was not deleted");
        Check(!storage.ListFiles().ContainsKey(StoredName), "the deleted file is still listed");
    }

    /// What the storage's entry points refuse leaves its queue as it was. A refusal raises its exception in place of
    /// the result.
    static void RefuseStorageNulls(ExecutionDriver driver, S3Handler storage)
    {
        ExpectNull("boost::filesystem::path const & type is null", () => storage.AddUploadTask(null, null));
        ExpectNull("boost::filesystem::path const & type is null",
                   () => storage.AddDownloadTask(new path("never.bin"), null));
        ExpectNull("Attempt to dereference null boost::filesystem::path",
                   () => storage.CancelTransfer(null, new path("never.bin")));
        ExpectNull("boost::filesystem::path const & type is null", () => storage.DeleteS3File(null));
        driver.Update();
        Check(!storage.GetIsInProgress(), "a refused transfer was queued");
    }

    static void KeepArchives()
    {
        var saved = new DicomServerList();
        saved.Add(new DicomServerInfo { name = "Main", aeTitle = "PACS", host = "pacs.example.org", port = "104" });
        saved.Add(new DicomServerInfo { name = "Local", aeTitle = "STORE", host = "127.0.0.1", port = "11112" });
        new DICOMQuery().SaveServers(saved);
        DicomServerList loaded = new DICOMQuery().LoadServers();
        Check(loaded.Count == 2 && loaded[0].aeTitle == "PACS" && loaded[1].host == "127.0.0.1" &&
                  loaded[1].port == "11112",
              "the archives came back as " + loaded.Count);

        ExpectNull("DicomEntry const & type is null", () => new DICOMQuery().Query(loaded[1], null));
    }

    static void TakeLink(ExecutionDriver driver, DDEHandler links)
    {
        var received = new Texts();
        links.SetExhibraLinkCallback(received);
        links.SetExhibraCheckEnabled(true);
        Console.WriteLine("waiting for a link");
        Console.Out.Flush();
        Func<int> count = () =>
        { lock (received.Received) return received.Received.Count; };
        Check(RunUntil(driver, () => count() > 0), "no launch link arrived");
        for (int frame = 0; frame < 10; ++frame)
            driver.Update();
        lock (received.Received)
        {
            Console.WriteLine("links: " + string.Join(", ", received.Received));
            Check(received.Received.Count == 1 && received.Received[0] == ExpectedLink,
                  "the links were \"" + string.Join("\", \"", received.Received) + "\"");
        }
        links.SetExhibraLinkCallback(null);
    }

    static int Main(string[] arguments)
    {
        string upload = arguments[0], download = arguments[1];
        ExecutionDriver driver = OpenWindow();
        if (driver == null)
            return 1;
        Core core = driver.GetApp().GetCore();
        UserAuthenticator account = core.GetUserAuthenticator();
        LogIn(account);
        if (account.IsLoggedIn())
        {
            UseStorage(driver, core.GetS3Handler(), upload, download);
            RefuseStorageNulls(driver, core.GetS3Handler());
        }
        ExpectNull("null string", () => new SSMHandler(account).SendPowerShellCommand("i-1", null, ""));
        KeepArchives();
        TakeLink(driver, core.GetDDEHandler());

        ShutDown(driver);
        return Report("online");
    }
}
