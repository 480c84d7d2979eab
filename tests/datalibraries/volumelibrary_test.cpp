/*
 * Tests change one library object, then let Load() build a second one that reads the file again,
 * so an expectation on the second holds only if the change reached the disk. Put() adds small
 * entries, while helpers such as MakeProject, Write and Read set up and inspect the files around
 * the library. Beyond plain storage, the tests cover older file forms, damaged files, folder
 * changes, and renames that touch project files as well as entries.
 */
#include "datalibraries/volumelibrary.h"

#include "datalibraries/librarytest.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"

#include <json/json.h>

using testing::ElementsAre;
using Entry = VolumeLibrary::LibraryEntry;

class VolumeLibraryTest : public LibraryTest
{
protected:
    static constexpr const char* k_file = "TevoranProjectsLibrary.json";

    void Put(const std::string& name, const std::string& folder, bool mandatory = false)
    {
        Entry entry;
        entry.name = name;
        entry.displayPath = folder;
        entry.mandatory = mandatory;
        m_library.PutEntry(entry);
    }

    /// What a later run would find.
    static std::unique_ptr<VolumeLibrary> Load()
    {
        auto library = std::make_unique<VolumeLibrary>();
        library->ReloadLibrary();
        return library;
    }

    VolumeLibrary m_library;
};

TEST_F(VolumeLibraryTest, KeepsEveryFieldAndHashByteForByte)
{
    // A lone \xB5 is not valid UTF-8, and the backslash and the line feed need escaping in JSON,
    // so the entry compares equal only if the file gives back the exact bytes.
    const Entry entry{Entry::SPARSE, "/a/b.qzg", "x\\y",        "notes\n", "Zoë", "1 \xB5m", "png",
                      "today",       "Float",    Entry::SIGNED, 3,         true,  false};
    // The length is given because the text holds a NUL; built from the bare literal, the string
    // would stop after the a.
    const std::string hash("a\0\xFF", 3);
    m_library.PutEntry(entry, hash);

    EXPECT_EQ(Load()->GetProjectByHash(hash), entry);
    EXPECT_EQ(Load()->GetEntryFromPath("/a/b.qzg"), entry);
    m_library.DeleteEntry("Zoë");
    EXPECT_EQ(Load()->GetHashByProject("Zoë"), "");
    EXPECT_EQ(Load()->GetEntry("Zoë"), Entry());
}

TEST_F(VolumeLibraryTest, DeletingAnUnknownNameIsLoggedAndKeepsTheRest)
{
    const Entry entry{.path = "/a/kept.qzg", .name = "Kept"};
    m_library.PutEntry(entry, "hash");
    const NoAssertions noAssertions;
    const LogCapture log;
    m_library.DeleteEntry("Absent");
    EXPECT_EQ(log.Count("E: No such entry in the volume library: Absent"), 1u);
    EXPECT_EQ(Load()->GetProjectByHash("hash"), entry);
}

TEST_F(VolumeLibraryTest, TakesOverEachOlderForm)
{
    // In a raw string the doubled backslash reaches the file as a JSON escape, so the stored path
    // has a single backslash, like the C++ literals below.
    const std::string projects = R"({"key": {"name": "Brain", "displayPath": "Library\\Mice"}})";
    // Starts by closing the version string that the forms below leave open: "1.1 followed by this
    // gives "1.1", "Folders": and so on.
    const std::string rest = R"(", "Folders": ["Library", "Library\\Mice"], "Projects": )" + projects + "}";
    const struct
    {
        const char* file;
        std::string text;
        // Expected after the conversion: the bare project map and version 1.1 lose the leading
        // Library, while version 1.0 keeps it as a folder like the others.
        const char* displayPath;
        std::vector<std::string> folders;
    } forms[] = {{"ProjectLibrary.json", projects, "Mice", {}},
                 {"TevoranLibrary.json", R"({"Version": "1.1)" + rest, "Mice", {"Mice"}},
                 {"TevoranLibrary.json", R"({"Version": "1.0)" + rest, "Library\\Mice", {"Library", "Library\\Mice"}}};
    for (const auto& form : forms)
    {
        // A current file from the round before could hide the older form. ProjectLibrary.json
        // stays in place during the later rounds, where TevoranLibrary.json must win over it.
        fs::remove(At(k_file));
        Write(form.file, form.text);
        // Asking for the path first must not spoil the conversion.
        EXPECT_EQ(m_library.GetFilePath(), At(k_file));

        EXPECT_EQ(Load()->GetEntry("Brain").displayPath, form.displayPath) << form.text;
        EXPECT_EQ(Load()->GetFolders(), form.folders);
        EXPECT_EQ(Read(form.file), form.text);
    }
}

TEST_F(VolumeLibraryTest, MovesCitationsIntoProjectsAndChecksSignaturesOnce)
{
    const fs::path project = MakeProject(m_home, "Brain");
    Write(
        k_file,
        R"({"Projects": {"b": {"name": "Gone", "signed": 2}, "a": {"name": "Brain", "signed": 2, "citation": "Doe 2020", "path": ")" +
            project.string() + "\"}}}");
    m_library.ReloadLibrary();

    // The citation moves from the library file into the project itself. "Gone" has no path, hence
    // no file whose signature could be checked, and ends as UNKNOWN.
    EXPECT_EQ(ProjectIO::OpenProject(project).GetCitation(), "Doe 2020");
    EXPECT_EQ(m_library.GetEntry("Brain").isSigned, Entry::NOT_SIGNED);
    EXPECT_EQ(m_library.GetEntry("Gone").isSigned, Entry::UNKNOWN);
    EXPECT_EQ(Read(k_file).find("citation"), std::string::npos);
}

TEST_F(VolumeLibraryTest, NeverOverwritesADamagedFile)
{
    // The first text is cut short; the second parses but has an array as its grade. The copy from
    // the first round still exists in the second, hence .damaged2.
    for (const auto& [text, suffix] :
         {std::pair{R"({"Projects": {"a")", ".damaged"}, {R"({"Projects": {"a": {"grade": []}}})", ".damaged2"}})
    {
        Write(k_file, text);
        m_library.ReloadLibrary();
        EXPECT_TRUE(m_library.GetLibraryEntries().empty());
        // Makes the library write its file, the moment at which the damaged text would be lost.
        Put("New", "");
        EXPECT_EQ(Read(k_file + std::string(suffix)), text);
    }
}

TEST_F(VolumeLibraryTest, FolderChangesReachWhatLiesBelowAndNothingBeside)
{
    // AB starts with the same letter as A but does not lie below it, so matching by bare prefix
    // would wrongly move it too.
    for (const char* folder : {"A", "A\\B", "AB"})
        m_library.AddFolder(folder);
    Put("below", "A\\B");
    Put("beside", "AB");
    Put("mandatory", "A", true);

    // AB already exists, so this rename must have no effect and leave A there for the next one.
    m_library.UpdateFolder("A", "AB");
    m_library.UpdateFolder("A", "C");
    EXPECT_THAT(Load()->GetFolders(), ElementsAre("C", "C\\B", "AB"));
    EXPECT_EQ(Load()->GetEntry("below").displayPath, "C\\B");

    // Two of the three entries remain: the one in AB, and one whose path becomes empty because its
    // folder is gone.
    m_library.DeleteFolder("C");
    EXPECT_THAT(Load()->GetFolders(), ElementsAre("AB"));
    EXPECT_THAT(Load()->GetLibraryEntries(),
                ElementsAre(testing::Field(&Entry::displayPath, "AB"), testing::Field(&Entry::displayPath, "")));
}

TEST_F(VolumeLibraryTest, MandatoryProjectsComeBackWhenDeleted)
{
    MakeProject(At("mandatory"), "Demo");
    m_library.ReloadLibrary();
    m_library.DeleteEntry("Demo");
    EXPECT_TRUE(m_library.GetEntry("Demo").mandatory);
    EXPECT_EQ(m_library.GetEntry("Demo").dataType, "16-Bit");
}

TEST_F(VolumeLibraryTest, RenamingTakesAlongAllThatTheProjectOwns)
{
    const fs::path path = MakeProject(m_home, "Old");
    ProjectIO::OpenProject(path).SetCitation("kept");
    ASSERT_TRUE(m_library.ImportProject(path));
    // Ties a hash to the entry, so that the lookup by hash below can show that it follows the
    // project to its new path.
    m_library.PutEntry(m_library.GetEntry("Old"), "hash");

    const std::string renamed = m_library.RenameEntry("New", path.string());
    EXPECT_EQ(renamed, m_home / "New.qzg");
    EXPECT_FALSE(Exists(m_home / "Old_meta"));
    EXPECT_EQ(ProjectIO::OpenProject(renamed).GetCitation(), "kept");
    EXPECT_EQ(Load()->GetProjectByHash("hash").path, renamed);
    EXPECT_EQ(m_library.RenameEntry(renamed, "Newer"), m_home / "Newer.qzg");

    const fs::path imaris = Write(m_home / "scan.ims");
    m_library.PutEntry(m_library.CreateEntryFromPath(imaris.string(), "scan"));
    // For this kind of file just the entry is renamed, so the path that comes back is the old one.
    EXPECT_EQ(m_library.RenameEntry("Scan 2", imaris.string()), imaris);
    EXPECT_TRUE(m_library.HasEntry("Scan 2"));
}

TEST_F(VolumeLibraryTest, RefusedRenamesChangeNothing)
{
    const fs::path path = MakeProject(m_home, "Old");
    m_library.ImportProject(path);
    Put("Listed", "");
    Write(m_home / "OnDisk.qzg", "precious");
    const std::string before = Read(k_file);

    // In turn: a name already in the library, a file already on disk, a path that leaves the
    // folder, and no name. An empty result means that the rename was refused.
    for (const char* name : {"Listed", "OnDisk", "../Outside", ""})
        EXPECT_EQ(m_library.RenameEntry(name, path.string()), "") << name;
    // The named variable keeps the project open during the rename; a temporary would be gone at
    // the end of its own statement.
    const ProjectIO::Project open = ProjectIO::OpenProject(path);
    EXPECT_EQ(m_library.RenameEntry("WhileOpen", path.string()), "");

    EXPECT_EQ(open.GetStatus(), ProjectIO::PS_VALID);
    EXPECT_EQ(Read(m_home / "OnDisk.qzg"), "precious");
    EXPECT_EQ(Read(k_file), before);
}
