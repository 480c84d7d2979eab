/*
 * Checks in exhibit mode when the screen saver starts and stops, which projects it shows, and how
 * it plays the room's tour. The tests let time pass in steps and move the scripted head, which is
 * what wakes the saver.
 */
#include "vrselector/screensaver.h"

#include "configsettings/configmanager.h"
#include "datalibraries/volumelibrary.h"
#include "keyframes/keyframemanager.h"
#include "room/roommanager.h"
#include "stage/dronecamera.h"
#include "support/application/headsettest.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrscene/zrscenenode.h"

namespace
{
class ScreenSaverTest : public HeadsetTest
{
protected:
    ScreenSaverTest() { Saver().SetIsExhibitMode(true); }

    ScreenSaver& Saver() { return *GetCore().GetScreenSaver(); }

    void AddToLibrary(const std::string& name, const std::string& notes)
    {
        VolumeLibrary& library = *GetCore().GetVolumeLibrary();
        VolumeLibrary::LibraryEntry entry =
            library.CreateEntryFromPath(TestVolume{.name = name}.Write().string(), name);
        // The notes are the text in which the saver looks for its keywords.
        entry.notes = notes;
        library.PutEntry(entry);
    }

    std::string ShownAfter(float seconds)
    {
        Step(1, seconds);
        // These extra steps give a change of project time to finish before the name is read.
        Step(3);
        return GetCore().GetProject() ? GetCore().GetProject()->GetProjectName() : "";
    }
};

TEST_F(ScreenSaverTest, StartsWhenTheHeadsetLiesStillAndStopsWhenItIsPickedUp)
{
    Step(20, 1);
    EXPECT_FALSE(Saver().GetIsScreenSaverOn()) << "Never on the desktop";

    EnterVR();
    const auto moveHead = [&](float metres) {
        m_headset.head.position.x += metres;
        Step(2);
    };
    Step(14, 1);
    // Six millimetres count as movement and restart the wait: 28 seconds have passed by the next
    // check, but just 14 since the move.
    moveHead(0.006f);
    Step(14, 1);
    EXPECT_FALSE(Saver().GetIsScreenSaverOn());
    Step(1, 1);
    EXPECT_TRUE(Saver().GetIsScreenSaverOn());

    moveHead(0.04f);
    EXPECT_TRUE(Saver().GetIsScreenSaverOn());
    // Movement adds up from where the headset lay: 0.04 m is not enough, but 0.04 + 0.02 is.
    moveHead(0.02f);
    EXPECT_FALSE(Saver().GetIsScreenSaverOn());
}

TEST_F(ScreenSaverTest, ShowsTheProjectsWithAKeywordInTurn)
{
    AddToLibrary("a", "mouse brain");
    AddToLibrary("b", "Brain");
    AddToLibrary("c", "heart");
    ConfigManager::SetStringVariable("exhibitModeKeywords", "brain, heart");
    Open({.name = "not in the library"});
    EnterVR();

    EXPECT_EQ(ShownAfter(15), "not in the library");
    // A project stays for more than 37 seconds and gives way by 38. "b" is skipped because its
    // "Brain" differs in case from the keyword, so "a" and "c" alternate.
    EXPECT_EQ(ShownAfter(38), "a");
    EXPECT_EQ(ShownAfter(37), "a");
    EXPECT_EQ(ShownAfter(1), "c");
    EXPECT_EQ(ShownAfter(38), "a");
    RunFrames();
}
TEST_F(ScreenSaverTest, PlaysTheRoomsIntroTourWithTheDroneOff)
{
    Open();
    EnterVR();
    KeyFrameManager& keyFrames = *GetCore().GetKeyFrameManager();
    DroneCamera& drone = *GetCore().GetDroneCamera();
    drone.SetShouldEnableDrone();
    Step(15, 1);
    ASSERT_TRUE(Saver().GetIsScreenSaverOn());
    EXPECT_FALSE(drone.GetIsDroneEnabled());
    EXPECT_TRUE(keyFrames.GetPlayIntroSequence());

    // The show moves the camera that the monitor shows, not the headset's world.
    keyFrames.SetTime(6000, false);
    // A step of no time applies the new tour position without moving past it.
    Step(1, 0);
    const glm::mat4 camera = GetCore().GetRoom()->GetNode()->FindNode("Camera_002")->GetWorldMatrix();
    EXPECT_NEAR(glm::distance(GetCore().GetCamera()->GetPosition(), glm::vec3(camera[3])), 0, 1e-4);

    m_headset.head.position.x += 0.1f;
    Step(2);
    EXPECT_FALSE(Saver().GetIsScreenSaverOn());
    EXPECT_FALSE(keyFrames.GetPlayIntroSequence());
    // Waking the saver also rewinds the tour.
    EXPECT_EQ(keyFrames.GetTime(), 0);
}
} // namespace
