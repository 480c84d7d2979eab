/*
 * Drives a volume project through the whole application and checks what it stores, shares and
 * shows. Several tests save a state and reopen the project, so what they find afterwards has to
 * come from its database. Others write into the session's shared values, as a peer would, and step
 * a frame to have them taken over. The rest work through keys, mouse and elapsed time, and compare
 * placements, planes and colours with worked values.
 */
#include "configsettings/configmanager.h"
#include "datalibraries/storage/picturetext.h"
#include "datalibraries/volumelibrary.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/headslabmanager/headslabmanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "geometryrenderer/geometryrenderer.h"
#include "hud/hud.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projectfileio/projectpaths.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "statesync/worldstate.h"
#include "support/application/volumetest.h"
#include "support/base/folderfiles.h"
#include "zrframework/zrevents/keycodes.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <utility>

using testing::ElementsAre;

namespace
{
MATCHER_P(IsClose, expected, "") { return glm::distance(arg, expected) < 1e-3f; }

const TestVolume k_twoChannels{.type = Raster::RG8};

class VoxelProjectTest : public VolumeTest
{
protected:
    // Looked up in the current render at each call, so after a change of preset it reaches the
    // values now in use. The reference lets a test assign to it.
    float& Opacity() { return Volume().GetRenderSchemes()->GetCurrentRender()->FindFloat("Opacity")->value; }
    glm::vec3& Brightness() { return Volume().GetRenderSchemes()->GetCurrentRender()->FindVect3("Brightness")->value; }
    ProjectIO::DBAccessor Database() { return Volume().GetProjectFile().GetDBAccessor(); }
    StateSync::WorldValues& Session() { return GetCore().GetWorldState()->Values(); }

    /// As when a peer's change has arrived.
    void ApplySession()
    {
        // The session has to name the open project and be marked as changed before the step, as
        // the frame is what takes the values over.
        GetCore().GetMultiplayerClient()->UpdateOpenedProject(Volume().GetProjectName());
        GetCore().GetWorldState()->m_isDirty = true;
        Step();
    }

    void Scroll(float notches) { App().OnScrollEvent({notches}); }
    void SetKey(int key, bool pressed)
    {
        App().OnKeyPressed({key, 0, pressed ? ZR::ACTION_PRESSED : ZR::ACTION_RELEASED});
    }
};
} // namespace

TEST_F(VoxelProjectTest, PresetsAndCutPlanesSurviveARestart)
{
    VoxelProject& before = Open(k_twoChannels);
    Brightness() = {0.5f, -1, 0};
    // Saves the look of the preset in use at the start. Preset 2 gets another below, and 1 is left
    // out so that HasShaderPreset has something to deny.
    before.SaveShaderSettings();

    before.SetShaderPreset(2);
    Brightness() = {1.5f, 2, 0};
    before.SetColorIdForChannel(1, VoxelProject::Orange);
    before.SetFrameHzIndex(2);
    before.SaveShaderSettings();

    before.SetCutPlaneObject({1, 0, 0, 4});
    // Slots 1 and 2 stay empty, so the reopened list shows whether gaps are closed: the plane from
    // slot 3 comes back as the second entry.
    before.GetOctree()->SelectCutplaneIndex(3);
    before.SetCutPlaneObject({0, 1, 0, 2});
    // Moves the first colour behind the others, so after the restart index 0 has what was second
    // and index 9 what was first.
    before.GetCutPlaneManager()->MoveColorToEnd(0);
    before.SaveCutPlanes();
    before.SaveCutPlanesColorList();

    VoxelProject& after = Reopen();
    // The project reopens with its starting preset, not with preset 2, which was in use last.
    EXPECT_THAT(Brightness(), IsClose(glm::vec3(0.5f, -1, 0)));
    EXPECT_EQ(after.GetColorIdForChannel(1), VoxelProject::Green);
    EXPECT_EQ(after.GetPlaneCount(), 2);
    EXPECT_EQ(after.GetPlaneList()[1], glm::vec4(0, 1, 0, 2));
    EXPECT_EQ(after.GetCutPlaneManager()->GetCutPlaneColor(0), glm::vec4(0, 102, 0, 255));
    EXPECT_EQ(after.GetCutPlaneManager()->GetCutPlaneColor(9), glm::vec4(255, 51, 51, 255));

    EXPECT_FALSE(after.HasShaderPreset(1));
    // Only now do the second look, its orange channel and its playback rate return, since they
    // belong to preset 2.
    after.SetShaderPreset(2);
    EXPECT_THAT(Brightness(), IsClose(glm::vec3(1.5f, 2, 0)));
    EXPECT_EQ(after.GetColorIdForChannel(1), VoxelProject::Orange);
    EXPECT_EQ(after.GetFrameHzValue(), 3);
    EXPECT_THAT(Database().GetIntList("default::lorSwitch::"), ElementsAre(0, 1, 5, 6));
    EXPECT_EQ(Database().GetInt("aybackHz", -1), 2);
}

TEST_F(VoxelProjectTest, MigratesOldColoursAndOpensDespiteDamagedRecords)
{
    Open();
    Database().PutIntList("default::colorMatrix", {0, 2, 99, 6, 1});
    Database().PutInt("playbackHz", 1'000'000);
    // Bytes that form no valid list. Opening has to carry on without cut planes.
    for (const char* key : {"default::cutPlaneList", "default::cutPlanesColorList"})
        Database().PutRaw(key, "\xff\xff\xff\x7f");

    VoxelProject& volume = Reopen();
    // The old record is removed once its colours are taken over, so the migration does not run
    // again over later choices.
    EXPECT_FALSE(Database().HasKey("default::colorMatrix"));
    EXPECT_EQ(volume.GetColorIdForChannel(0), VoxelProject::White);
    EXPECT_EQ(volume.GetColorIdForChannel(1), VoxelProject::Yellow);
    // The third entry, 99, is no colour, and the channel falls back to blue.
    EXPECT_EQ(volume.GetColorIdForChannel(2), VoxelProject::Blue);
    EXPECT_LT(volume.GetFrameHzIndex(), volume.GetFrameHzIndexEnd());
    EXPECT_EQ(volume.GetPlaneCount(), 0);
}

TEST_F(VoxelProjectTest, AFileThatDoesNotOpenLeavesTheOpenProject)
{
    VoxelProject& volume = Open();
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the file is opened.
    std::ofstream("broken.qzg") << "not a project";
    volume.OpenProjectFile("broken.qzg", false);
    EXPECT_EQ(volume.GetProjectName(), "volume");
    // The failed opening must not leave the volume waiting for data that never comes.
    EXPECT_TRUE(RunUntil([&] { return !volume.IsBusy(); }));
}

// What opening did to the project's database is said over the view, where the log reaches nobody, however the
// project is opened: by the viewer, or by the application, which opens it from the library in a later frame.
TEST_F(VoxelProjectTest, AWarningOverTheViewSaysThatTheLastChangeWasCutShort)
{
    const fs::path file = Open().GetPathToProjectFile();
    const fs::path database = ProjectIO::ProjectPaths(file).database;
    EXPECT_EQ(GetCore().GetHUD()->GetShownText(), "");

    const auto isOpen = [&] {
        // A project that is missing, of another kind or not yet open ends the check before its
        // path is compared. The application's route needs this polling, as it opens the file in a
        // later frame.
        const VoxelProject* volume = BaseProject::ToVoxelProject(GetCore().GetProject());
        return volume && volume->IsOpen() && fs::equivalent(volume->GetPathToProjectFile(), file);
    };
    const std::pair<const char*, std::function<void()>> routes[] = {
        {"the viewer", [&] { Open(file); }},
        {"the application", [&] { ASSERT_TRUE(App().OpenProjectByPath(file.string()) && StepUntil(isOpen)); }}};
    for (const auto& [route, open] : routes)
    {
        // Two separate changes in this order: the citation has to survive, and the large value is
        // the last change, which gets cut.
        Database().PutString("citation", "kept");
        Database().PutRaw("large", std::string(5000, 'x'));

        // The working copy as a crash in the middle of writing the last change leaves it.
        std::map<std::string, std::string> leftover = LoadFolder(database);
        // The files were copied while the database was in use. Restarting lets go of them, and the
        // copy then replaces whatever closing left in the folder.
        Restart();
        std::string& log = leftover[FindFile(leftover, ".log")];
        // The value is 5000 bytes long, so taking 1000 off the end cuts into the last change and
        // not into the citation before it.
        log.resize(log.size() - 1000);
        SaveFolder(database, leftover);

        open();
        RunFrames(5);
        EXPECT_EQ(GetCore().GetHUD()->GetShownText(),
                  "The last change in " + database.string() +
                      " was cut short, as a crash leaves it, and is gone; the changes before it are kept")
            << route;
        // The text alone would not prove that the cut went where it was meant to, so both changes
        // are looked up too.
        EXPECT_EQ(Database().GetString("citation"), "kept") << route;
        EXPECT_FALSE(Database().HasKey("large")) << route;
    }
    Screenshot().Save("voxel_project_last_change_cut_short");
}

TEST_F(VoxelProjectTest, ColourBlindColoursOverrideStoredOnesAndAnswerToTheirNames)
{
    // The usual colours are stored first, so violet after reopening shows that the mode wins over
    // the record.
    Open(k_twoChannels).SaveShaderSettings();
    ConfigManager::SetBoolVariable("useColorBlindMode", true);
    VoxelProject& volume = Reopen();
    EXPECT_EQ(volume.GetColorIdForChannel(0), VoxelProject::Violet);

    // Channel 1 answers to yellow in this mode. Its column of the matrix becomes zero, while
    // channel 0 keeps its violet.
    GetCore().GetEventManager()->Post(VoiceCmd::VoiceCommandEvent{2, {"toggle yellow", "yellow"}});
    const glm::mat4 shown = volume.GetDVR().lock()->GetColorMatrix();
    EXPECT_EQ(shown[0], glm::vec4(0.67f, 0.286f, 0.67f, 1));
    EXPECT_EQ(shown[1], glm::vec4(0));
}

TEST_F(VoxelProjectTest, TakesItsLookAndPlaceFromTheSession)
{
    VoxelProject& volume = Open(k_twoChannels);
    Step();
    // Lowers the opacity, shares it and then restores the usual value, so the lower one exists in
    // the session alone and can reach the volume only from there.
    const float usual = std::exchange(Opacity(), Opacity() - 0.25f);
    volume.ShareProjectSettings();
    Opacity() = usual;
    // Slots 1 and 4 are filled and those between are not. The volume lists just the two planes, so
    // the one from slot 4 becomes its second.
    Session().cutplanes[1] = {1, 0, 0, 1};
    Session().cutplanes[4] = {0, 1, 0, 4};
    Session().colorMatrix = {2, 4, 5, 6};
    Session().projectTransformation[3] = {1, 2, 3, 1};

    // While the user is adjusting uniforms, those of the session are held off, as they would undo
    // the change being made. The same values are accepted once the adjusting ends.
    volume.SetIsAdjustingUniforms(true);
    ApplySession();
    EXPECT_EQ(Opacity(), usual);
    volume.SetIsAdjustingUniforms(false);
    ApplySession();
    EXPECT_NEAR(Opacity(), usual - 0.25f, 1e-4f);

    EXPECT_EQ(volume.GetPlaneCount(), 2);
    EXPECT_EQ(volume.GetPlaneList()[1], glm::vec4(0, 1, 0, 4));
    EXPECT_EQ(volume.GetColorIdForChannel(1), VoxelProject::LightBlue);
    EXPECT_THAT(volume.GetTransformation()->GetPosition(), IsClose(glm::vec3(1, 2, 3)));
}

TEST_F(VoxelProjectTest, IgnoresNonsenseFromPeers)
{
    VoxelProject& volume = Open(k_twoChannels);
    const float opacity = Opacity();
    MultiplayerClient& client = *GetCore().GetMultiplayerClient();
    std::string palette = "unknown";
    // The name belongs to no palette and must not become the current one.
    client.UpdateNewColorPalette(palette);
    client.UpdateRasterPalette(Raster::ConstructEmpty(Raster::RF, {1, 4, 1}));
    // A render, a variant and colours outside their ranges, and a plane that is not a number. Each
    // has to leave the volume's own value in place.
    Session().shaderRenderID = 77;
    Session().shaderVariant = 1 << 30;
    Session().colorMatrix = {10, -5, 1 << 20, 6};
    Session().cutplanes[0] = glm::vec4(NAN);

    // A uniform of the wrong type, text that ends too early, and 5000 nested brackets, which could
    // exhaust the stack of a parser that calls itself for each level.
    for (const std::string& uniforms : {std::string("{\"Opacity\":[]}"), std::string("[1"), std::string(5000, '[')})
    {
        client.UpdateShaderUniforms(uniforms);
        ApplySession();
    }
    EXPECT_EQ(Opacity(), opacity);
    EXPECT_EQ(volume.GetRenderSchemes()->GetCurrentRenderID(), 0);
    EXPECT_NE(volume.GetRenderSchemes()->GetCurrentPaletteID(), palette);
    EXPECT_EQ(volume.GetColorIdForChannel(0), VoxelProject::Red);
    EXPECT_EQ(volume.GetPlaneCount(), 0);
}

TEST_F(VoxelProjectTest, FollowsTheSessionsProjectsWithPlaceholdersForUnknownOnes)
{
    const fs::path known = TestVolume{.name = "known"}.Write();
    ASSERT_TRUE(GetCore().GetVolumeLibrary()->ImportProject(known));
    // Writes both names as the session would send them. A lone line break stands for no project,
    // as the last announcement shows.
    const auto announce = [&](const std::string& loaded, const std::string& attached) {
        StateSync::WorldState& world = *GetCore().GetWorldState();
        world.m_buffer.SetSlot(StateSync::Sections::OpenedProject, loaded);
        world.m_buffer.SetSlot(StateSync::Sections::AttachedProject, attached);
        world.m_isDirty = true;
        Step(2);
    };

    announce("known", "\n");
    EXPECT_EQ(Volume().GetPathToProjectFile(), known);

    announce("known", "elsewhere");
    // The library has no project called elsewhere, so an empty one is attached in its place under
    // the announced name, and Volume() now gives that placeholder.
    EXPECT_EQ(Volume().GetPathToProjectFile().filename(), "empty.qzg");
    ASSERT_TRUE(GetCore().HasAttachedProject());
    EXPECT_EQ(GetCore().GetAttachedProject()->GetProjectName(), "elsewhere");

    // The number serves as a mark: it would be lost if the repeated announcement opened the
    // placeholder again.
    Volume().SetAltFrameId(7);
    announce("known", "elsewhere");
    EXPECT_EQ(Volume().GetAltFrameId(), 7) << "opened again";

    announce("\n", "\n");
    EXPECT_EQ(GetCore().GetProject(), nullptr);
}

TEST_F(VoxelProjectTest, SavingItsLookGivesTheLibraryEntryAThumbnail)
{
    // Without the box nothing is drawn near the corner, which is expected to be black below.
    ConfigManager::SetBoolVariable("showBoundingBox", false);
    ASSERT_TRUE(App().OpenProjectByPath(TestVolume().Write().string()));
    Step();
    RenderComplete();
    Volume().SaveShaderSettings();

    const auto getEntry = [&] { return GetCore().GetVolumeLibrary()->GetEntry("volume"); };
    // The thumbnail arrives some frames after saving, so the entry is fetched anew in each round.
    ASSERT_TRUE(RunUntil([&] { return !getEntry().thumbnail.empty(); }));
    const Picture thumbnail = ToPicture(PictureFromText(getEntry().thumbnail));
    EXPECT_EQ(thumbnail.size, glm::ivec2(135));
    EXPECT_GT(thumbnail.Center().r, 128);
    EXPECT_EQ(thumbnail.At(2, 2).r, 0);
    EXPECT_EQ(getEntry().dataType, "8-Bit");
}

TEST_F(VoxelProjectTest, TheAttachedVolumeHasItsOwnEntriesAndF5ChoosesIt)
{
    VoxelProject& loaded = Open(k_twoChannels);
    VoxelProject& attached = Attach({.name = "second"});
    attached.SetColorIdForChannel(0, VoxelProject::Orange);
    // Changing the attached volume must leave the loaded one's entry in the session alone.
    EXPECT_EQ(glm::ivec4(Session().colorMatrix).x, VoxelProject::Red);
    EXPECT_EQ(glm::ivec4(Session().attachedColorMatrix).x, VoxelProject::Orange);
    EXPECT_TRUE(GetCore().HasBoundProject());

    TapKey(ZR::KEY_F5);
    // The key makes the attached volume current and also releases the bond between the two.
    EXPECT_EQ(GetCore().GetCurrentProject(), &attached);
    EXPECT_EQ(GetCore().GetPreviousProject(), &loaded);
    EXPECT_FALSE(GetCore().HasBoundProject());

    App().CloseOpenedProject();
    TapKey(ZR::KEY_F5);
    EXPECT_FALSE(GetCore().HasAttachedProject());
    // With no attached project its shared transformation is all zeros, which no real placement is.
    EXPECT_EQ(glm::mat4(Session().attachedProjectTransformation), glm::mat4(0));
}

TEST_F(VoxelProjectTest, SpinsAboutItselfUntilStoppedAndBackspacePutsItBack)
{
    const ITransformation& placement = *Open().GetTransformation();
    TapKey(ZR::KEY_F8);
    // One frame of pi seconds makes a quarter turn, which is half a radian per second.
    Step(1, glm::pi<float>());
    TapKey(ZR::KEY_F9);
    // A further second would turn it by another half radian if F9 had not stopped it.
    Step(1, 1);
    EXPECT_THAT(placement.LocalToWorld({16, 0, 0}), IsClose(glm::vec3(0, -0.5f, 1.2f)));

    TapKey(ZR::KEY_BACKSPACE);
    // The point is back at half a unit to the right of the centre, where it was before the spin.
    EXPECT_THAT(placement.LocalToWorld({16, 0, 0}), IsClose(glm::vec3(0.5f, 0, 1.2f)));
}

TEST_F(VoxelProjectTest, TheBoundingBoxFadesInFiveSeconds)
{
    VoxelProject& volume = Open();
    const auto alphaAfter = [&](float seconds) {
        Step(1, seconds);
        const auto& vertices = volume.GetGrFront()->GetLists().vertices;
        // -1 tells a box that is no longer drawn from one drawn with an alpha of 0.
        return vertices.empty() ? -1 : int(vertices.front().color.a);
    };

    volume.FadeBoundingBox();
    volume.SetBoundingBoxEnabled(false);
    // The times add up over the calls. Half of the five seconds leaves half of 255, cut to 127; at
    // 5.1 seconds the box is still drawn but transparent, and in the next frame it is gone.
    EXPECT_EQ(alphaAfter(2.5f), 127);
    EXPECT_EQ(alphaAfter(2.6f), 0);
    EXPECT_EQ(alphaAfter(0.1f), -1);
}

TEST_F(VoxelProjectTest, ForcedIsotropyMakesVoxelsCubes)
{
    ConfigManager::SetBoolVariable("forceIsotropicity", true);
    Open({.voxelSize = {1, 1, 3}});
    Step();
    // The factors make the sides equal: 1 * 1.1921 and 3 * 0.3974 are both about 1.192.
    EXPECT_THAT(Volume().GetTransformation()->GetCorrection(), IsClose(glm::vec3(1.1921f, 1.1921f, 0.3974f)));
}

TEST_F(VoxelProjectTest, TheNearSideFollowsARightDragAndTheWheelScales)
{
    ITransformation& placement = *Open().GetTransformation();
    placement.SetPosition({0, 0, 1.5f});
    RunFrames();

    SetMouseButton(true, ZR::MOUSE_RIGHT);
    // The drag runs from here to x = 400, which is 100 pixels.
    MoveMouse({300, 200});
    MoveMouse({400, 200});
    SetMouseButton(false, ZR::MOUSE_RIGHT);
    // The button is up, so this move must not turn the volume further.
    MoveMouse({500, 200});
    // Half the ball's radius is 30 degrees.
    EXPECT_THAT(placement.LocalToWorld({0, -16, 0}), IsClose(glm::vec3(0.25f, -0.433f, 1.5f)));

    // The first half notch changes nothing, and the second completes a notch that scales by 1.02.
    // The factor 32 turns the scale into the size of the volume in units.
    for (const float scale : {1.0f, 1.02f})
    {
        Scroll(0.5f);
        Step();
        EXPECT_NEAR(placement.GetScale() * 32, scale, 1e-4f);
    }
}

TEST_F(VoxelProjectTest, ShiftEditsACutPlane)
{
    VoxelProject& volume = Open();
    Step();
    SetKey(ZR::KEY_LEFT_SHIFT, true);
    Step();
    for (int notch = 0; notch < 3; ++notch)
        Scroll(1);
    TapKey(ZR::KEY_SPACE);
    Step();
    SetKey(ZR::KEY_LEFT_SHIFT, false);
    TapKey(ZR::KEY_SPACE);
    Step();

    const glm::vec4 expected(1, 0, 0, -0.66f * 16 * 1.733f);
    EXPECT_THAT(volume.GetPlaneList()[0], IsClose(expected));
    // The edited plane also has to reach the session's first slot, so that peers see it.
    EXPECT_THAT(glm::vec4(Session().cutplanes[0]), IsClose(expected));
}

TEST_F(VoxelProjectTest, TheHeadSlabBeginsAheadOfTheEyesAndHasItsHandsWidth)
{
    ConfigManager::SetBoolVariable("forceIsotropicity", true);
    ConfigManager::SetFloatVariable("slabWidthR", 0.3f);
    VoxelProject& volume = Open({.voxelSize = {1, 2, 3}});
    // Turned and with unequal voxels, so that planes left in world coordinates would miss the
    // points below.
    volume.GetTransformation()->Rotate(glm::rotate(glm::mat4(1), 1.0f, {1, 2, 3}));
    volume.GetSlabManager()->SetEnabled(true);
    volume.GetSlabManager()->SetRightHand(true);
    RunFrames(2);

    const std::vector<glm::vec4> planes = volume.GetPlaneList();
    // The slab reaches from y = -1.1 to -0.8, the 0.3 set above. The points lie 0.01 to either
    // side of both faces.
    for (const auto& [y, isInside] : {std::pair{-1.11f, false}, {-1.09f, true}, {-0.81f, true}, {-0.79f, false}})
    {
        // The planes are in local coordinates, so the point is converted first. It is inside where
        // both planes give a positive value.
        const glm::vec4 point(volume.GetTransformation()->WorldToLocal({0.7f, y, 1}), 1);
        EXPECT_EQ(glm::dot(planes[0], point) > 0 && glm::dot(planes[1], point) > 0, isInside) << y;
    }
}
