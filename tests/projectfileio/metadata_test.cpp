/*
 * Exercises the metadata store of a project on two levels: raw accessor calls on a database in
 * memory, and project calls for experiments, meshes, labels, structures, reviews and display
 * settings. The fixture's m_project and m_db reach the same records, so a test may write through
 * one and read through the other. Keys start with the experiment's name and a double colon, which
 * lets tests plant or inspect single records. Assigning an empty project lets go of the fixture's
 * project, so that the next Open reads it from disk.
 */
#include "projectfileio/projectfixture.h"

#include <json/value.h>

using namespace ProjectIO;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

namespace
{
class MetadataTest : public ProjectFixture
{
protected:
    // Declared before m_db because m_db is taken from it during initialisation. Both are destroyed
    // before the base class removes the folder.
    Project m_project = Convert();
    DBAccessor m_db = m_project.GetDBAccessor();
};

TEST(DBAccessorTest, StoresTypedValuesInTheirFixedEncodings)
{
    DBAccessor db = DBAccessor::CreateInMemory();
    std::string bytes;
    db.PutIVec2("pair", {3, -1});
    ASSERT_TRUE(db.GetRaw("pair", bytes));
    // Two 32-bit little-endian integers: 3 is 03 00 00 00 and -1 is FF FF FF FF. The explicit
    // length of 8 keeps the string from ending at the first zero byte.
    EXPECT_EQ(bytes, std::string("\3\0\0\0\xFF\xFF\xFF\xFF", 8));

    const std::string longName(5000, 'n');
    db.PutInt(longName, 7);
    EXPECT_EQ(db.GetRecord<int>("default::" + longName), 7);

    db.PutRaw("list::empty", "");
    db.PutString("list::b", "2");
    db.PutString("list::a", "1");
    db.PutString("lisu", "outside");
    // The key "lisu" sorts right behind everything that starts with "list", so a loose upper bound
    // would let it in. The empty record is skipped, the stale entry is replaced, and the order is
    // by key, not by insertion.
    std::vector<std::pair<std::string, std::string>> listed = {{"stale", ""}};
    db.GetStringsWithPrefix("list::", listed);
    EXPECT_THAT(listed, ElementsAre(Pair("list::a", "1"), Pair("list::b", "2")));

    EXPECT_EQ(db.GetFloat("absent", 2.5f), 2.5f);
    // An absent key gives the fallback, but a record that exists and is too short for a float
    // throws.
    EXPECT_THROW(db.GetFloat("list::empty", 0), std::runtime_error);
    // Taken as a little-endian count, these four bytes would promise 2147483647 elements with no
    // data behind them.
    db.PutRaw("huge", "\xFF\xFF\xFF\x7F");
    EXPECT_THROW(db.GetVec4List("huge"), std::runtime_error);
}

TEST(DBAccessorTest, ShowsAStoredValueInPlaceOnlyUnderItsWholeKey)
{
    DBAccessor db = DBAccessor::CreateInMemory();
    db.PutRaw("track", std::string("a\0b", 3));
    db.PutRaw("trackX", "other");
    std::vector<std::string> seen;
    const auto look = [&](std::string_view bytes) { seen.emplace_back(bytes); };

    // Neither a shorter name nor the longer neighbour "trackX" may answer for "track". The
    // callback runs on the one hit alone, and its view keeps the byte behind the embedded zero.
    EXPECT_TRUE(db.ReadRaw("track", look));
    EXPECT_FALSE(db.ReadRaw("trac", look));
    EXPECT_FALSE(DBAccessor().ReadRaw("track", look));
    EXPECT_THAT(seen, ElementsAre(std::string("a\0b", 3)));
}

TEST_F(MetadataTest, AnAccessorOutlivesItsProjectHarmlessly)
{
    m_project = Project();
    EXPECT_FALSE(m_db.HasDatabase() || m_db.PutInt("late", 1));
    EXPECT_THAT(m_db.GetDirectories(), IsEmpty());
    EXPECT_EQ(Open().GetStatus(), PS_VALID);
}

TEST_F(MetadataTest, ExperimentsKeepTheirEntriesApart)
{
    m_project.AddExperiment("a");
    // One name is the beginning of the other, so deleting "a" by a careless prefix would also
    // empty "ab".
    m_project.AddExperiment("ab");
    m_project.AddExperiment("");
    EXPECT_THAT(m_db.GetDirectories(), ElementsAre("a", "ab", "default"));
    EXPECT_FALSE(m_project.CreateTag("unknown", "x"));

    m_project.CreateTag("ab", "replaced");
    m_project.CreateTag("a", "kept");
    EXPECT_EQ(m_project.GetCurrentExperiment(), "a");
    // A copy replaces what the target held: "ab" ends up with "kept" and without "replaced".
    // Copying an experiment onto itself must succeed without losing its entries.
    EXPECT_TRUE(m_project.CopyExperiment("a", "ab") && m_project.CopyExperiment("ab", "ab"));

    m_project.DeleteExperiment("a");
    m_project.DeleteExperiment("");
    EXPECT_EQ(m_db.GetExperimentPrefix(), "default");
    EXPECT_FALSE(m_db.HasKey("a::meshTags"));
    EXPECT_THAT(m_project.GetTags("ab"), ElementsAre("kept"));

    m_project = Project();
    EXPECT_EQ(Open().GetDBAccessor().GetExperimentPrefix(), "ab");
}

TEST_F(MetadataTest, RenamingAMeshTakesEverythingAlongAndDestroysNothing)
{
    m_db.PutIVec2("default::meshMeta::a", {3, 1});
    m_db.PutIVec2("default::meshMeta::b", {4, 2});
    m_project.SetMeshColor("default", "a", 0x00102030);
    m_project.CreateTag("default", "axon");
    EXPECT_FALSE(m_project.AddTagToMesh("default", "unknown", "a"));
    m_project.AddTagToMesh("default", "axon", "a");

    m_project.RenameMesh("default", "a", "a");
    // The name "b" is taken, so this rename must leave both meshes as they are. The next one
    // succeeds, and its single colon must not be mistaken for the key separator.
    m_project.RenameMesh("default", "a", "b");
    m_project.RenameMesh("default", "a", "c:1");
    EXPECT_THAT(m_project.GetMeshNamesAndSizes("default"), ElementsAre(Pair("b", Pair(4, 2)), Pair("c:1", Pair(3, 1))));
    // The colour went in with a top byte of 00 and comes back with FF there.
    EXPECT_THAT(m_project.GetMeshColors("default"), ElementsAre(Pair("c:1", static_cast<int>(0xFF102030))));
    EXPECT_THAT(m_project.GetMeshTags("default", "c:1"), ElementsAre("axon"));

    EXPECT_TRUE(m_project.DeleteTag("default", "axon"));
    EXPECT_THAT(m_project.GetMeshTags("default", "c:1"), IsEmpty());
}

TEST_F(MetadataTest, LabelsMadeWithinASecondAllStayInOrder)
{
    for (const char* label : {"soma", "axon", "spine", "soma"})
        m_project.CreateLabel("default", label);
    EXPECT_TRUE(m_project.DeleteLabel("default", "spine"));
    EXPECT_THAT(m_project.GetLabels("default"), ElementsAre("axon", "soma"));
}

TEST_F(MetadataTest, StructuresAreListedByNameUntilDeleted)
{
    EXPECT_TRUE(m_project.SetPDB("default", "2xyz", glm::mat4(2)));
    EXPECT_TRUE(m_project.SetPDB("default", "1abc", glm::mat4(1)));
    EXPECT_THAT(m_project.GetPDBs("default"), ElementsAre("1abc", "2xyz"));

    EXPECT_TRUE(m_project.DeletePDB("default", "1abc"));
    EXPECT_THAT(m_project.GetPDBs("default"), ElementsAre("2xyz"));
}

TEST_F(MetadataTest, AMeshReviewIsOnlyReplacedByAnother)
{
    const std::string path = (m_folder / "review.json").string();
    EXPECT_FALSE(m_project.ExportMeshReviewJSON("default", path));
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The cases share one stored record. "[1]" is accepted but holds no mesh review, so "fine"
    // from the first case has to survive it and the three refusals.
    for (const auto& [text, accepted] : {std::pair<std::string, bool>(R"({"meshReview": ["fine"]})", true),
                                         {"[1]", true},
                                         {"{", false},
                                         {deep, false},
                                         {R"({"meshReview": ["fi)", false}})
    {
        Save(path, text);
        EXPECT_EQ(m_project.ImportMeshReviewJSON("default", path), accepted) << text;
    }
    ASSERT_TRUE(m_project.ExportMeshReviewJSON("default", path));
    EXPECT_THAT(Load(path), testing::HasSubstr("fine"));

    // A stored record that nests too deeply, as a damaged or foreign database may hold, is no review.
    const std::string tooDeep = R"({"meshReview": )" + std::string(1'001, '[') + std::string(1'001, ']') + "}";
    m_db.PutRaw("default::meshReview", EncodeRecord(tooDeep));
    // Null rather than the fallback, since the key exists and only its content is unusable.
    EXPECT_TRUE(m_db.GetJson("default::meshReview", Json::Value("fallback")).isNull());
    EXPECT_FALSE(m_project.ExportMeshReviewJSON("default", path));
}

TEST_F(MetadataTest, DisplaySettingsUseTheRenderersKeysAndLogarithms)
{
    const std::string render = "default::renders::MultipurposeShader::";
    EXPECT_THAT(m_project.GetThresholds("default", 0), ElementsAre(glm::ivec2(0, 65535)));
    m_db.PutString(render + "Threshold", "-0.674983 0.00000");
    // The stored numbers are logarithms: 0 is the logarithm of 1 and reads as the full 65535, and
    // the negative one reads as 32768.
    EXPECT_THAT(m_project.GetThresholds("default", 0), ElementsAre(glm::ivec2(32768, 65535)));

    // The window text holds a low and a high per channel, so the highs are -1 and -0.5. Channels
    // without a value get 0 for the window and 1 for the contrast.
    m_project.SetSourceDisplayTexts("-3 -1 -2 -0.5", "1 0.5");
    m_project.ApplyWindowDefaults("default");
    m_project.ApplyContrastDefaults("default");
    m_project.ApplyAbsorptionModel();
    // Applied last, so it replaces the option that the absorption model had set.
    m_project.ApplyMIPModel();

    Project copy = CreateProject(m_folder, "copy");
    copy.CopyShaderSettingsFromProject(m_project);
    const DBAccessor db = copy.GetDBAccessor();
    EXPECT_EQ(db.GetString(render + "RGBA Window High"), "-1.00000 -0.50000 0.00000 0.00000");
    EXPECT_EQ(db.GetString(render + "Contrast"), "1.00000 0.50000 1.00000 1.00000");
    EXPECT_EQ(db.GetString(render + "enabledOptions"), "MAXPROJECTION ");
}
} // namespace
