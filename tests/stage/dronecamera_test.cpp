/*
 * Checks where the drone camera films from, whose head it looks at, when its model and mirror
 * show, and who holds the capture while it runs. SetDroneEnabled takes effect at once, whereas
 * SetShouldEnableDrone leaves a request that the next steps carry out. The drone shares the
 * capture manager's single receiver with thumbnails and key frame films, so the tests compare
 * receivers to see whose turn it is. Step advances the application without drawing; RunFrames
 * draws as well, which a fresh last raster needs. The drone hides when it is closer than 0.4 to
 * the head it follows, so tests that need it in sight place it farther away.
 */
#include "avatarmanager/avatarmanager.h"
#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
#include "capture/keyframecapturereceiver.h"
#include "configsettings/configmanager.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/worldstatetrack.h"
#include "narration/narrationplayer.h"
#include "stage/dronecamera.h"
#include "stage/imagerender.h"
#include "stage/texturebytes.h"
#include "support/application/headsettest.h"
#include "support/application/testavatar.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace
{
/// Three bytes a pixel, rows from the bottom, without padding.
std::string RgbOf(const Raster& raster)
{
    std::string bytes;
    // Rows are copied one at a time, width times three bytes each, so any padding at the end of a
    // raster's row stays out of the string.
    for (int y = 0; y < raster.GetSize().y; ++y)
        bytes.append(reinterpret_cast<const char*>(raster.Row<uint8_t>(y)), size_t(raster.GetSize().x) * 3);
    return bytes;
}

class Drone : public VolumeTest
{
protected:
    DroneCamera& Camera() { return *GetCore().GetDroneCamera(); }
    CaptureManager& Capture() { return *GetCore().GetCaptureManager(); }
};

TEST_F(Drone, TakesOverTheCaptureOnlyWhenNothingElseIsCaptured)
{
    // Set by the callback when the picture is delivered, which shows that the thumbnail was
    // finished and not cut off by the drone.
    bool thumbnailArrived = false;
    Capture().SetReciever(
        std::make_shared<CaptureCallbackReceiver>(glm::ivec2(32), false, [&](Raster) { thumbnailArrived = true; }));
    // Enabling succeeds at once even though the thumbnail still holds the capture; only the
    // takeover has to wait until the receiver is free.
    Camera().SetDroneEnabled(true);
    EXPECT_TRUE(Camera().GetIsDroneEnabled());
    EXPECT_NE(Capture().GetCaptureReceiver(), Camera().GetCaptureReceiver());

    ASSERT_TRUE(RunUntil([&] { return Capture().GetCaptureReceiver() == Camera().GetCaptureReceiver(); }));
    EXPECT_TRUE(thumbnailArrived);

    Camera().SetDroneEnabled(false);
    EXPECT_EQ(Capture().GetCaptureReceiver(), nullptr);

    // Another capture is not the drone's to end.
    const auto other = std::make_shared<CaptureCallbackReceiver>(glm::ivec2(32), false, [](Raster) {});
    // The other receiver is set after the drone is on, so switching the drone off must compare
    // receivers and not simply clear whatever is there.
    Camera().SetDroneEnabled(true);
    Capture().SetReciever(other);
    Camera().SetDroneEnabled(false);
    EXPECT_EQ(Capture().GetCaptureReceiver(), other);
}

TEST_F(Drone, TakesTheCaptureBackAfterAKeyFrameFilm)
{
    ConfigManager::SetIntVariable("videoCaptureResolution", 240);
    Open();
    Camera().SetShouldEnableDrone();
    Step();
    // The film has to interrupt a drone that really holds the capture, otherwise getting it back
    // afterwards would prove nothing.
    ASSERT_EQ(Capture().GetCaptureReceiver(), Camera().GetCaptureReceiver());

    KeyFrameManager& keyFrames = *GetCore().GetKeyFrameManager();
    // Two key frames, at 0 and 200, give the track a length; GetEndTime then passes its end to the
    // film.
    for (const int start : {0, 200})
        keyFrames.GetWorldStateTrack().AddWorldStateKeyFrame(start, 0, true);
    StartKeyFrameFilm(GetCore(), "film/short", keyFrames.GetEndTime());
    // Waiting for the start comes first: before the film begins GetIsCapturing is still false, and
    // the wait for the end would succeed immediately.
    ASSERT_TRUE(RunUntil([&] { return keyFrames.GetIsCapturing(); }));
    EXPECT_NE(Capture().GetCaptureReceiver(), Camera().GetCaptureReceiver());
    ASSERT_TRUE(RunUntil([&] { return !keyFrames.GetIsCapturing(); }));
    EXPECT_EQ(Capture().GetCaptureReceiver(), Camera().GetCaptureReceiver());
}

TEST_F(Drone, CannotBeSwitchedOnDuringAFilm)
{
    // The flag alone stands in for a running film. Both ways of switching on are tried, and the
    // step gives the postponed request its chance to be carried out, so it too must be refused.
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
    // The position is compared exactly because it is passed through unchanged, while the direction
    // is computed and gets a tolerance.
    EXPECT_EQ(camera.GetPosition(), glm::vec3(1, 1, 1.5f));
    EXPECT_NEAR(glm::distance(camera.GetDirection(), glm::normalize(head - glm::vec3(1, 1, 1.5f))), 0, 1e-5);
    const glm::mat4 transform = Camera().GetTransform();
    // The third column of the drone's transform is its viewing direction and the first its right
    // axis. Since z points up, a right axis with z = 0 means that the picture does not tilt.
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
    // The countdown runs first, and the position is locked only once the player is recording, so
    // the move must not be tried before this state is reached.
    ASSERT_TRUE(StepUntil([&] { return player.GetState() == NarrationPlayer::Recording; }));
    // The setter is called as usual during the recording, but after the step both the drone and
    // the application's camera are still at the old place.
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
    // The limit itself counts as far enough: 0.39 hides the model, 0.4 shows it. The offset is
    // sideways only, so the distance is exactly the x offset.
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
    // Above and below the head the view runs parallel to the vertical, so their cross product has
    // no length; at the head itself the view has none. Normalizing such a vector would give NaN in
    // the transform.
    for (const glm::vec3 position : {head + glm::vec3(0, 0, 1), head - glm::vec3(0, 0, 1), head})
    {
        Camera().SetDronePosition(position);
        Step();
        const glm::mat4 transform = Camera().GetTransform();
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                EXPECT_TRUE(std::isfinite(transform[column][row])) << column << row;
        // One component is enough here, because normalizing a zero vector spoils all three
        // together.
        EXPECT_TRUE(std::isfinite(GetCore().GetCamera()->GetDirection().x));
    }
}

/// The test avatar's green, as the drone's film, which is not corrected for the screen, holds it.
bool IsAvatarGreen(glm::ivec4 pixel) { return pixel.g > 100 && pixel.g > 3 * pixel.r && pixel.g > 3 * pixel.b; }

TEST_F(Drone, FilmsTheUserWithTheAvatarTheyChose)
{
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("avatars", ZR::Location::LocalAppData);
    fs::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the application opens.
    std::ofstream(folder / "avatar.glb", std::ios::binary) << MakeTestAvatar();
    Open();
    HideSurroundings();
    const glm::vec3 head = GetCore().GetVRWorldTransform()->GetHeadPosition();
    // The place is 1.5 in front of the head and 0.6 above it, about 1.62 away, so the head is seen
    // from the front and slightly from above.
    Camera().SetDronePosition(head + glm::vec3(0, 1.5f, 0.6f));
    Camera().SetShouldEnableDrone();
    RunFrames(4);
    const Picture builtIn = ToPicture(Capture().GetLastRaster());
    builtIn.Save("drone_films_built_in_head");
    // The file already exists, yet the built-in head is drawn until AddModel is called. No green
    // now means that green counted later comes from the model.
    EXPECT_EQ(builtIn.Count(IsAvatarGreen), 0);

    AvatarManager& avatars = *GetCore().GetAvatarManager();
    avatars.AddModel(AvatarManager::k_ownSlot);
    // The model becomes available some steps after the request, so the frames to be compared are
    // drawn only after this wait.
    ASSERT_TRUE(StepUntil([&] { return avatars.HasUserAvatar(AvatarManager::k_ownSlot); }));
    RunFrames(3);
    EXPECT_TRUE(Camera().GetShouldDrawAvatarMesh());
    const Picture model = ToPicture(Capture().GetLastRaster());
    model.Save("drone_films_avatar");
    EXPECT_GT(model.Count(IsAvatarGreen), 1000) << "the model instead of the drawn head";

    // A model has no antenna of its own; at a party it gets the drawn head's, in the user's colour.
    const auto isRed = [](glm::ivec4 pixel) { return pixel.r > 100 && pixel.r > 3 * pixel.g && pixel.r > 3 * pixel.b; };
    EXPECT_EQ(model.Count(isRed), 0);
    // Opaque pure red in ARGB order. The value exceeds the positive range of a signed 32-bit
    // integer, hence the cast.
    ConfigManager::SetIntVariable("avatarColorARGB", int32_t(0xFFFF0000));
    ConfigManager::SetIntVariable("avatarEmotion", Avatar::Party);
    RunFrames(2);
    const Picture party = ToPicture(Capture().GetLastRaster());
    party.Save("drone_films_avatar_party");
    EXPECT_GT(party.Count(isRed), 20);
}

// Adds nothing to HeadsetTest but a suite name; each of its tests opens the application and then
// enters VR.
class DroneInHeadset : public HeadsetTest
{
};

TEST_F(DroneInHeadset, ItsModelFacesThePresenterWithItsLens)
{
    Open();
    HideSurroundings();
    EnterVR();
    const glm::vec3 head = GetCore().GetVRWorldTransform()->GetHeadPosition();
    // The distance is the root of 0.05² + 0.45², about 0.453, just beyond the 0.4 at which the
    // model would be hidden.
    const glm::vec3 place = head + glm::vec3(0.05f, 0.45f, 0);
    // Taken before the drone is switched on, with the same eye and head pose, so that differing
    // pixels can be put down to the drone.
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
            // Blue must exceed red by more than 60 and the pixel must have changed, so blue that
            // was in the view beforehand is not counted as lens.
            lens += pixel.b > pixel.r + 60 && before.At(x, y) != pixel;
        }
    EXPECT_GT(changed, 100) << "the body";
    EXPECT_GT(lens, 10) << "the lens's glass, which only shows from the front";
}

TEST_F(DroneInHeadset, TheWindowShowsWhatItFilmsInPlaceOfTheHeadsetsView)
{
    Open();
    HideSurroundings();
    EnterVR();
    DroneCamera& drone = *GetCore().GetDroneCamera();
    drone.SetDronePosition(GetCore().GetVRWorldTransform()->GetHeadPosition() + glm::vec3(0, 0.8f, 0.2f));
    drone.SetShouldEnableDrone();
    RunFrames(4);
    ASSERT_TRUE(drone.GetIsDroneEnabled());
    const Picture window = Screenshot();
    window.Save("drone_window");
    const Picture film = ToPicture(GetCore().GetCaptureManager()->GetLastRaster());
    // The pixel comparison needs equal sizes. It then tolerates differences in fewer than one
    // pixel in fifty, for example 2,000 of 100,000.
    ASSERT_EQ(window.size, film.size);
    // Only the window's own overlay differs.
    EXPECT_LT(window.CountDifferent(film, 2), int(film.pixels.size() / 50));
}

/// A narration that plays alone shows its narrator: the drone looks at, and keeps its distance from, the recorded head.
TEST_F(DroneInHeadset, WhileANarrationPlaysItFollowsTheNarratorsHead)
{
    Open();
    EnterVR();
    NarrationPlayer& player = *GetCore().GetNarrationPlayer();
    player.RecordWithCountdown("narrator");
    ASSERT_TRUE(StepUntil([&] { return player.GetState() == NarrationPlayer::Recording; }));
    // The head is shared as it is drawn.
    RunFrames(30);
    // A copy of the head's position while recording; the reference to the world transform taken
    // below keeps giving the current head instead.
    const glm::vec3 narrator = GetCore().GetVRWorldTransform()->GetHeadPosition();
    ASSERT_TRUE(player.StopRecording());
    player.SaveRecording();

    const ZR::VRWorldTransform& world = *GetCore().GetVRWorldTransform();
    DroneCamera& drone = *GetCore().GetDroneCamera();
    drone.SetShouldEnableDrone();
    ASSERT_TRUE(player.Play("narrator"));
    RunFrames(3);
    // The replay puts the viewer where the narrator stood; the viewer then steps aside.
    MoveHead(world.GetHeadPosition() + glm::vec3(1, 0, 0));
    RunFrames(2);
    ASSERT_EQ(player.GetState(), NarrationPlayer::Playing);
    // The two heads must be clearly apart, otherwise a drone looking at the viewer would pass for
    // one looking at the narrator.
    ASSERT_GT(glm::distance(world.GetHeadPosition(), narrator), 0.8f);
    EXPECT_NEAR(glm::distance(drone.GetFocusPoint(), narrator), 0, 1e-4);

    // Both places are 0.39 above a head, inside the limit of 0.4. Only the narrator's head may
    // hide the drone, so beside the viewer it stays visible.
    for (const auto& [head, visible] : {std::pair{narrator, false}, {world.GetHeadPosition(), true}})
    {
        drone.SetDronePosition(head + glm::vec3(0, 0.39f, 0));
        Step(2);
        EXPECT_EQ(drone.GetNode()->m_visible, visible) << "too near the narrator, not the viewer";
    }

    ASSERT_TRUE(player.StopPlaying());
    Step();
    EXPECT_NEAR(glm::distance(drone.GetFocusPoint(), world.GetHeadPosition()), 0, 1e-4) << "live again";
}

TEST_F(DroneInHeadset, ItsMirrorShowsWhatItFilmsAboveIt)
{
    Open();
    EnterVR();
    // This copy of the entries lives until the end of the test and keeps the mirror alive for the
    // reference taken from it.
    const std::vector<ImageRender::Entry> mirrors = GetCore().GetImageRender()->GetImagesOfKind(ImageItem::Mirror);
    ASSERT_EQ(mirrors.size(), 1u);
    ImageItem& mirror = *mirrors.front().second;

    DroneCamera& drone = *GetCore().GetDroneCamera();
    const glm::vec3 head = GetCore().GetVRWorldTransform()->GetHeadPosition();
    drone.SetDronePosition(head + glm::vec3(0.3f, 0.8f, 0));
    drone.SetShouldEnableDrone();
    RunFrames(4);
    ASSERT_TRUE(drone.GetIsDroneEnabled());
    EXPECT_TRUE(mirror.GetVisible());
    const glm::ivec2 filmed(GetCore().GetCaptureManager()->GetLastRaster().GetSize());
    // An empty raster would make the size comparisons below hold without any frame having been
    // filmed.
    ASSERT_GT(filmed.x, 0);
    EXPECT_EQ(mirror.GetSize(), glm::vec2(filmed));
    EXPECT_EQ(glm::ivec2(mirror.GetTexture()->m_width, mirror.GetTexture()->m_height), filmed);
    // An update without drawing shows the last frame filmed.
    Step();
    const Raster& last = GetCore().GetCaptureManager()->GetLastRaster();
    // RgbOf reads three bytes a pixel, so the raster must have exactly three channels before the
    // bytes are compared.
    ASSERT_EQ(last.GetChannelCount(), 3);
    EXPECT_TRUE(ReadTexture(*mirror.GetTexture(), 3) == RgbOf(last)) << "the mirror shows the last frame byte for byte";

    // Upright and facing the presenter, lifted by its own height and 0.01 above the drone, a little behind it.
    const glm::mat4 frame = drone.GetTransform();
    const glm::vec3 up(frame[1]), forward(frame[2]);
    // The longer side of the picture measures 0.1 and the other keeps the proportion. A film of
    // 160 by 90 would give a height of 0.05625 and thus a lift of 0.06625.
    const float height = 0.1f * float(filmed.y) / float(glm::max(filmed.x, filmed.y));
    const glm::vec3 anchor = drone.GetDronePosition() - 0.075f * forward + (0.01f + height) * up;
    EXPECT_NEAR(glm::distance(mirror.GetPosition(), anchor), 0, 1e-4);
    // The mirror's second axis follows the drone's view and its third the drone's up, a different
    // order from the drone's own transform.
    EXPECT_NEAR(glm::distance(glm::vec3(mirror.GetRotation()[1]), forward), 0, 1e-5);
    EXPECT_NEAR(glm::distance(glm::vec3(mirror.GetRotation()[2]), up), 0, 1e-5);

    drone.SetDronePosition(head + glm::vec3(0.1f, 0.5f, 0));
    LookAt(head + glm::vec3(0.1f, 0.5f, 0.05f));
    RunFrames(3);
    SeeWith(Left).Save("drone_mirror");

    // Now about 0.283 from the head, inside the limit of 0.4, so the mirror disappears together
    // with the drone's model.
    drone.SetDronePosition(head + glm::vec3(0.2f, 0.2f, 0));
    RunFrames(2);
    EXPECT_FALSE(mirror.GetVisible()) << "too near the head";
    drone.SetDroneEnabled(false);
    RunFrames(1);
    EXPECT_FALSE(mirror.GetVisible());
}
} // namespace
