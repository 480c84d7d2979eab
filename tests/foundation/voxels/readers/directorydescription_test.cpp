/*
 * Checks how DirectoryDescription turns one reference file into an ordered file list, a file type
 * and notices about what is left out. A test fills a fresh temporary folder with empty files, so
 * numbered images are judged by name, while DICOM headers come from an identifyDicom callback that
 * looks file names up in a map. The usual path is to create files, inspect by a reference file,
 * then compare the list or the notices. Choosing a sort key or a DICOM series comes after an
 * inspection and changes the list it produced. Several tests reuse one description, so a later
 * inspection must also replace the earlier result.
 */
#include "foundation/voxels/readers/directorydescription.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <fstream>

using testing::Contains;
using testing::ElementsAre;

namespace
{
// GoogleTest builds a new fixture object for each test, so files made in one test are not seen by
// another.
class Folder : public testing::Test
{
protected:
    // The member initializer of m_path has already run when this body starts, although the member
    // is declared last.
    Folder() { fs::create_directories(m_path); }
    ~Folder() override { fs::remove_all(m_path); }

    void Add(std::initializer_list<const char*> names)
    {
        // The temporary stream creates the file and closes it at once, leaving it empty. Nothing
        // can therefore be learned from the content of these files, only from their names or from
        // the callback.
        for (const char* name : names)
            std::ofstream{Path(name)};
    }

    std::string Path(const char* name) const { return (m_path / name).string(); }

    // Strips the folder from each path, so that expectations need not contain the random folder
    // name. The order of the list is kept, since order is what many tests compare.
    static std::vector<std::string> Names(DirectoryDescription& description)
    {
        std::vector<std::string> names;
        for (const std::string& path : description.GetFileList())
            names.push_back(fs::path(path).filename().string());
        return names;
    }

    // The random last component keeps test processes that run at the same time out of each other's
    // folders. It stays fixed for the life of the fixture, so the destructor removes the folder
    // that the constructor made.
    const fs::path m_path = fs::temp_directory_path() / fs::unique_path();
};

TEST_F(Folder, SortsASeriesByTheChosenKeyFirst)
{
    // Two files must stay out of the series: other1z1.tif has different text around its numbers,
    // and s(t3)z9.TIF has an extension in another case.
    Add({"s(t1)z10.tif", "s(t1)z9.tif", "s(t2)z10.tif", "s(t2)z9.tif", "other1z1.tif", "s(t3)z9.TIF"});
    DirectoryDescription description;
    description.InspectByReferenceFile(Path("s(t2)z9.tif"));

    EXPECT_EQ(description.GetTemplateString(), "s(t<0>)z<1>.tif");
    EXPECT_EQ(description.GetNumberOfKeyPositionsWithUniqueValues(), 2);
    // By default the last number sorts first and the earlier one breaks ties: z9 with t1 and t2,
    // then z10 with t1 and t2. Comparison is by value, as text order would put z10 before z9.
    EXPECT_THAT(Names(description), ElementsAre("s(t1)z9.tif", "s(t2)z9.tif", "s(t1)z10.tif", "s(t2)z10.tif"));
    // The placeholders of the template are numbered 0 and 1, so 2 lies past both. The expected
    // order is then by t first, with z breaking ties, and no new inspection is needed.
    description.SetKeyPos(2);
    EXPECT_THAT(Names(description), ElementsAre("s(t1)z9.tif", "s(t1)z10.tif", "s(t2)z9.tif", "s(t2)z10.tif"));
}

TEST_F(Folder, ComparesNumbersOfAnyLengthAndLooksPastTies)
{
    // The two longest numbers exceed the 64-bit range, so they cannot be compared as built-in
    // integers. 007 and 7 are equal in value, which leaves the second number to decide: 7_1 comes
    // before 007_2.
    Add({"100000000000000000000_0.png", "99999999999999999999_0.png", "007_2.png", "7_1.png"});
    DirectoryDescription description;
    description.InspectByReferenceFile(Path("7_1.png"));
    description.SetKeyPos(0);
    EXPECT_THAT(Names(description),
                ElementsAre("7_1.png", "007_2.png", "99999999999999999999_0.png", "100000000000000000000_0.png"));
}

TEST_F(Folder, ClassifiesByExtension)
{
    Add({"a.CZI", "a.txt", "a.dcm"});
    DirectoryDescription description;
    description.InspectByReferenceFile(Path("a.CZI"));
    EXPECT_EQ(description.GetFileType(), DirectoryDescription::CZI);
    // For this type the list holds the bare name without folder or extension, not a path, which is
    // why Names is not used here.
    EXPECT_THAT(description.GetFileList(), ElementsAre("a"));
    // Three ways to be unreadable: an unknown extension, a DICOM extension with no identifyDicom
    // callback given, and an image name with no file behind it. The list must be emptied as well,
    // or the entry from the CZI file would remain.
    for (const char* unreadable : {"a.txt", "a.dcm", "missing.tif"})
    {
        description.InspectByReferenceFile(Path(unreadable));
        EXPECT_EQ(description.GetFileType(), DirectoryDescription::Invalid) << unreadable;
        EXPECT_THAT(description.GetFileList(), ElementsAre());
    }
}

TEST_F(Folder, SeparatesAndOrdersDicomSeries)
{
    Add({"a", "b", "c", "d", "e", "junk"});
    // The values are study, series number, series description and image index. File junk has no
    // entry, and e belongs to another study.
    const std::map<std::string, DirectoryDescription::DicomIdentity> headers{{"a", {"study", 1, "head", 5}},
                                                                             {"b", {"study", 2, "neck", 1}},
                                                                             {"c", {"study", 1, "head", -1}},
                                                                             {"d", {"study", 1, "head", 5}},
                                                                             {"e", {"other", 3, "foot", 1}}};
    // The callback holds headers by reference, so the map has to outlive the description. An empty
    // optional tells the description that the file is no DICOM image.
    DirectoryDescription description({.identifyDicom = [&](const fs::path& path) {
        const auto found = headers.find(path.filename().string());
        return found != headers.end() ? std::optional(found->second) : std::nullopt;
    }});

    description.InspectByReferenceFile(Path("a"));
    // Sorted by image index, where -1 is a valid value and comes first. Files a and d share index
    // 5 and fall back to the order of their names.
    EXPECT_THAT(Names(description), ElementsAre("c", "a", "d"));
    EXPECT_THAT(description.GetNotices(),
                Contains("The series of " + Path("a") + " leaves out junk, which is no DICOM image that can be read"));
    // Lists the series of the reference's study by number and description. Series 3 is absent
    // because only e has it, in the other study.
    EXPECT_THAT(description.InspectForDicomSeriesByReferenceFile(Path("a")),
                ElementsAre(testing::Pair(1, "head"), testing::Pair(2, "neck")));
    description.SelectDicomFilesBySeries(2);
    EXPECT_THAT(Names(description), ElementsAre("b"));
    // A number that was not in the list above selects nothing, and the description becomes Invalid
    // instead of keeping series 2.
    description.SelectDicomFilesBySeries(3);
    EXPECT_EQ(description.GetFileType(), DirectoryDescription::Invalid);
}

TEST_F(Folder, TellsSeriesAndStudiesApartByTheirUids)
{
    Add({"a", "b", "c", "d", "e", "f", "g"});
    using Identity = DirectoryDescription::DicomIdentity;
    // Files a to d share study ID and series number, so only the last two values, the study and
    // series UIDs, tell them apart. Files f and g are damaged: f has no UIDs at all, g names the
    // series of c.
    const std::map<std::string, Identity> headers{
        {"a", {"1", 1, "head", 2, "1.1", "1.1.1"}},
        {"b", {"1", 1, "head", 1, "1.1", "1.1.1"}},
        {"c", {"1", 1, "knee", 1, "1.2", "1.2.1"}},
        {"d", {"1", 1, "head", 3}},
        {"e", {"1", 2, "neck", 1, "1.1", "1.1.2"}},
        {"f", {.imageIndex = 5, .isDamaged = true}},
        {"g", {.imageIndex = 4, .studyUid = "1.2", .seriesUid = "1.2.1", .isDamaged = true}},
    };
    DirectoryDescription description({.identifyDicom = [&](const fs::path& path) {
        const auto found = headers.find(path.filename().string());
        return found != headers.end() ? std::optional(found->second) : std::nullopt;
    }});

    description.InspectByReferenceFile(Path("a"));
    // File f is kept since nothing in it contradicts the series. File g is damaged too, but its
    // UIDs name another series, and d is undamaged yet has no UIDs, so both stay out.
    EXPECT_THAT(Names(description), ElementsAre("b", "a", "f")) << "a damaged file that may be of the series";
    description.InspectByReferenceFile(Path("d"));
    EXPECT_THAT(Names(description), ElementsAre("d", "f")) << "without UIDs, by Series Number";
    // A damaged file may join a series but cannot stand for one: as the reference it gives neither
    // a file list nor a list of series.
    description.InspectByReferenceFile(Path("f"));
    EXPECT_EQ(description.GetFileType(), DirectoryDescription::Invalid);
    EXPECT_THAT(description.InspectForDicomSeriesByReferenceFile(Path("f")), ElementsAre());

    EXPECT_THAT(description.InspectForDicomSeriesByReferenceFile(Path("a")),
                ElementsAre(testing::Pair(1, "head"), testing::Pair(2, "neck")));
    description.SelectDicomFilesBySeries(1);
    // Selecting a series lists a before b, by name, whereas inspecting by reference gave b before
    // a, by image index 1 and 2.
    EXPECT_THAT(Names(description), ElementsAre("a", "b", "f"));
    description.SelectDicomFilesBySeries(2);
    // File f appears here as well as in series 1, because its missing identity fits either one.
    EXPECT_THAT(Names(description), ElementsAre("e", "f"));
    EXPECT_THAT(description.InspectForDicomSeriesByReferenceFile(Path("c")), ElementsAre(testing::Pair(1, "knee")));
    description.SelectDicomFilesBySeries(1);
    EXPECT_THAT(Names(description), ElementsAre("c", "f", "g"));
}

TEST_F(Folder, KeepsSeriesOfOneNumberApartAndNamesThoseLeftOut)
{
    Add({"a", "b", "c", "d", "e", "f"});
    using Identity = DirectoryDescription::DicomIdentity;
    // One series number covers three series: UID 1.1.1 (a, b), UID 1.1.2 (c and the damaged f) and
    // no UID (d). The trailing space in the description of c must not show up in the expected
    // labels.
    const std::map<std::string, Identity> headers{
        {"a", {.studyId = "1", .series = 1, .seriesDescription = "head", .imageIndex = 1, .seriesUid = "1.1.1"}},
        {"b", {.studyId = "1", .series = 1, .seriesDescription = "head", .imageIndex = 2, .seriesUid = "1.1.1"}},
        {"c", {.studyId = "1", .series = 1, .seriesDescription = "head ", .imageIndex = 1, .seriesUid = "1.1.2"}},
        {"d", {.studyId = "1", .series = 1, .seriesDescription = "head", .imageIndex = 1}},
        {"e",
         {.studyId = "1",
          .series = 2,
          .seriesDescription = "neck",
          .imageIndex = 1,
          .seriesUid = "1.1.3",
          .modality = "MR"}},
        {"f", {.imageIndex = 2, .seriesUid = "1.1.2", .isDamaged = true}},
    };
    DirectoryDescription description({.identifyDicom = [&](const fs::path& path) {
        const auto found = headers.find(path.filename().string());
        return found != headers.end() ? std::optional(found->second) : std::nullopt;
    }});

    // The reference's series keeps its number; the others of that number take the first free ones above all.
    EXPECT_THAT(description.InspectForDicomSeriesByReferenceFile(Path("c")),
                ElementsAre(testing::Pair(1, "head (Series Instance UID 1.1.2)"), testing::Pair(2, "neck"),
                            testing::Pair(3, "head (Series Instance UID 1.1.1)"),
                            testing::Pair(4, "head (no Series Instance UID)")));
    // The numbers are those handed out by the listing above, not those in the headers: 3 selects a
    // and b, whose headers say 1. The listing must therefore come before the selection.
    for (const auto& [series, names] :
         std::map<uint32_t, std::vector<std::string>>{{1, {"c", "f"}}, {2, {"e"}}, {3, {"a", "b"}}, {4, {"d"}}})
    {
        description.SelectDicomFilesBySeries(series);
        EXPECT_EQ(Names(description), names) << series;
    }

    description.InspectByReferenceFile(Path("a"));
    EXPECT_THAT(Names(description), ElementsAre("a", "b"));
    EXPECT_THAT(description.GetNotices(),
                ElementsAre(testing::EndsWith(
                    "only series 1 \"head\" of Series Instance UID 1.1.1 (2 files: a to b) is read; left out: "
                    "series 1 \"head\" of Series Instance UID 1.1.2 (2 files: c to f), series 1 \"head\" without a "
                    "Series Instance UID (1 file: d) and series 2 \"neck\" (MR, 1 file: e)")));
    description.InspectByReferenceFile(Path("e"));
    EXPECT_THAT(description.GetNotices(), ElementsAre(testing::HasSubstr("series 1 \"head\" of Series Instance UID")));
}

TEST_F(Folder, IsRepresentedByItsLargestReadableSeries)
{
    // The text files form the largest group but are not readable images, and the preview comes
    // first by name but stands alone. The two TIFF files win, represented by their first.
    Add({"a_preview.png", "n1.txt", "n2.txt", "n3.txt", "z1.tif", "z2.tif"});
    EXPECT_EQ(DirectoryDescription().FindReferenceFile(m_path), Path("z1.tif"));
}

TEST_F(Folder, NeverTakesAPipeForAFileOfASeries)
{
    Add({"z1.tif", "z3.tif", "i1", "i3"});
    // Opening a pipe for reading blocks until something writes to it, so a single probe could hang
    // the test. Each pipe is named to fit in with the regular files around it.
    for (const char* pipe : {"z2.tif", "i0"})
        ASSERT_EQ(mkfifo(Path(pipe).c_str(), 0600), 0);
    std::vector<std::string> probed;
    DirectoryDescription description({.identifyDicom = [&](const fs::path& path) {
        probed.push_back(path.filename().string());
        return std::optional(DirectoryDescription::DicomIdentity{"study", 1, "head", 1});
    }});

    description.InspectByReferenceFile(Path("z1.tif"));
    EXPECT_THAT(Names(description), ElementsAre("z1.tif", "z3.tif"));
    // The pipe z2.tif is named as left out, and number 2 is not reported a second time as a gap.
    EXPECT_THAT(description.GetNotices(), ElementsAre("The series of " + Path("z1.tif") +
                                                      " leaves out z2.tif, which is neither a file nor a folder"));
    EXPECT_EQ(description.FindReferenceFile(m_path), Path("i1"));
    description.InspectByReferenceFile(Path("i1"), true);
    // The callback gives every file it is asked about the same identity, so the TIFF files join
    // the series, and the equal image indices leave the order to the names.
    EXPECT_THAT(Names(description), ElementsAre("i1", "i3", "z1.tif", "z3.tif"));
    EXPECT_THAT(probed, testing::Not(testing::Contains(testing::AnyOf("i0", "z2.tif"))));
}

TEST_F(Folder, NamesTheNumbersThatASeriesSkipsAndWhatIsNoFileOfIt)
{
    // These helpers build the expected sentences around the full path of the reference, which is
    // known only at run time because the folder name is random.
    const auto skip = [&](const char* reference, const std::string& gaps) {
        return "The numbers of the series of " + Path(reference) + " skip " + gaps +
               ": the files on either side of each gap are read as neighbours";
    };
    const auto order = [&](const char* reference, const char* pattern, const char* first) {
        return "The names of the files of the series of " + Path(reference) +
               " differ in more than one number: they are read by the number at <1> in " + pattern +
               " first, then by the next, as " + first + " and so on";
    };
    // One case: the files and folders to create, the reference to inspect, and the exact notices
    // in their expected order. An empty notice list means that nothing may be reported.
    struct Row
    {
        std::vector<const char*> files;
        std::vector<const char*> folders;
        const char* reference;
        std::vector<std::string> notices;
    };
    const Row rows[] = {
        {{"v1.tif", "v2.tif", "v3.tif"}, {}, "v2.tif", {}},
        {{"v08.tif", "v09.tif", "v12.tif", "v14.tif"},
         {},
         "v09.tif",
         {skip("v09.tif", "v10.tif to v11.tif and v13.tif")}},
        {{"v98.png", "v100.png"}, {}, "v98.png", {skip("v98.png", "v99.png")}},
        // Each file that the other keys leave without its neighbour; and the order, which two numbers leave open.
        {{"s_t1_z1.tif", "s_t1_z2.tif", "s_t1_z3.tif", "s_t2_z1.tif", "s_t2_z3.tif"},
         {},
         "s_t1_z1.tif",
         {skip("s_t1_z1.tif", "s_t2_z2.tif"),
          order("s_t1_z1.tif", "s_t<0>_z<1>.tif", "s_t1_z1.tif, s_t2_z1.tif, s_t1_z2.tif")}},
        // Keys of another length are other files; keys beyond 64 bits are not counted.
        {{"7_1.png", "007_3.png", "99999999999999999999_0.png", "100000000000000000000_0.png"},
         {},
         "7_1.png",
         {order("7_1.png", "<0>_<1>.png", "99999999999999999999_0.png, 100000000000000000000_0.png, 7_1.png")}},
        // Both are read, the planes after them one further on.
        {{"z007.tif", "z008.tif", "z009.tif", "z8.tif"},
         {},
         "z007.tif",
         {"Files of the series of " + Path("z007.tif") +
          " share a number, and each of them is read, one after the other: z008.tif and z8.tif"}},
        {{"a1.tif", "a4.tif"},
         {"a2.tif", "a3.tif"},
         "a1.tif",
         {"The series of " + Path("a1.tif") + " leaves out a2.tif, which is a folder; and a3.tif, which is a folder"}},
    };
    for (const Row& row : rows)
    {
        // Starts each row from an empty folder, since files left from the previous row could join
        // the series or fill its gaps.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        for (const char* file : row.files)
            std::ofstream{Path(file)};
        for (const char* folder : row.folders)
            fs::create_directory(Path(folder));
        DirectoryDescription description;
        description.InspectByReferenceFile(Path(row.reference));
        EXPECT_EQ(description.GetNotices(), row.notices) << row.reference;
        // Every regular file of a row belongs to the series, so the list must have as many entries
        // as files were created. Folders named like members must not add to it.
        EXPECT_EQ(Names(description).size(), row.files.size()) << row.reference;
    }
}

TEST_F(Folder, NamesTheOtherImagesOfTheFolderOfANumberedFile)
{
    const auto only = [&](const std::string& read, const std::string& leftOut) {
        return "Of the images in " + m_path.string() + ", only " + read + " is read; left out: " + leftOut;
    };
    // Unlike the rows of the previous test, these mix several series and single images in one
    // folder, and the notice has to tell them apart.
    struct Row
    {
        std::vector<const char*> files;
        const char* reference;
        std::vector<std::string> notices;
    };
    const Row rows[] = {
        {{"a_0.tif", "a_1.tif", "a_2.tif", "b_0.tif", "b_1.tif", "b_2.tif"},
         "a_1.tif",
         {only("the series a_<0>.tif (3 files: a_0.tif to a_2.tif)",
               "the series b_<0>.tif (3 files: b_0.tif to b_2.tif)")}},
        {{"a_0.png", "a_1.png", "ab_0.png", "ab_1.png"},
         "ab_1.png",
         {only("the series ab_<0>.png (2 files: ab_0.png to ab_1.png)",
               "the series a_<0>.png (2 files: a_0.png to a_1.png)")}},
        // Numbers by their values; images of another type or case; hidden files and what is no image are no series.
        {{"s9.tif", "s10.tif", "t10.png", "t2.png", "c.tif", "S1.TIF", "._s9.tif", "notes1.txt"},
         "s9.tif",
         {only("the series s<0>.tif (2 files: s9.tif to s10.tif)",
               "S1.TIF, c.tif and the series t<0>.png (2 files: t2.png to t10.png)")}},
        // A name without numbers stands for itself.
        {{"c.tif", "a_0.tif", "a_1.tif"}, "c.tif", {}},
    };
    for (const Row& row : rows)
    {
        fs::remove_all(m_path);
        // Creates the test folder and, inside it, a folder with an image name. No expected notice
        // mentions u1.tif, so a folder must not be counted as an image.
        fs::create_directories(m_path / "u1.tif");
        for (const char* file : row.files)
            std::ofstream{Path(file)};
        DirectoryDescription description;
        description.InspectByReferenceFile(Path(row.reference));
        EXPECT_EQ(description.GetNotices(), row.notices) << row.reference;
    }

    // A folder that stands for its series names them all the same.
    DirectoryDescription description;
    // Relies on the files that the last row left in the folder: c.tif, a_0.tif and a_1.tif. Adding
    // a row after that one would change what is found here.
    description.InspectByReferenceFile(Path("c.tif"));
    // Inspecting c.tif alone gives no notice, as the last row shows; this call adds the one that
    // names the other images.
    description.NameEveryOtherImage();
    EXPECT_THAT(description.GetNotices(),
                ElementsAre(only("c.tif", "the series a_<0>.tif (2 files: a_0.tif to a_1.tif)")));
}
} // namespace
