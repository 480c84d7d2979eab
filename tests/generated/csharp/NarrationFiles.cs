// A host that keeps the user's narrations: it records one, finds it, exports it, removes it, imports the export into
// a new folder, renames it, moves it back to the top, rewrites it, gives it a thumbnail, and has the library name a
// second one. Each argument that it leaves null is refused with its own text, and changes nothing.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using static Checks;

/// Keeps the texts it was given.
class TextListener : CSharpCallback
{
    public readonly List<string> Texts = new List<string>();

    public override void PerformVoidCallbackStringArg(string value) { Texts.Add(value); }
}

static class NarrationFiles
{
    const string Name = "tour";
    const string Recorded = "narration/tour.qzn";
    const string Folder = "narration/Lectures";
    const string Imported = "narration/Lectures/tour.qzn";
    const string Renamed = "narration/Lectures/walk.qzn";
    const string Moved = "narration/walk.qzn";

    static List<string> Texts(PathList paths) => paths.Select(entry => entry.string_()).ToList();

    static void Finds(NarrationLibrary library, string entry)
    {
        string file = Path.GetFileName(entry);
        Check(Texts(library.GetFiles()).Contains(entry), entry + " is not among the files");
        Check(library.HasFile(file) && library.HasCollision(file), file + " is not found");
        Check(library.GetPathFromFilename(file).string_() == entry, file + " is found elsewhere");
        Check(library.GetFileNames().Contains(Path.GetFileNameWithoutExtension(file)), file + " is not named");
    }

    static void Lacks(NarrationLibrary library, string entry)
    {
        Check(!Texts(library.GetFiles()).Contains(entry), entry + " is still among the files");
        Check(!library.HasFile(Path.GetFileName(entry)), entry + " is still found");
    }

    static void Exchange(NarrationLibrary library, NarrationPlayer player, string exported)
    {
        Finds(library, Recorded);
        Check(!library.HasFile(Name), "a name without its extension is found");
        Check(library.GetIndexByPath(new path(Recorded)) == 0, "the new narration is not first");

        library.ExportNarration(new path(Recorded), new path(exported));
        Check(File.Exists(exported) && new FileInfo(exported).Length > 0, "nothing was exported");

        Check(library.RemoveFile(new path(Recorded)), "the narration was not removed");
        Lacks(library, Recorded);
        Check(!library.RemoveFile(new path(Recorded)), "a removed narration was removed again");

        library.CreateFolder(new path(Folder));
        Check(Texts(library.GetFolders()).Contains(Folder), "the new folder is not listed");
        library.ImportFile(new path(exported), "Lectures/");
        Finds(library, Imported);
        Check(player.GetRecordingDurationSeconds(Name) == 1, "the imported narration lost its recording");

        library.RenameFile(new path(Imported), new path(Renamed));
        Finds(library, Renamed);
        Lacks(library, Imported);

        library.RenameFile(new path(Renamed), new path(Moved));
        library.MoveFilePath(new path(Renamed), new path(Moved), 0);
        Finds(library, Moved);
        Check(library.GetIndexByPath(new path(Moved)) == 0, "the moved narration is not first");
        Check(library.GetIndexByPath(new path(Folder)) == 1, "the folder did not make room");
        library.UpdateIndex(1, 0, new path(Moved));
        Check(library.GetIndexByPath(new path(Moved)) == 1 && library.GetIndexByPath(new path(Folder)) == 0,
              "the narration and the folder did not swap places");
    }

    static void Rewrite(NarrationLibrary library, NarrationPlayer player)
    {
        NarrationFile record = player.ReadNarrationFile("walk");
        record.narration.narrationDurationSeconds = 7;
        library.UpdateNarrationFile(record, "walk");
        Check(player.GetRecordingDurationSeconds("walk") == 7, "the rewritten narration was not kept");
        Finds(library, Moved);
    }

    static void Thumbnail(NarrationLibrary library)
    {
        var size = new ivec3(6, 4, 1);
        Raster picture = Raster.ConstructEmpty(Raster.DataType.R8, size);
        var rows = new byte[size.y][];
        for (int y = 0; y < size.y; ++y)
        {
            rows[y] = Enumerable.Range(0, size.x).Select(x => (byte)(40 * y + x)).ToArray();
            Marshal.Copy(rows[y], 0, picture.GetScanLinePtr(y, 0), size.x);
        }
        library.SetThumbnailImage(new path(Moved), picture);

        Raster thumbnail = library.GetThumbnailImage(new path(Moved));
        ivec3 read = thumbnail.GetSize();
        if (!thumbnail.Valid() || read.x != size.x || read.y != size.y || read.z != 1)
        {
            Failures.Add("the thumbnail came back " + read.x + " by " + read.y + " by " + read.z);
            return;
        }
        var row = new byte[size.x];
        for (int y = 0; y < size.y; ++y)
        {
            Marshal.Copy(thumbnail.GetScanLinePtr(y, 0), row, 0, size.x);
            Check(row.SequenceEqual(rows[y]), "row " + y + " of the thumbnail changed");
        }
        Check(!library.GetThumbnailImage(new path("narration/none.qzn")).Valid(), "a missing file has a thumbnail");
        Check(library.GetFiles().Count == 1, "the thumbnail changed the files");
    }

    /// The library gives its choice of name back through a native string of the host's, which the binding cannot
    /// make; the text field at the start of a record is one, and the record shows what the library made of it.
    static SWIGTYPE_p_std__string NativeText(DicomServerInfo holder)
    {
        const BindingFlags inside = BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;
        var record = (HandleRef)typeof(DicomServerInfo).GetMethod("getCPtr", inside).Invoke(null, new[] { holder });
        return (SWIGTYPE_p_std__string)typeof(SWIGTYPE_p_std__string)
            .GetConstructor(inside, null, new[] { typeof(IntPtr), typeof(bool) }, null)
            .Invoke(new object[] { record.Handle, false });
    }

    static void CreateAnother(NarrationLibrary library, NarrationFile record)
    {
        var saved = new TextListener();
        library.SetNarrationStrSavedCallback(saved);
        var holder = new DicomServerInfo { name = "walk" };
        path created = library.CreateNarrationFile(5, NativeText(holder), record.narration.recording, 3,
                                                   record.projectNames, record.supplementaryFilePaths, record.preview);
        library.SetNarrationStrSavedCallback(null);

        Check(created.string_() == "narration/walk2.qzn", "the second walk became " + created.string_());
        Check(holder.name == "walk2", "the host was told the name " + holder.name);
        Check(saved.Texts.SequenceEqual(new[] { "narration/walk2.qzn" }),
              "the saved callback heard " + string.Join(", ", saved.Texts));
        Check(library.GetIndexByPath(created) == 0 && library.GetIndexByPath(new path(Moved)) == 2,
              "the second walk did not go first");
        Finds(library, "narration/walk2.qzn");
    }

    static void Deletion(NarrationLibrary library)
    {
        var deleted = new Counter();
        library.SetNarrationVRDeleteCallback(deleted);
        library.NarrationDeletedFromVR();
        library.SetNarrationVRDeleteCallback(null);
        library.NarrationDeletedFromVR();
        Check(deleted.Calls == 1, "the delete callback was called " + deleted.Calls + " times");
    }

    static void Sizes()
    {
        Check(NarrationPlayer.GetSerializedSize(new StringList()) == 4, "an empty list does not take 4 bytes");
        Check(NarrationPlayer.GetSerializedSize(new StringList(new[] { "abc" })) == 11, "[abc] does not take 11 bytes");
        Check(NarrationPlayer.GetSerializedSize("") == 4, "an empty text does not take 4 bytes");
    }

    static void NullArguments(NarrationLibrary library, NarrationFile record)
    {
        var entry = new path(Moved);
        var picture = Raster.ConstructEmpty(Raster.DataType.R8, new ivec3(2, 2, 1));
        var text = NativeText(new DicomServerInfo { name = "never" });
        FileHandle sound = record.narration.recording;
        StringList projects = record.projectNames;
        const string constPath = "boost::filesystem::path const & type is null";
        const string reference = "boost::filesystem::path & type is null";
        const string file = "Attempt to dereference null ZR::FileHandle";
        const string list = "Attempt to dereference null std::vector< std::string >";
        var cases = new (string message, Action call)[] {
            ("null string", () => library.GetPathFromFilename(null)),
            ("null string", () => library.HasCollision(null)),
            ("null string", () => library.HasFile(null)),
            ("null string", () => library.ImportFile(entry, null)),
            ("null string", () => library.UpdateNarrationFile(record, null)),
            (constPath, () => library.CreateFolder(null)),
            (constPath, () => library.ExportNarration(null, entry)),
            (constPath, () => library.ExportNarration(entry, null)),
            (constPath, () => library.MoveFilePath(null, entry, 0)),
            (constPath, () => library.MoveFilePath(entry, null, 0)),
            (constPath, () => library.RenameFile(null, entry)),
            (constPath, () => library.RenameFile(entry, null)),
            (constPath, () => library.ImportFile(null, null)),
            (constPath, () => library.UpdateIndex(1, 0, null)),
            (constPath, () => library.GetIndexByPath(null)),
            (constPath, () => library.RemoveFile(null)),
            (reference, () => library.GetThumbnailImage(null)),
            (reference, () => library.SetThumbnailImage(null, picture)),
            ("Attempt to dereference null Raster", () => library.SetThumbnailImage(entry, null)),
            ("Attempt to dereference null NarrationFile", () => library.UpdateNarrationFile(null, null)),
            ("std::string & type is null", () => library.CreateNarrationFile(1, null, null, 1, null, null, null)),
            (file, () => library.CreateNarrationFile(1, text, null, 1, null, null, null)),
            (list, () => library.CreateNarrationFile(1, text, sound, 1, null, null, null)),
            (list, () => library.CreateNarrationFile(1, text, sound, 1, projects, null, null)),
            (file, () => library.CreateNarrationFile(1, text, sound, 1, projects, projects, null)),
            ("std::vector< std::string > const & type is null",
             () => NarrationPlayer.GetSerializedSize((StringList)null)),
            ("null string", () => NarrationPlayer.GetSerializedSize((string)null)),
        };

        List<string> before = Texts(library.GetFiles());
        int position = library.GetIndexByPath(entry);
        foreach (var refused in cases)
            ExpectNull(refused.message, refused.call);
        Check(Texts(library.GetFiles()).SequenceEqual(before) && library.GetIndexByPath(entry) == position,
              "a refused call changed the library");
        Check(library.GetThumbnailImage(entry).Valid(), "a refused call took the thumbnail");
    }

    static int Main()
    {
        ExecutionDriver driver = OpenWindow();
        if (driver == null)
            return 1;
        Core core = driver.GetApp().GetCore();
        NarrationPlayer player = core.GetNarrationPlayer();
        NarrationLibrary library = core.GetNarrationLibrary();
        Recording.Record(driver, player, Name, TimeSpan.FromSeconds(1.5));

        if (Failures.Count == 0)
        {
            Exchange(library, player, Path.GetFullPath(Name + ".qzn"));
            Rewrite(library, player);
            Thumbnail(library);
            NarrationFile record = player.ReadNarrationFile("walk");
            CreateAnother(library, record);
            Deletion(library);
            NullArguments(library, record);
        }
        Sizes();

        ShutDown(driver);
        return Report("narration library");
    }
}
