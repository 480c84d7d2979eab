/*
 * Exercises the narration and supplemental libraries against real files: the order of entries, the
 * index kept on disk, and the refusal of paths that leave a library's folder. Tests place files
 * with Write, change a library through its own calls, then compare files, positions and lists.
 * When a file is written relative to ReloadLibrary matters, since some tests depend on the library
 * not having listed it yet. Persistence is checked by reloading, or by starting a second library
 * on the same files.
 */
#include "datalibraries/librarytest.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/supplementallibrary.h"
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"

using testing::ElementsAre;

class NarrationLibraryTest : public LibraryTest
{
protected:
    // Takes name by value because CreateNarrationFile writes the name it settles on back into it:
    // when "Tour" becomes Tour4.qzn, the stem check can hold only if name now reads "Tour4". An
    // empty path means the name was refused.
    fs::path Create(std::string name)
    {
        const fs::path path = m_library.CreateNarrationFile(77, name, ZR::FileHandle::CopyOf("stream"), 12,
                                                            {"Brain", "Zoë"}, {"a.png"}, {});
        EXPECT_TRUE(path.empty() || path.stem() == name);
        return path;
    }

    NarrationLibrary m_library;
};

TEST_F(NarrationLibraryTest, WritesWhatTheReferenceReadsAndRefusesEveryTruncation)
{
    fs::path path = Create("Tour");
    m_library.SetThumbnailImage(path, MakePreview());
    EXPECT_TRUE(Reference("check_narration", {At(path)}));
    EXPECT_EQ(m_library.GetThumbnailImage(path).Row<uint8_t>(1)[1], 4);

    const std::string bytes = Read(path);
    // Stops one byte short of the whole file, so every proper prefix, the empty one included, has
    // to end in a runtime_error.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        NarrationFile file;
        EXPECT_THROW(ZRSerialisation::Read(ZR::FileHandle::CopyOf(bytes.substr(0, size)), file), std::runtime_error)
            << size;
    }
}

TEST_F(NarrationLibraryTest, NewNarrationsComeFirstUnderANameOfTheirOwn)
{
    Write("narration/Tour.qzn");
    Write("narration/Lectures/Tour2.qzn");
    m_library.ReloadLibrary();
    // Written after the reload, so the library has not listed it, yet the new name must still
    // avoid it. Tour, Tour2 (in a subfolder) and Tour3 are taken, which leaves Tour4.
    Write("narration/Tour3.qzn", "put here by hand");

    EXPECT_EQ(Create("Tour"), "narration/Tour4.qzn");
    EXPECT_EQ(Create("../Tour"), "");
    EXPECT_EQ(m_library.GetIndexByPath("narration/Tour4.qzn"), 0);
    EXPECT_EQ(m_library.GetIndexByPath("narration/Lectures"), 1);
    EXPECT_EQ(m_library.GetIndexByPath("narration/Tour3.qzn"), 3);
}

TEST_F(NarrationLibraryTest, UpdateKeepsFolderAndPosition)
{
    m_library.ImportFile(Write(m_home / "a.qzn"), "Lectures/");
    m_library.ImportFile(Write(m_home / "b.qzn"), "Lectures\\");
    // The name comes without its folder, so the library must find the file in narration/Lectures
    // and rewrite it there. An empty narration comes to 34 zero bytes, which proves below that the
    // content was replaced.
    m_library.UpdateNarrationFile({}, "b");
    m_library.ReloadLibrary();

    EXPECT_THAT(m_library.GetFileNames(), ElementsAre("a", "b"));
    EXPECT_THAT(m_library.GetFolders(), ElementsAre("narration/Lectures"));
    EXPECT_EQ(Read("narration/Lectures/b.qzn"), std::string(34, '\0'));
    EXPECT_EQ(m_library.GetIndexByPath("narration/Lectures/b.qzn"), 1);
}

TEST_F(NarrationLibraryTest, IndexAcceptsBackslashesButNoPathThatLeavesTheFolder)
{
    // The first entry is listed although the test writes no such file, so a reload does not
    // require one. The second starts with narration/ but resolves to keep.qzn beside that folder.
    // As keep.qzn exists, only its location can rule it out.
    Write("narrationLibrary.json",
          R"([{"path": "narration\\A\\old.QzN", "index": 4}, {"path": "narration/../keep.qzn"}])");
    Write("keep.qzn");
    m_library.ReloadLibrary();

    EXPECT_THAT(m_library.GetFiles(), ElementsAre("narration/A/old.QzN"));
    EXPECT_FALSE(m_library.RemoveFile("narration/../keep.qzn"));
    EXPECT_TRUE(Exists("keep.qzn"));
}

class SupplementalLibraryTest : public LibraryTest
{
protected:
    SupplementalLibraryTest()
    {
        // Each file holds its own name, so a later Read can tell whether another file has taken
        // its place.
        for (const char* name : {"Talk/a.png", "Talk/b.png", "Talk/Extra/c.qzc", "Talk/Extra/d.txt", "z.txt"})
            Write(fs::path("supplemental") / name, name);
        m_library.ReloadLibrary();
        m_library.SetActiveFilesList("");
    }

    /// The initials of the slides, in order.
    static std::string Slides(const SupplementalLibrary& library)
    {
        std::string initials;
        for (const fs::path& slide : library.GetActiveFilesList())
            initials += slide.filename().string().front();
        return initials;
    }

    // Only saved state can reach this second library. That includes the active folder, which is
    // not set here.
    static std::string SlidesAfterRestart()
    {
        SupplementalLibrary library;
        library.ReloadLibrary();
        return Slides(library);
    }

    SupplementalLibrary m_library;
};

TEST_F(SupplementalLibraryTest, AnotherProcessSeesRenamesAndReorderings)
{
    EXPECT_EQ(Slides(m_library), "abcdz");
    // The numbers are the new and the old position among the entries of one folder, where a
    // subfolder counts as one entry. Talk holds a, b and Extra at 0, 1 and 2; moving Extra from 2
    // to 0 brings c and d to the front.
    m_library.UpdateIndex(0, 2, "supplemental/Talk/Extra");
    EXPECT_EQ(Slides(m_library), "cdabz");
    m_library.UpdateIndex(2, 1, "supplemental/Talk/a.png");
    m_library.RenameFile("supplemental/Talk", "supplemental/Zoo v1.2");
    EXPECT_EQ(Slides(m_library), "cdbaz");

    // The rename takes the file into another folder, and MoveFilePath then gives it position 0
    // there, ahead of the folder it left.
    m_library.RenameFile("supplemental/Zoo v1.2/b.png", "supplemental/y.png");
    m_library.MoveFilePath("supplemental/Zoo v1.2/b.png", "supplemental/y.png", 0);
    EXPECT_EQ(m_library.GetIndexByPath("supplemental/Zoo v1.2/a.png"), 1);
    // The comparison becomes the child's exit code: equal strings make it false, hence 0. _Exit
    // skips destructors and exit handlers, so the child does not clean up files the parent still
    // uses.
    EXPECT_EXIT(std::_Exit(SlidesAfterRestart() != "ycdaz"), testing::ExitedWithCode(0), "");

    m_library.RemoveFile("supplemental/Zoo v1.2");
    // Positions close up after a removal: z.txt moves from 2 to 1 once the folder between is gone.
    EXPECT_THAT(m_library.GetIndexMap(),
                ElementsAre(testing::Pair("supplemental/y.png", 0), testing::Pair("supplemental/z.txt", 1)));
    EXPECT_TRUE(m_library.GetFolders().empty());
}

TEST_F(SupplementalLibraryTest, FilesPlacedByHandComeLastAndHideNothing)
{
    // By name 0.png would sort before a.png, so its last place shows that saved positions win over
    // names.
    Write("supplemental/Talk/0.png");
    m_library.SetActiveFilesList("Talk");
    EXPECT_EQ(Slides(m_library), "abcd0");
    EXPECT_EQ(SlidesAfterRestart(), "abcd0");
}

TEST_F(SupplementalLibraryTest, RefusedAndFailedChangesLeaveFilesAndIndexAlone)
{
    const auto before = m_library.GetIndexMap();
    // Cleared first, so that a refused call that marks the directory as changed is noticed below.
    m_library.SetIsActiveDirectoryDirty(false);
    m_library.RenameFile("supplemental/Talk/a.png", "supplemental/Talk/b.png");
    m_library.RenameFile("supplemental/Talk/a.png", "supplemental/Nowhere/a.png");
    m_library.RenameFile("supplemental/Talk", "supplemental/../Talk");
    m_library.RemoveFile("supplemental");
    m_library.AddFile(m_home / "missing.txt", "");
    m_library.AddFile(Write(m_home / "damaged.png"), "");
    m_library.AddFile(Write(m_home / "z.txt"), "");
    // The line before has already created this source file, so the refusal here comes from the
    // target folder.
    m_library.AddFile(m_home / "z.txt", "../");
    m_library.AddFolder(m_home / "Outside");
    m_library.SetActiveFilesList("..");

    EXPECT_EQ(m_library.GetIndexMap(), before);
    EXPECT_FALSE(m_library.GetIsActiveDirectoryDirty());
    EXPECT_EQ(Read("supplemental/Talk/b.png"), "Talk/b.png");
    EXPECT_EQ(Read("supplemental/z.txt"), "z.txt");
    EXPECT_FALSE(Exists("z.txt") || Exists("Talk") || Exists(m_home / "Outside"));
}

TEST_F(SupplementalLibraryTest, DamagedIndexIsKeptAndRebuilt)
{
    Write("supplementalLibrary.json", "[{");
    EXPECT_EQ(SlidesAfterRestart(), "abcdz");
    EXPECT_EQ(Read("supplementalLibrary.json.damaged"), "[{");
}

TEST_F(SupplementalLibraryTest, LargePicturesAreScaledAndStayUpright)
{
    ASSERT_TRUE(Reference("write_picture", {m_home / "big.png", "2000", "1000"}));
    m_library.AddFile(m_home / "big.png", "Talk/");

    // Both sides shrink by the same factor, 0.54: 2000 by 1000 becomes 1080 by 540.
    EXPECT_TRUE(Reference("check_picture", {At(m_library.GetPath("big.png")), "1080", "540"}));
    EXPECT_EQ(Slides(m_library), "abcdbz");
    EXPECT_TRUE(m_library.HasFile("big.PNG"));
    EXPECT_FALSE(m_library.HasFile("big.txt"));
}

TEST_F(SupplementalLibraryTest, SlideShowKeepsBytesAndOrder)
{
    m_library.UpdateIndex(0, 1, "supplemental/Talk/b.png");
    m_library.UpdateIndex(0, 1, "supplemental/Talk/Extra/d.txt");
    m_library.ExportSlideShow("supplemental/Talk", m_home / "Copy");
    const fs::path archive = m_home / "Copy.qzSlides";
    // The path goes to the shell unquoted, so the home folder's path must hold no spaces.
    EXPECT_EQ(std::system(("unzip -tqq " + archive.string()).c_str()), 0);

    const fs::path copy = "supplemental/Copy";
    // The folder takes the archive's stem as its name. This list is not in slide order; the
    // restart below shows that the order b, a, d, c came along too.
    EXPECT_THAT(
        m_library.ImportSlideShow(archive),
        ElementsAre(copy, copy / "a.png", copy / "b.png", copy / "Extra/c.qzc", copy / "Extra/d.txt", copy / "Extra"));
    EXPECT_EQ(SlidesAfterRestart(), "badczbadc");
    EXPECT_EQ(Read(copy / "Extra/c.qzc"), "Talk/Extra/c.qzc");

    Write(copy / "a.png", "edited");
    // A folder called Copy is already there, so the import does nothing and the edited picture
    // survives.
    EXPECT_TRUE(m_library.ImportSlideShow(archive).empty());
    EXPECT_EQ(Read(copy / "a.png"), "edited");

    // An archive keeps its slide order under this name, so a slide file of the same name blocks
    // the export.
    Write(copy / "indices.json", "mine");
    m_library.ExportSlideShow(copy, m_home / "Clash");
    EXPECT_FALSE(Exists(m_home / "Clash.qzSlides"));
    EXPECT_EQ(Read(copy / "indices.json"), "mine");

    const NoAssertions noAssertions;
    const LogCapture log;
    // The archive is a regular file, so nothing can be created beneath it and the export has to
    // fail.
    m_library.ExportSlideShow("supplemental/Talk", archive / "Inside");
    EXPECT_EQ(log.Count("E: Can not create zip file!"), 1u);
}

TEST_F(SupplementalLibraryTest, SlideShowThatWouldLeaveItsFolderWritesNothing)
{
    const fs::path archive = m_home / "Evil.qzSlides";
    // After the archive's path come pairs of entry name and content. The harmless ok.png stands
    // first, so an import that wrote entries before checking them all would leave
    // supplemental/Evil behind.
    const std::vector<fs::path> archives[] = {{archive, "ok.png", "x", "../escaped", "x"},
                                              {archive, "ok.png", "x", "../", "", "../escaped", "x"},
                                              {archive, "ok.png", "x", "indices.json", R"([{"path": "../z.txt"}])"}};
    for (const std::vector<fs::path>& contents : archives)
    {
        ASSERT_TRUE(Reference("write_zip", contents));
        EXPECT_TRUE(m_library.ImportSlideShow(archive).empty());
        EXPECT_FALSE(Exists("escaped") || Exists("supplemental/escaped") || Exists("supplemental/Evil"));
    }
}
