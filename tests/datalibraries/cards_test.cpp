/*
 * Checks cards from their bytes and JSON up to the database that stores them under a project and a
 * name. The tests of the notebook import let an outside script write an old notebook, import it
 * into the open database, and look at both the cards and the files left over. The tests of damage
 * open and close databases of their own and alter the files in between, since the database must be
 * closed while its files are exchanged.
 */
#include "datalibraries/cards/carddatabase.h"
#include "datalibraries/cards/notebookimport.h"
#include "datalibraries/librarytest.h"
#include "datalibraries/storage/picturetext.h"
#include "support/base/folderfiles.h"
#include "support/base/logcapture.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <json/json.h>

#include <random>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Key;

namespace
{
// The numbers run from 1 to 28 and no text occurs twice, so two fields swapped in writing or
// reading show in a comparison. The values go by the order of CardRecord's fields: a field added
// among them shifts those that follow.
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

// Lets the exception of a record that ends too early through to the caller.
CardRecord Decode(std::string_view bytes)
{
    CardRecord card;
    ReadCardRecord(ZR::FileHandle::ViewOf(bytes), card);
    return card;
}

// Text that is not JSON fails the test but does not end it.
Json::Value Parse(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value));
    return value;
}
} // namespace

TEST(CardRecord, MayEndOnlyBeforeTheAttachedProject)
{
    // Pins the size of an empty card, so that a change of the stored layout does not go unnoticed.
    EXPECT_EQ(Encode({}).size(), 101u);

    CardRecord card = MakeFullCard();
    const std::string bytes = Encode(card);
    EXPECT_EQ(Decode(bytes), card);

    // Clearing m_hasPose shortens the bytes, and the shorter size marks the one place where a
    // record may end early. The loop tries every cut of the full card: at that size it reads
    // without the attached project, at all others it must throw.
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
    // The rotation is the card's second group, {4, 5, 6, 7}, so W is its first number.
    EXPECT_EQ(json["pose"]["rotation"]["W"].asFloat(), 4);
    EXPECT_EQ(json["satelliteData"]["a"], 1);

    CardRecord card;
    card.FromJson(json);
    EXPECT_TRUE(card.m_hasPose);
    EXPECT_EQ(card.ToJson(), json);

    // Read into the card filled above: the title, which this text leaves out, keeps its value,
    // while the Y and Z missing from the given position become 0.
    card.FromJson(Parse(R"({"sceneSpec": "{}", "pose": {"position": {"X": 9}}})"));
    EXPECT_FALSE(card.m_hasPose);
    EXPECT_EQ(card.m_user_position, glm::vec3(9, 0, 0));
    EXPECT_EQ(card.m_title, "title");
}

TEST(CardRecord, APoseOrLookThatIsNestedTooDeeplyOrCutShortStaysText)
{
    // The first text nests 100,000 brackets, far more than JsonCpp's reader accepts; the second
    // breaks off inside a key.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    for (const std::string& text : {deep, std::string(R"({"position": {"X": 9}, "rot)")})
    {
        CardRecord card = MakeFullCard();
        // The second text contains a complete position before it breaks off, and even that must
        // not reach the card: a pose is taken whole or not at all.
        EXPECT_FALSE(card.PoseFromJson(text)) << text.substr(0, 30);
        card.ScenePoseFromJson(text);
        EXPECT_EQ(card.ToJson()["pose"], MakeFullCard().ToJson()["pose"]) << "the pose stays as it was";
        EXPECT_EQ(card.ToJson()["scenePose"], MakeFullCard().ToJson()["scenePose"]);

        // Settings that can be parsed appear in the JSON as a value, like the {"a":1} of the full
        // card. Those that cannot are passed on as the plain text.
        card.m_shaderSettings = text;
        EXPECT_EQ(card.ToJson()["satelliteData"], text);
    }
}

class CardsTest : public LibraryTest
{
protected:
    // The base class has already redirected the home folder when these members are made, so
    // notebook and database lie in the test's own folder.
    const fs::path m_notebook = ZR::FileSystem::GetAbsolutePath("localdb.sqlite", ZR::Location::LocalAppData);
    const fs::path m_folder = m_notebook.parent_path();
    // Open throughout each test, so a second CardDatabase made in a test finds the cards taken.
    CardDatabase m_cards;
};

TEST_F(CardsTest, ProjectsWithSimilarNamesKeepTheirCardsApart)
{
    // Every project name here starts with "Brain", so a search by that prefix alone would return
    // all five cards instead of a and b. "Brain:2" also puts punctuation right after the shared
    // part.
    for (const auto& [project, name] :
         {std::pair{"Brain", "a"}, {"Brain", "b"}, {"Brain-old", "c"}, {"Brainstem", "d"}, {"Brain:2", "e"}})
        ASSERT_TRUE(m_cards.Put(project, name, MakeFullCard()));

    EXPECT_THAT(m_cards.GetAll("Brain"), ElementsAre(Key("a"), Key("b")));
    EXPECT_THAT(m_cards.GetAll("Brain:2"), ElementsAre(Key("e")));
    EXPECT_TRUE(m_cards.Delete("Brain", "a"));
    // A card that is not there reads as an empty record, not as an error.
    EXPECT_EQ(m_cards.Get("Brain", "a"), CardRecord());
    EXPECT_EQ(m_cards.Get("Brain", "b"), MakeFullCard());
}

TEST_F(CardsTest, NotebookBecomesCardsAndIsThenDeleted)
{
    // The cards are named by the position of their picture in the list, so a.png belongs to c0.
    ASSERT_TRUE(Reference("write_notebook", {m_folder, "a.png"}));
    ImportNotebook(m_cards);

    const CardRecord card = m_cards.Get("Brain", "c0");
    EXPECT_EQ(card.m_title, "Title");
    EXPECT_EQ(card.m_currentFrame, 5);
    EXPECT_EQ(card.m_user_position, glm::vec3(1, 2, 3));
    EXPECT_EQ(card.m_scene_scale, glm::vec3(4));
    // Parsed before comparing, so that spaces and the order of the keys do not matter.
    EXPECT_EQ(Parse(card.m_shaderSettings), Parse(R"({"ActiveRenderer": "Surface", "Renders": {"Surface": {
        "EnabledOptions": ["iso", "shadow"], "Sliders": {"u_gamma": 2.0, "u_intensity_rgb": "1.000000 0.500000 "}}}})"));
    EXPECT_EQ(PictureFromText(card.m_imageDataFull).GetSize(), glm::ivec3(101, 62, 1));

    const Raster thumbnail = PictureFromText(card.m_imageDataThumbnail);
    // A quarter of the picture's size with the fractions dropped: 101 / 4 gives 25 and 62 / 4
    // gives 15. Row 14 is thus the last one.
    ASSERT_EQ(thumbnail.GetSize(), glm::ivec3(25, 15, 1));
    EXPECT_EQ(thumbnail.Row<glm::u8vec4>(14)[0], glm::u8vec4(255, 0, 0, 255));
    // With every card imported, neither the notebook nor its pictures are needed any more.
    EXPECT_FALSE(Exists(m_notebook));
    EXPECT_FALSE(Exists(m_folder / "media"));
}

TEST_F(CardsTest, NotebookWithSkippedCardsIsKeptButNotImportedTwice)
{
    // Only the middle picture can be taken over, hence the single card c1. The first path leads
    // out of the folder of pictures.
    ASSERT_TRUE(Reference("write_notebook", {m_folder, "../secret.png", "a.png", "missing.png"}));
    ImportNotebook(m_cards);

    EXPECT_THAT(m_cards.GetAll("Brain"), ElementsAre(Key("c1")));
    EXPECT_FALSE(Exists(m_notebook));
    // Under the new name the notebook is no longer found by the next import, yet the skipped cards
    // are not lost. The pictures stay for the same reason.
    EXPECT_TRUE(Exists(m_folder / "localdb.sqlite.imported"));
    EXPECT_TRUE(Exists(m_folder / "media/a.png"));
}

TEST_F(CardsTest, NotebookStaysIfItCannotBeStoredOrRead)
{
    ASSERT_TRUE(Reference("write_notebook", {m_folder, "a.png"}));
    // The fixture's m_cards already holds the database, so this one cannot store anything, and the
    // notebook must stay for a later attempt.
    CardDatabase locked;
    ImportNotebook(locked);
    ASSERT_TRUE(Exists(m_notebook));

    // The first 5000 bytes are no complete database any more. The import has to leave them exactly
    // as they are, and the pictures too.
    const std::string corrupt = Read(m_notebook).substr(0, 5000);
    Write(m_notebook, corrupt);
    ImportNotebook(m_cards);
    EXPECT_EQ(Read(m_notebook), corrupt);
    EXPECT_TRUE(Exists(m_folder / "media/a.png"));
}

namespace
{
constexpr int k_cardCount = 50;

/// A card whose thumbnail differs from every other's, so that the cards fill several blocks of a table.
CardRecord MakeCard(int number)
{
    // The number is also the seed, so a card comes out the same at every call. Random letters
    // hardly compress, which keeps the table large.
    CardRecord card = MakeFullCard();
    card.m_currentFrame = number;
    std::mt19937 random(number);
    // The standard does not allow char as the type of this distribution, hence int and the cast
    // below.
    std::uniform_int_distribution<int> letter('a', 'z');
    card.m_imageDataThumbnail.resize(400);
    for (char& character : card.m_imageDataThumbnail)
        character = static_cast<char>(letter(random));
    return card;
}
} // namespace

class DamagedCardsTest : public LibraryTest
{
protected:
    /// A table with the first cards, and the rest in the log after it.
    std::map<std::string, std::string> StoreCards() const
    {
        // On opening, LevelDB moves the cards of the old log into a table and starts a new log.
        // The second round therefore leaves cards 0 to 39 in the table and 40 to 49 in the log.
        for (const auto& [first, end] : {std::pair{0, 40}, {40, k_cardCount}})
        {
            CardDatabase cards;
            for (int number = first; number < end; ++number)
                EXPECT_TRUE(cards.Put("Brain", std::to_string(number), MakeCard(number)));
        }
        // Both databases are closed by now, so the files are complete.
        return LoadFolder(m_folder);
    }

    // Folders set aside lie next to the cards' folder, not inside it.
    std::vector<fs::path> ListSetAside() const
    {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder.parent_path()))
            if (entry.path().filename().string().starts_with("cards.damaged-"))
                found.push_back(entry.path());
        return found;
    }

    const fs::path m_folder = ZR::FileSystem::GetAbsolutePath("cards", ZR::Location::LocalAppData);
};

enum class Outcome
{
    // The database is opened in place with the cards that are still whole.
    CutShort,
    // The damaged folder is moved away and an empty database takes its place.
    SetAside
};

// As a crash, a power cut or a bad disk leaves it, where LevelDB's recovery or reads would pass over the damage in
// silence, hide cards, or start afresh and delete the tables.
TEST_F(DamagedCardsTest, ADamagedDatabaseIsKeptAsideAsItWasAndNamedAndACutOneKeepsTheCardsBefore)
{
    const std::map<std::string, std::string> stored = StoreCards();
    // Opening the database here changes its files, which does no harm: each case writes its files
    // anew from the copy in stored.
    ASSERT_EQ(CardDatabase().GetAll("Brain").size(), size_t(k_cardCount));

    // The remainder keeps the position inside a file of any size. For 32 bytes to fit behind it,
    // zero() leaves them out of the divisor: in a file of 25,032 bytes, 40,000 becomes 15,000. The
    // files must hold more than 32 bytes.
    const auto flip = [](size_t at) { return [at](std::string& bytes) { bytes[at % bytes.size()] ^= 0x08; }; };
    const auto zero = [](size_t at) {
        return [at](std::string& bytes) { std::fill_n(bytes.begin() + at % (bytes.size() - 32), 32, '\0'); };
    };
    // The log holds the last ten cards, in records of one size: two thirds of it hold six of them whole.
    constexpr size_t cutAtTwoThirds = 46;
    // A null apply deletes the file. The number of cards is what can be read afterwards: 40 from
    // the table and 6 from the cut log make 46, and a database set aside leaves 0.
    const struct
    {
        const char* damage;
        const char* file;
        std::function<void(std::string&)> apply;
        Outcome outcome;
        size_t cards = 0;
    } cases[] = {
        {"32 zeroed bytes at a table's start", ".ldb", zero(40), Outcome::SetAside},
        {"32 zeroed bytes in a table's middle", ".ldb", zero(9000), Outcome::SetAside},
        {"32 zeroed bytes near a table's end", ".ldb", zero(40'000), Outcome::SetAside},
        {"a table cut short", ".ldb", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }, Outcome::SetAside},
        {"a flipped bit in a log record", ".log", flip(20), Outcome::SetAside},
        {"a flipped bit in a log record's length", ".log", flip(5), Outcome::SetAside},
        {"a zeroed log record", ".log", zero(0), Outcome::SetAside},
        {"a log cut short", ".log", [](std::string& bytes) { bytes.resize(bytes.size() * 2 / 3); }, Outcome::CutShort,
         cutAtTwoThirds},
        {"zeros after the log's last record", ".log", [](std::string& bytes) { bytes.append(4096, '\0'); },
         Outcome::CutShort, size_t(k_cardCount)},
        {"no log", ".log", nullptr, Outcome::SetAside},
        {"a flipped bit in the MANIFEST", "MANIFEST-", flip(30), Outcome::SetAside},
        {"a flipped bit in CURRENT", "CURRENT", flip(3), Outcome::SetAside},
        {"CURRENT holding a NUL", "CURRENT", [](std::string& bytes) { bytes[0] = '\0'; }, Outcome::SetAside},
        {"no CURRENT", "CURRENT", nullptr, Outcome::SetAside},
    };
    for (const auto& [damage, part, apply, outcome, count] : cases)
    {
        std::map<std::string, std::string> damaged = stored;
        const std::string file = FindFile(damaged, part);
        ASSERT_FALSE(file.empty()) << damage;
        if (apply)
            apply(damaged[file]);
        else
            damaged.erase(file);
        // The comparison with damaged further down needs the folder to hold these files and no
        // others, also none from the case before.
        SaveFolder(m_folder, damaged);

        // Starts before the database is opened, as the opening is what writes the messages.
        const LogCapture log;
        const CardDatabase cards;
        ASSERT_TRUE(cards.IsOpen()) << damage;
        EXPECT_EQ(cards.GetAll("Brain").size(), count) << damage;
        const std::vector<fs::path> setAside = ListSetAside();
        if (outcome == Outcome::CutShort)
        {
            // A cut log is an ordinary trace of a crash, so nothing is moved away and the log
            // alone mentions it.
            EXPECT_TRUE(setAside.empty()) << damage;
            EXPECT_THAT(log.GetText(), HasSubstr("cut short, as a crash leaves")) << damage;
            continue;
        }
        ASSERT_EQ(setAside.size(), 1u) << damage << ": " << log.GetText();
        EXPECT_EQ(cards.GetSetAside(), setAside[0]) << damage;
        EXPECT_THAT(log.GetText(), HasSubstr("they are kept as " + setAside[0].string())) << damage;
        // Compared outside of EXPECT_EQ, which would print the binary contents of both folders on
        // a failure.
        EXPECT_TRUE(LoadFolder(setAside[0]) == damaged) << damage << ": not kept as it was";
        // The next case expects to find exactly one folder again.
        fs::remove_all(setAside[0]);
    }
}

TEST_F(DamagedCardsTest, ADatabaseHeldElsewhereIsRefusedAndNeverSetAside)
{
    StoreCards();
    const CardDatabase holder;
    // LevelDB's lock also turns away a second opening within the same process, so no other process
    // is needed here.
    const CardDatabase second;
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(ListSetAside().empty());
    // The refused attempt must not have disturbed the first database.
    EXPECT_EQ(holder.GetAll("Brain").size(), size_t(k_cardCount));
}

// A crash while LevelDB makes the cards' database leaves a MANIFEST without CURRENT, and no card in it: the cards are
// made anew in place, and the user is told of no damage.
TEST_F(DamagedCardsTest, CardsWhoseMakingACrashCutShortAreMadeAnewWithoutAWord)
{
    // LevelDB writes the manifest's name to a temporary file and renames that to CURRENT; here the
    // crash came before the renaming. The earlier case without CURRENT differs in that tables and
    // a log with cards are present, so there the folder is set aside.
    SaveFolder(m_folder, {{"MANIFEST-000001", std::string(41, '\0')}, {"000001.dbtmp", "MANIFEST-00"}});
    const LogCapture log;
    CardDatabase cards;
    ASSERT_TRUE(cards.IsOpen()) << log.GetText();
    EXPECT_TRUE(cards.GetNotices().empty()) << cards.GetNotices().front();
    EXPECT_TRUE(ListSetAside().empty());
    // The new database must also take cards, not just open.
    EXPECT_TRUE(cards.Put("Brain", "0", MakeCard(0)));
    EXPECT_EQ(cards.GetAll("Brain").size(), 1u);
}
