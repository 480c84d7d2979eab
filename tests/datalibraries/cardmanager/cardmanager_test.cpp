/*
 * Takes cards of an open project, changes or closes what is open, and checks that restoring a card
 * brings back the project, its frame, its placement and its picture. The first fixture drives the
 * whole application, and steps it after a restore because the effects may need some frames to
 * show. The second one edits the files of the card database while nobody has them open, then
 * constructs a Core and compares the messages shown to the user with those expected.
 */
#include "datalibraries/cardmanager/cardmanager.h"

#include "common/csharpcallback.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/cards/carddatabase.h"
#include "datalibraries/librarytest.h"
#include "datalibraries/reference.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/multiplayerserver.h"
#include "platform/process.h"
#include "qzapplication.h"
#include "support/application/volumetest.h"
#include "support/base/folderfiles.h"
#include "support/platform/scripteddialogs.h"
#include "zrframework/zrcamera/camerafreeflightcontroller.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <glm/gtc/matrix_transform.hpp>

class CardManagerTest : public VolumeTest
{
protected:
    /// A row of balls that shows which way it is turned, and moves with the frame.
    static TestVolume MakeMovie(const std::string& name = "volume")
    {
        TestVolume movie;
        movie.name = name;
        movie.frameCount = 3;
        // Brightness falls from 1 at a ball's centre to 0 at its radius, and the 0.0f in the
        // maximum cuts off the negative values outside. The first ball's centre moves through z =
        // 8, 16 and 24 in frames 0 to 2 while the second stays, so a wrong frame changes the
        // picture.
        movie.voxels = [](glm::ivec3 voxel, int frame) {
            const auto ball = [&](glm::vec3 centre, float radius) {
                return 1 - glm::distance(glm::vec3(voxel), centre) / radius;
            };
            return glm::vec4(std::max({0.0f, ball({10, 16, 8 + 8 * frame}, 9), ball({24, 12, 16}, 6)}));
        };
        return movie;
    }

    void OpenByPath(const fs::path& path, const fs::path& attached = {})
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's next
        // lines still run.
        ASSERT_TRUE(App().OpenProjectByPath(path.string(), attached.string()));
        Step(2);
        ASSERT_NE(GetCore().GetProject(), nullptr);
    }

    void Restore(const CardRecord& card)
    {
        Cards().RestoreState(card);
        Step(2);
    }

    /// Once the markers of a restore have faded.
    Picture RenderSettled()
    {
        // Pictures that are to be compared both have to be taken this way, or markers and
        // surroundings would count as differences.
        Step(12, 0.5f);
        HideSurroundings();
        RunFrames();
        return RenderComplete();
    }

    CardManager& Cards() { return *GetCore().GetCardManager(); }
};

TEST_F(CardManagerTest, RestoringReproducesThePicture)
{
    OpenByPath(MakeMovie().Write());
    ITransformation& placement = *Volume().GetTransformation();
    // Rotation, position, frame, render option, palette, world and camera are all changed before
    // the card is made, so that a restore which forgets one of them shows in the picture.
    placement.SetRotation(glm::rotate(glm::mat4(1), 0.6f, glm::normalize(glm::vec3(1, 2, 3))));
    placement.SetPosition({0.2f, 0.1f, 1.3f});
    Volume().SetIsTransformationDirty(true);
    Volume().LoadFrame(2);
    Volume().GetRenderSchemes()->GetCurrentRender()->EnableOption("COLORMAP", true, true);
    Volume().GetRenderSchemes()->SetCurrentPalette(3);
    GetCore().GetVRWorldTransform()->SetTranslation({0.9f, -0.8f, 1.7f});
    App().GetCameraController()->Rotate(-0.65f, 0.3f);
    const Picture saved = RenderSettled();
    // Two black pictures would agree as well, so the saved one must have something lit in it.
    ASSERT_GT(saved.CountLit(), 1000);
    ASSERT_TRUE(Cards().SaveCardToDB("volume", "view", Cards().CreateCard()));

    // The view is moved away from the card's state, and the picture must then differ in more than
    // 1000 pixels. Without that check, the limit of 20 at the end could be met by a restore that
    // does nothing.
    Volume().GetRenderSchemes()->SetCurrentPalette(1);
    Volume().LoadFrame(0);
    Volume().ResetPositionInRoom();
    App().ResetCameraTransformation();
    ASSERT_GT(RenderSettled().CountDifferent(saved), 1000);

    // The card has to outlast the restart, and the test opens no project after it: that is left to
    // the restore.
    Restart();
    RunFrames();
    Restore(Cards().GetCard("volume", "view"));
    const Picture restored = RenderSettled();
    // Both pictures are written before the checks, so they can be looked at when the comparison
    // fails.
    saved.Save("card_saved");
    restored.Save("card_restored");
    EXPECT_EQ(Volume().GetCurrentFrameId(), 2);
    EXPECT_LT(restored.CountDifferent(saved), 20);
}

TEST_F(CardManagerTest, SavedCardIsReadByTheReference)
{
    struct : CSharpCallback
    {
        void PerformVoidCallback() override { wasCalled = true; }
        bool wasCalled = false;
    } saved;

    // Frame, position and scale get values of their own here, for the reference to find in the
    // stored card.
    OpenByPath(MakeMovie().Write());
    Volume().LoadFrame(1);
    Volume().GetTransformation()->SetPosition({1, 2, 3});
    Volume().GetTransformation()->SetScale(0.5f);
    // Unequal sides reveal swapped width and height, and the two colours reveal swapped channels
    // or a picture upside down: rows 0 to 31 are blue, rows 32 to 63 red.
    Raster picture = Raster::ConstructEmpty(Raster::RGB8, {100, 64, 1});
    for (int y = 0; y < 64; ++y)
        std::fill_n(picture.Row<glm::u8vec3>(y), 100, y < 32 ? glm::u8vec3(0, 0, 255) : glm::u8vec3(255, 0, 0));

    // The callback has to be set before SaveCard, which returns the path while the saving may
    // still be going on. Only after the callback are the files looked at.
    Cards().SetCardSavedCallback(&saved);
    const std::string path = Cards().SaveCard(Cards().CreateCard(), picture);
    ASSERT_TRUE(StepUntil([&] { return saved.wasCalled; }));
    // An open card database is refused to others, so the application lets go of it before the
    // reference reads it. Init() then gives the fixture a running application again.
    App().Free();

    EXPECT_TRUE(path.starts_with("volume/"));
    EXPECT_TRUE(Reference("check_card", {ZR::FileSystem::GetAbsolutePath("cards", ZR::Location::LocalAppData),
                                         ZR::FileSystem::GetAbsolutePath(path, ZR::Location::UserPictures)}));
    App().Init();
}

TEST_F(CardManagerTest, AttachedProjectComesBackInItsPlace)
{
    OpenByPath(MakeMovie().Write(), MakeMovie("second").Write());
    ASSERT_TRUE(GetCore().HasAttachedProject());
    GetCore().GetAttachedProject()->GetTransformation()->SetPosition({1, 0, 2});
    const CardRecord card = Cards().CreateCard();

    // This card names no attached project, so restoring it closes the second one. The next restore
    // therefore has to open it again and cannot just find it in place.
    Restore(*MakeCardForProject("volume"));
    EXPECT_FALSE(GetCore().HasAttachedProject());
    Restore(card);
    ASSERT_TRUE(GetCore().HasAttachedProject());
    EXPECT_EQ(GetCore().GetAttachedProject()->GetProjectName(), "second");
    EXPECT_LT(glm::distance(GetCore().GetAttachedProject()->GetTransformation()->GetPosition(), glm::vec3(1, 0, 2)),
              1e-4f);
}

TEST_F(CardManagerTest, ProjectThatHasMovedOpensNothingUntilItIsFoundAgain)
{
    const fs::path path = MakeMovie().Write();
    OpenByPath(path);
    // With the project closed, GetProject() stays null unless one of the restores below opens
    // something.
    App().CloseOpenedProject();
    const fs::path moved = path.parent_path().parent_path() / "elsewhere";
    // The project's whole folder is renamed, so the path under which it was opened leads nowhere.
    fs::rename(path.parent_path(), moved);

    EXPECT_FALSE(App().OpenProjectByPath(path.string()));
    // One name was opened before but has lost its files, the other was never opened.
    for (const char* name : {"volume", "unknown"})
    {
        Restore(*MakeCardForProject(name));
        EXPECT_EQ(GetCore().GetProject(), nullptr);
    }

    // Opening the project from its new place is enough to correct the path in its library entry.
    OpenByPath(moved);
    EXPECT_EQ(GetCore().GetVolumeLibrary()->GetEntry("volume").path, moved / "volume.qzg");
}

TEST_F(CardManagerTest, ACardOfAProjectMissingFromTheLibraryLeavesTheOpenOneAlone)
{
    OpenByPath(MakeMovie().Write());
    // A project opened afresh or reset to its first frame would not be at frame 2, so the checks
    // below also notice a reload.
    Volume().LoadFrame(2);
    Restore(*MakeCardForProject("unknown"));
    ASSERT_NE(GetCore().GetProject(), nullptr);
    EXPECT_EQ(Volume().GetProjectName(), "volume");
    EXPECT_EQ(Volume().GetCurrentFrameId(), 2);
}

TEST_F(CardManagerTest, InASessionACardWaitsUntilItsProjectIsReported)
{
    OpenByPath(MakeMovie().Write());
    Volume().LoadFrame(2);
    // The card remembers frame 2. The project is closed before the restore, which thus has
    // something to wait for.
    CardRecord card = Cards().CreateCard();
    App().CloseOpenedProject();

    constexpr uint32_t k_loopback = 0x7F000001;
    // The ports run from 30000 to 49999, so test processes side by side mostly get different ones:
    // process 45123 takes 30000 + 5123 = 35123. The variable has to be set before the server runs.
    ConfigManager::SetIntVariable("serverUDP", 30000 + int(Platform::GetProcessId() % 20000));
    GetCore().GetLocalServer()->Run("test");
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    client.Init();
    client.Connect({.address = k_loopback}, "");
    // The user id stays negative until the server has let the client in; a restore before that
    // would not take place in a session.
    ASSERT_TRUE(StepUntil([&] { return client.GetUserId() >= 0; }));

    Cards().RestoreState(card);
    // The card is held as pending from the moment of the call.
    EXPECT_EQ(Cards().GetIsRestoringSharedCard(), std::pair(true, card));
    ASSERT_TRUE(StepUntil([&] { return GetCore().GetProject() != nullptr; }));
    // The project is there before the card's frame is, hence two waits. Once the frame is reached,
    // the card must no longer be pending.
    EXPECT_TRUE(StepUntil([&] { return Volume().GetCurrentFrameId() == 2; }));
    EXPECT_FALSE(Cards().GetIsRestoringSharedCard().first);

    // Another card of the open project has nothing to wait for.
    card.m_currentFrame = 1;
    Cards().RestoreState(card);
    EXPECT_FALSE(Cards().GetIsRestoringSharedCard().first);
    EXPECT_TRUE(StepUntil([&] { return Volume().GetCurrentFrameId() == 1; }));
}

class CardNoticeTest : public LibraryTest
{
protected:
    // ConfigManager's variables outlast a test, so the flag is put back here, which happens even
    // after a failed assertion.
    ~CardNoticeTest() override { ConfigManager::SetBoolVariable("childWindow", false); }

    /// A few cards in the log, which `damage` is given.
    static void ChangeLog(const std::function<void(std::string&)>& damage)
    {
        {
            // The inner block closes the database before its files are loaded, so the log is
            // complete and no longer in use when it is rewritten.
            CardDatabase cards;
            for (const char* name : {"one", "two", "three"})
                ASSERT_TRUE(cards.Put("Brain", name, {}));
        }
        const fs::path folder = ZR::FileSystem::GetAbsolutePath("cards", ZR::Location::LocalAppData);
        std::map<std::string, std::string> files = LoadFolder(folder);
        const std::string log = FindFile(files, ".log");
        ASSERT_FALSE(log.empty());
        damage(files[log]);
        SaveFolder(folder, files);
    }
    /// One bit of the first card flipped.
    static void DamageCards()
    {
        // In LevelDB's log a record starts with a header of 7 bytes. Byte 20 lies behind it, so
        // the contents no longer match the checksum.
        ChangeLog([](std::string& log) { log[20] ^= 0x08; });
    }
    /// As a crash in the middle of storing the last card leaves it.
    static void CutLastCard()
    {
        // The last record now ends before the length in its header is reached, while the records
        // before it stay whole.
        ChangeLog([](std::string& log) { log.resize(log.size() - 3); });
    }
};

// The host's window is where the user learns what became of the cards; the log alone reaches nobody there.
TEST_F(CardNoticeTest, TheUserIsToldWhatBecameOfDamagedCardsAndWhenNoneCanBeStored)
{
    // Needed before the Core below is constructed, since the messages are counted right after
    // that.
    ConfigManager::SetBoolVariable("childWindow", true);
    // Each text in told must occur in the single message shown; an empty list means that no
    // message may appear.
    const struct
    {
        const char* state;
        std::function<void()> prepare;
        bool heldElsewhere;
        std::vector<std::string> told;
    } cases[] = {
        {"sound cards", [] {}, false, {}},
        {"damaged cards",
         DamageCards,
         false,
         {"set them aside in the folder", "The cards saved before are in that folder."}},
        {"the last card cut short",
         CutLastCard,
         false,
         {"The last card that Tevoran was storing", "was cut short", "is gone"}},
        {"cards held by another", [] {}, true, {"can't seem to access your cards"}},
    };
    for (const auto& [state, prepare, heldElsewhere, told] : cases)
    {
        // The cases share one home and run in order, so each finds what the one before left
        // behind. After the damaged cards are set aside, for example, the next case fills a new
        // database.
        prepare();
        // Declared before the Core, the holder has the database first and keeps it until the Core
        // is gone.
        std::optional<CardDatabase> holder;
        if (heldElsewhere)
            holder.emplace();
        // Has to exist before the Core, whose construction already shows the messages.
        ScriptedDialogs user;
        const Core core;

        std::string shown;
        for (const Platform::Message& message : user.messages)
            shown += message.text;
        EXPECT_EQ(user.messages.size(), told.empty() ? 0u : 1u) << state << ": " << shown;
        for (const std::string& text : told)
            EXPECT_THAT(shown, testing::HasSubstr(text)) << state;
        // The path is empty unless a database was set aside. The user must then be given the
        // folder's full path in quotes, and it must exist.
        if (const fs::path& setAside = core.GetCardManager()->GetDatabase().GetSetAside(); !setAside.empty())
        {
            EXPECT_THAT(shown, testing::HasSubstr('"' + setAside.string() + '"')) << state;
            EXPECT_TRUE(fs::is_directory(setAside)) << state;
        }
    }
}
