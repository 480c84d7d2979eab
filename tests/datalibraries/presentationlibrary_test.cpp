/*
 * Checks the presentation library against files that reference.py writes or verifies, so that
 * reader and writer cannot merely agree with each other. The fixture holds one library and the
 * path of a presentation named "Tour", which tests either create through the library or have
 * written by the script. From there they cover the layouts of several versions, damaged input,
 * encryption, imports from archives and paths outside the library's folder.
 */
#include "datalibraries/presentationlibrary.h"

#include "datalibraries/formats/preview.h"
#include "datalibraries/librarytest.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/learningmodules/exercises.h"
#include "zrframework/zrfilesystem/zrzipwriter.h"

using testing::ElementsAre;
using ZR::FileHandle;

class PresentationLibraryTest : public LibraryTest
{
protected:
    PresentationLibraryTest() { m_library.ReloadLibrary(); }

    /// Has reference.py write "Tour".
    std::string WriteTour(int version = 3)
    {
        EXPECT_TRUE(Reference("write_presentation", {At(m_tour), std::to_string(version)}));
        // The script writes the file without the library's knowledge, so a reload is needed before
        // "Tour" can be looked up by name.
        m_library.ReloadLibrary();
        return Read(m_tour);
    }

    PresentationLibrary m_library;
    fs::path m_tour = "presentation/Tour.qzp";
};

TEST_F(PresentationLibraryTest, WritesEveryKindOfExerciseAsTheReferenceDoes)
{
    // The position in this array serves as the exercise type below, so the order must follow the
    // values of ExerciseType. The points run from 2 to 7 without repeats, which exposes exercises
    // that get mixed up.
    const std::shared_ptr<IExercise> exercises[] = {
        std::make_shared<MenuExercise>(nullptr, "menu", "why", 2,
                                       std::vector<MenuExercise::MenuEvent>{{"open", "main", "true", "", "Open it"}}),
        std::make_shared<MultipleChoiceExercise>(nullptr, "choose", "why", 3, std::vector<std::string>{"a", "b"}, "b"),
        std::make_shared<ControllerExercise>(nullptr, "press", "why", 4,
                                             std::vector<ControllerExercise::ButtonPress>{{1, 4, true}, {1, 2, false}}),
        std::make_shared<PromptExercise>(nullptr, "read", "why", 5),
        std::make_shared<MeshSelectionExercise>(nullptr, "pick", "why", 6, "soma"),
        std::make_shared<ToolSelectionExercise>(nullptr, "hold", "why", 7, "Ruler", "Camera")};
    LearningModule quiz("Quiz");
    for (int type = 0; type < std::ssize(exercises); ++type)
        quiz.AddExercise({1, type, exercises[type]});

    // Captures quiz by reference, so the second call sees the exercise added in between.
    const auto create = [&] {
        return m_library.CreatePresentationFile(
            "Tour", "Zoë", "A tour", 77, {{"Brain", "hash", "url"}},
            {{"a.pdf", m_library.GetFileFormat("a.Pdf"), FileHandle::CopyOf("%PDF")}},
            {PresentationFile::NARRATION, PresentationFile::LEARNING_MODULE},
            {{"Intro", 12, FileHandle::CopyOf("stream"), EncodePreview(MakePreview())}}, {quiz});
    };
    ASSERT_EQ(create(), m_tour);
    m_library.SetThumbnailImage(m_tour, MakePreview());

    // An entry that names a type but holds no exercise cannot be written. The reference check
    // comes after the failed call, so it also shows that the first file was left intact.
    quiz.AddExercise({1, ExerciseType::Menu, nullptr});
    EXPECT_THROW(create(), std::runtime_error);
    EXPECT_TRUE(Reference("check_presentation", {At(m_tour)}));
}

TEST_F(PresentationLibraryTest, ReadsEveryVersionAndRewritesItInItsOwnLayout)
{
    for (const int version : {1, 2, 3, 7})
    {
        SCOPED_TRACE(version);
        const std::string bytes = WriteTour(version);
        const PresentationFile tour = m_library.GetPresentationFile("Tour");
        ASSERT_EQ(tour.narrations.size(), 1u);
        EXPECT_EQ(tour.narrations[0].narrationRecording.GetView(), "stream");
        // Narrations carry a preview from version 2 on, and learning modules appear with version
        // 3.
        EXPECT_EQ(tour.narrations[0].GetRaster().Valid(), version >= 2);
        ASSERT_EQ(tour.learningModules.size(), version >= 3 ? 1u : 0u);

        // Clearing the preview and putting the same one back must restore the file byte for byte.
        // A rewrite in a newer layout would fail this for the older versions. It relies on
        // reference.py storing the very preview that MakePreview returns.
        m_library.SetThumbnailImage(m_tour, {});
        EXPECT_FALSE(m_library.GetThumbnailImage(m_tour).Valid());
        m_library.SetThumbnailImage(m_tour, MakePreview());
        EXPECT_EQ(Read(m_tour), bytes);
    }

    // The file is still the one from the last round, version 7. An entry without an exercise
    // counts as -1, which keeps it apart from an exercise worth 0 points.
    std::vector<int> points;
    for (const LearningModule::ExerciseInfo& info :
         m_library.GetPresentationFile("Tour").learningModules[0].GetExercises())
        points.push_back(info.exercise ? info.exercise->GetPoints() : -1);
    EXPECT_THAT(points, ElementsAre(2, 3, 4, 5, 6, 0, -1, 1));
}

TEST_F(PresentationLibraryTest, RefusesEveryTruncationAndSurvivesEveryHugeCount)
{
    const std::string bytes = WriteTour();
    const auto read = [](const std::string& file) {
        PresentationFile presentation;
        ReadPresentation(FileHandle::ViewOf(file), "", presentation);
    };
    for (size_t offset = 0; offset < bytes.size(); ++offset)
    {
        EXPECT_THROW(read(bytes.substr(0, offset)), std::runtime_error) << offset;
        try
        {
            // Overwrites one byte at a time. In the top byte of a 32-bit count, 0x7F makes the
            // count exceed two billion. The read may succeed or throw another standard exception,
            // but bad_alloc would mean that memory was requested before the count was checked.
            read(std::string(bytes).replace(offset, 1, "\x7F"));
        }
        catch (const std::exception& error)
        {
            EXPECT_EQ(dynamic_cast<const std::bad_alloc*>(&error), nullptr) << offset;
        }
    }

    // With 200 bytes the header is complete and the rest is cut off. A lookup still yields the
    // author, but a change of thumbnail must not rewrite the file, as that would lose what can no
    // longer be read.
    Write(m_tour, bytes.substr(0, 200));
    EXPECT_EQ(m_library.GetPresentationFile("Tour").header.author, "Zoë");
    m_library.SetThumbnailImage(m_tour, {});
    EXPECT_EQ(Read(m_tour), bytes.substr(0, 200));
}

TEST_F(PresentationLibraryTest, EncryptsOnceAndLeavesTheHeaderReadable)
{
    WriteTour();
    // Refused because no key has been set yet; the second refusal below is because the file is
    // already encrypted.
    EXPECT_FALSE(m_library.EncryptPresentationFile("Tour"));
    m_library.SetEncryptionKey("key");
    EXPECT_TRUE(m_library.EncryptPresentationFile("Tour"));
    EXPECT_FALSE(m_library.EncryptPresentationFile("Tour"));
    // Has no effect on an encrypted file: the thumbnail is still valid further down, whereas the
    // same call clears it in an unencrypted one.
    m_library.SetThumbnailImage(m_tour, {});

    // The first byte still gives version 3, and the second is 0x80. The description stays legible,
    // while the volume's name, which lies behind the header, does not.
    EXPECT_THAT(Read(m_tour),
                AllOf(testing::StartsWith("\x03\x80"), testing::HasSubstr("A tour"), Not(testing::HasSubstr("Brain"))));
    EXPECT_EQ(m_library.GetPresentationFile("Tour").presentationOrder.size(), 2u);
    EXPECT_TRUE(m_library.GetThumbnailImage(m_tour).Valid());
    m_library.SetEncryptionKey("");
    EXPECT_EQ(m_library.GetPresentationFile("Tour").header.title, "");
}

TEST_F(PresentationLibraryTest, ImportsSayWhatHappened)
{
    const fs::path project = MakeProject(m_home / "source", "Brain");
    // An archive that bundles a presentation with the project it needs; the import has to sort the
    // two into different libraries.
    ZR::ReplaceFile(m_home / "Course.qzz", [&](FileHandle& file) {
        ZR::ZipWriter writer(file);
        writer.AddFile("One.qzp", FileHandle::CopyOf("one"), ZR::ZipStored);
        writer.AddFile("Brain.qzg", LibraryFiles::Open(project), ZR::ZipStored);
        return writer.Finish();
    });
    // Two.qzp is a valid entry ahead of the one that leaves the folder. The archive must be
    // refused as a whole, so Two.qzp may not show up in the list either.
    ASSERT_TRUE(Reference("write_zip", {m_home / "Evil.zip", "Two.qzp", "x", "../", "", "../escaped", "x"}));
    Write(m_home / "Talk.qzp");
    Write(m_home / "Talk.QZP");
    Write(m_home / "Text.zip");

    // The order matters: Talk.qzp succeeds once and is a duplicate the second time. The first pair
    // is spelled out because it gives the list its element type.
    for (const auto& [file, message] : {std::pair{"Talk.qzp", "Presentation was successfully added."},
                                        {"Talk.qzp", "Presentation already exists."},
                                        {"Course.qzz", "Presentation successfully added."},
                                        {"Talk.QZP", "File type is not a presentation"},
                                        {"Text.zip", "File type is not a presentation"},
                                        {"Missing.qzp", "Presentation could not be added."},
                                        {"Evil.zip", "Presentation could not be added."}})
        EXPECT_EQ(m_library.ImportPresentation(m_home / file), message) << file;

    EXPECT_THAT(m_library.GetFiles(), ElementsAre("presentation/Talk.qzp", "presentation/One.qzp"));
    EXPECT_FALSE(Exists(m_home / "escaped") || Exists(m_home / "Evil"));
    VolumeLibrary volumes;
    volumes.ReloadLibrary();
    // The project is unpacked into a folder named after the archive and beside it. A volume
    // library created afterwards finds it, so the import must have saved the entry.
    EXPECT_EQ(volumes.GetEntry("Brain").path, m_home / "Course/Brain.qzg");
}

TEST_F(PresentationLibraryTest, StaysInsideItsFolder)
{
    WriteTour();
    const fs::path other = Write("other.qzp");
    // These name no file, the library's folder itself, or a file outside it. Removing any of them
    // must leave both other.qzp and the tour in place.
    for (const fs::path& path :
         std::vector<fs::path>{"", ".", "presentation", "presentation/", "presentation/../other.qzp", other})
        m_library.RemoveFile(path);
    EXPECT_EQ(m_library.CreatePresentationFile("../other", "", "", 0, {}, {}, {}, {}, {}), "");
    EXPECT_EQ(Read(other), "x");
    EXPECT_TRUE(Exists(m_tour));

    // Backslashes are accepted as separators, so this names the tour and does remove it.
    m_library.RemoveFile("presentation\\Tour.qzp");
    EXPECT_FALSE(Exists(m_tour) || m_library.HasFile("Tour.qzp"));
}
