#include "capture/capturemanager.h"
#include "keyframes/keyframemanager.h"
#include "narration/narrationplayer.h"
#include "stage/dronecamera.h"
#include "support/application/headsettest.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrscene/zrscenenode.h"

#include <gmock/gmock.h>

namespace
{
class Drone : public VolumeTest
{
protected:
    DroneCamera& Camera() { return *GetCore().GetDroneCamera(); }
    CaptureManager& Capture() { return *GetCore().GetCaptureManager(); }
};

TEST_F(Drone, TakesOverTheCaptureOnlyWhenNothingElseIsCaptured)
{
    bool thumbnailArrived = false;
    Capture().SetReciever(
        std::make_shared<CaptureCallbackReceiver>(glm::ivec2(32), false, [&](Raster) { thumbnailArrived = true; }));
    Camera().SetDroneEnabled(true);
    EXPECT_TRUE(Camera().GetIsDroneEnabled());
    EXPECT_NE(Capture().GetCaptureReceiver(), Camera().GetCaptureReceiver());

    ASSERT_TRUE(RunUntil([&] { return Capture().GetCaptureReceiver() == Camera().GetCaptureReceiver(); }));
    EXPECT_TRUE(thumbnailArrived);

    Camera().SetDroneEnabled(false);
    EXPECT_EQ(Capture().GetCaptureReceiver(), nullptr);

    // Another capture is not the drone's to end.
    const auto other = std::make_shared<CaptureCallbackReceiver>(glm::ivec2(32), false, [](Raster) {});
    Camera().SetDroneEnabled(true);
    Capture().SetReciever(other);
    Camera().SetDroneEnabled(false);
    EXPECT_EQ(Capture().GetCaptureReceiver(), other);
}

TEST_F(Drone, CannotBeSwitchedOnDuringAFilm)
{
    GetCore().GetKeyFrameManager()->SetIsCapturing(true);
    Camera().SetDroneEnabled(true);
    Camera().SetShouldEnableDrone();
    Step();
    EXPECT_FALSE(Camera().GetIsDroneEnabled());
}

TEST_F(Drone, FilmsFromItsPlaceTowardsTheHead)
{
    Open();
    Camera().SetDronePosition({1, 1, 1.5f});
    Camera().SetShouldEnableDrone();
    Step(3);
    ASSERT_TRUE(Camera().GetIsDroneEnabled());

    const glm::vec3 head = GetCore().GetVRWorldTransform()->GetHeadPosition();
    const ZR::Camera& camera = *GetCore().GetCamera();
    EXPECT_EQ(camera.GetPosition(), glm::vec3(1, 1, 1.5f));
    EXPECT_NEAR(glm::distance(camera.GetDirection(), glm::normalize(head - glm::vec3(1, 1, 1.5f))), 0, 1e-5);
    const glm::mat4 transform = Camera().GetTransform();
    EXPECT_NEAR(glm::distance(glm::vec3(transform[2]), camera.GetDirection()), 0, 1e-5);
    EXPECT_NEAR(transform[0].z, 0, 1e-6) << "the right axis stays level";
}

TEST_F(Drone, StaysWhereItWasWhileANarrationIsRecorded)
{
    Open();
    Camera().SetDronePosition({1, 1, 1.5f});
    Camera().SetShouldEnableDrone();
    Step(3);
    NarrationPlayer& player = *GetCore().GetNarrationPlayer();
    player.RecordWithCountdown("drone");
    ASSERT_TRUE(StepUntil([&] { return player.GetState() == NarrationPlayer::Recording; }));
    Camera().SetDronePosition({-1, 2, 1});
    Step();
    EXPECT_EQ(Camera().GetDronePosition(), glm::vec3(1, 1, 1.5f));
    EXPECT_EQ(GetCore().GetCamera()->GetPosition(), glm::vec3(1, 1, 1.5f));

    ASSERT_TRUE(player.StopRecording());
    Camera().SetDronePosition({-1, 2, 1});
    Step();
    EXPECT_EQ(Camera().GetDronePosition(), glm::vec3(-1, 2, 1)) << "free again once the recording ends";
}

TEST_F(Drone, HidesWhenTooNearTheHead)
{
    Camera().SetShouldEnableDrone();
    Step();
    const glm::vec3 head = GetCore().GetVRWorldTransform()->GetHeadPosition();
    for (const auto& [distance, visible] : {std::pair{0.39f, false}, {0.4f, true}})
    {
        Camera().SetDronePosition(head + glm::vec3(distance, 0, 0));
        Step(2);
        EXPECT_EQ(Camera().GetNode()->m_visible, visible) << distance;
    }
}

TEST_F(Drone, StraightAboveItsFocusItKeepsAFiniteFrame)
{
    Camera().SetShouldEnableDrone();
    Step();
    const glm::vec3 head = GetCore().GetVRWorldTransform()->GetHeadPosition();
    for (const glm::vec3 position : {head + glm::vec3(0, 0, 1), head - glm::vec3(0, 0, 1), head})
    {
        Camera().SetDronePosition(position);
        Step();
        const glm::mat4 transform = Camera().GetTransform();
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                EXPECT_TRUE(std::isfinite(transform[column][row])) << column << row;
        EXPECT_TRUE(std::isfinite(GetCore().GetCamera()->GetDirection().x));
    }
}
class DroneInHeadset : public HeadsetTest
{
};

TEST_F(DroneInHeadset, ItsModelFacesThePresenterWithItsLens)
{
    Open();
    HideSurroundings();
    EnterVR();
    const glm::vec3 head = GetCore().GetVRWorldTransform()->GetHeadPosition();
    const glm::vec3 place = head + glm::vec3(0.05f, 0.45f, 0);
    const Picture before = SeeWith(Left);

    DroneCamera& drone = *GetCore().GetDroneCamera();
    drone.SetDronePosition(place);
    drone.SetShouldEnableDrone();
    Step(3);
    ASSERT_TRUE(drone.GetIsDroneEnabled());
    const Picture seen = SeeWith(Left);
    seen.Save("drone_in_headset");
    int changed = 0, lens = 0;
    for (int y = 0; y < seen.size.y; ++y)
        for (int x = 0; x < seen.size.x; ++x)
        {
            const glm::ivec4 pixel = seen.At(x, y);
            changed += pixel != before.At(x, y);
            lens += pixel.b > pixel.r + 60 && before.At(x, y) != pixel;
        }
    EXPECT_GT(changed, 100) << "the body";
    EXPECT_GT(lens, 10) << "the lens's glass, which only shows from the front";
}
} // namespace
