#include "datalibraries/cards/carddatabase.h"
#include "datalibraries/cards/notebookimport.h"
#include "datalibraries/librarytest.h"
#include "datalibraries/storage/picturetext.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <json/json.h>

using testing::ElementsAre;
using testing::Key;

namespace
{
CardRecord MakeFullCard()
{
    return {{1, 2, 3},
            {4, 5, 6, 7},
            {8, 9, 10},
            {11, 12, 13, 14},
            {15, 16, 17},
            {18, 19, 20},
            {21, 22, 23, 24},
            {25, 26, 27},
            "title",
            "text",
            "one",
            "two",
            R"({"a":1})",
            "look",
            "file",
            "full",
            "small",
            28,
            true,
            true};
}

std::string Encode(const CardRecord& card)
{
    const ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    WriteCardRecord(file, card);
    return std::string(file.GetView());
}

CardRecord Decode(std::string_view bytes)
{
    CardRecord card;
    ReadCardRecord(ZR::FileHandle::ViewOf(bytes), card);
    return card;
}

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value));
    return value;
}
} // namespace

TEST(CardRecord, MayEndOnlyBeforeTheAttachedProject)
{
    EXPECT_EQ(Encode({}).size(), 101u);

    CardRecord card = MakeFullCard();
    const std::string bytes = Encode(card);
    EXPECT_EQ(Decode(bytes), card);

    card.m_hasPose = false;
    const size_t olderSize = Encode(card).size();
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        if (size == olderSize)
            EXPECT_FALSE(Decode(bytes.substr(0, size)).m_has_2);
        else
            EXPECT_THROW(Decode(bytes.substr(0, size)), std::runtime_error) << size;
    }
}

TEST(CardRecord, ReadsItsOwnJson)
{
    const Json::Value json = MakeFullCard().ToJson();
    EXPECT_EQ(json["pose"]["rotation"]["W"].asFloat(), 4);
    EXPECT_EQ(json["satelliteData"]["a"], 1);

    CardRecord card;
    card.FromJson(json);
    EXPECT_TRUE(card.m_hasPose);
    EXPECT_EQ(card.ToJson(), json);

    card.FromJson(Parse(R"({"sceneSpec": "{}", "pose": {"position": {"X": 9}}})"));
    EXPECT_FALSE(card.m_hasPose);
    EXPECT_EQ(card.m_user_position, glm::vec3(9, 0, 0));
    EXPECT_EQ(card.m_title, "title");
}

TEST(CardRecord, APoseOrLookThatIsNestedTooDeeplyOrCutShortStaysText)
{
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    for (const std::string& text : {deep, std::string(R"({"position": {"X": 9}, "rot)")})
    {
        CardRecord card = MakeFullCard();
        EXPECT_FALSE(card.PoseFromJson(text)) << text.substr(0, 30);
        card.ScenePoseFromJson(text);
        EXPECT_EQ(card.ToJson()["pose"], MakeFullCard().ToJson()["pose"]) << "the pose stays as it was";
        EXPECT_EQ(card.ToJson()["scenePose"], MakeFullCard().ToJson()["scenePose"]);

        card.m_shaderSettings = text;
        EXPECT_EQ(card.ToJson()["satelliteData"], text);
    }
}

class CardsTest : public LibraryTest
{
protected:
    const fs::path m_notebook = ZR::FileSystem::GetAbsolutePath("localdb.sqlite", ZR::Location::LocalAppData);
    const fs::path m_folder = m_notebook.parent_path();
    CardDatabase m_cards;
};

TEST_F(CardsTest, ProjectsWithSimilarNamesKeepTheirCardsApart)
{
    for (const auto& [project, name] :
         {std::pair{"Brain", "a"}, {"Brain", "b"}, {"Brain-old", "c"}, {"Brainstem", "d"}, {"Brain:2", "e"}})
        ASSERT_TRUE(m_cards.Put(project, name, MakeFullCard()));

    EXPECT_THAT(m_cards.GetAll("Brain"), ElementsAre(Key("a"), Key("b")));
    EXPECT_THAT(m_cards.GetAll("Brain:2"), ElementsAre(Key("e")));
    EXPECT_TRUE(m_cards.Delete("Brain", "a"));
    EXPECT_EQ(m_cards.Get("Brain", "a"), CardRecord());
    EXPECT_EQ(m_cards.Get("Brain", "b"), MakeFullCard());
}

TEST_F(CardsTest, NotebookBecomesCardsAndIsThenDeleted)
{
    ASSERT_TRUE(Reference("write_notebook", {m_folder, "a.png"}));
    ImportNotebook(m_cards);

    const CardRecord card = m_cards.Get("Brain", "c0");
    EXPECT_EQ(card.m_title, "Title");
    EXPECT_EQ(card.m_currentFrame, 5);
    EXPECT_EQ(card.m_user_position, glm::vec3(1, 2, 3));
    EXPECT_EQ(card.m_scene_scale, glm::vec3(4));
    EXPECT_EQ(Parse(card.m_shaderSettings), Parse(R"({"ActiveRenderer": "Surface", "Renders": {"Surface": {
        "EnabledOptions": ["iso", "shadow"], "Sliders": {"u_gamma": 2.0, "u_intensity_rgb": "1.000000 0.500000 "}}}})"));
    EXPECT_EQ(PictureFromText(card.m_imageDataFull).GetSize(), glm::ivec3(101, 62, 1));

    const Raster thumbnail = PictureFromText(card.m_imageDataThumbnail);
    ASSERT_EQ(thumbnail.GetSize(), glm::ivec3(25, 15, 1));
    EXPECT_EQ(thumbnail.Row<glm::u8vec4>(14)[0], glm::u8vec4(255, 0, 0, 255));
    EXPECT_FALSE(Exists(m_notebook));
    EXPECT_FALSE(Exists(m_folder / "media"));
}

TEST_F(CardsTest, NotebookWithSkippedCardsIsKeptButNotImportedTwice)
{
    ASSERT_TRUE(Reference("write_notebook", {m_folder, "../secret.png", "a.png", "missing.png"}));
    ImportNotebook(m_cards);

    EXPECT_THAT(m_cards.GetAll("Brain"), ElementsAre(Key("c1")));
    EXPECT_FALSE(Exists(m_notebook));
    EXPECT_TRUE(Exists(m_folder / "localdb.sqlite.imported"));
    EXPECT_TRUE(Exists(m_folder / "media/a.png"));
}

TEST_F(CardsTest, NotebookStaysIfItCannotBeStoredOrRead)
{
    ASSERT_TRUE(Reference("write_notebook", {m_folder, "a.png"}));
    CardDatabase locked;
    ImportNotebook(locked);
    ASSERT_TRUE(Exists(m_notebook));

    const std::string corrupt = Read(m_notebook).substr(0, 5000);
    Write(m_notebook, corrupt);
    ImportNotebook(m_cards);
    EXPECT_EQ(Read(m_notebook), corrupt);
    EXPECT_TRUE(Exists(m_folder / "media/a.png"));
}
