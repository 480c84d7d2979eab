/*
 * Steps the application by one frame. The connection and the viewer come first, then displays and
 * scene, then what goes out to the session, and last the interface, the device and the viewer's
 * place in the world. The stages share the session's world state, whose dirty flag is cleared at
 * the end so that the stages before it can react to the same change. Changes of user, connection,
 * drone camera and tracking space are found by comparing with a remembered value.
 */
#include "application/frameupdater.h"

#include "application/monitorlaser.h"
#include "application/roomtext.h"
#include "application/usergeometrysync.h"
#include "audio/scene/audioscene.h"
#include "avatarmanager/avatarmanager.h"
#include "aws/s3handler.h"
#include "capture/capturemanager.h"
#include "capture/capturesettings.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"
#include "handheld/confirmationprompt.h"
#include "handheld/flipmenu.h"
#include "handheld/tablet.h"
#include "handheld/wristwatch.h"
#include "hud/hud.h"
#include "interactiveobject/objectscene.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "narration/narrationplayer.h"
#include "online/dde/ddehandler.h"
#include "presentations/learningmodulestate.h"
#include "presentations/presentationmanager.h"
#include "qzapplication.h"
#include "room/roommanager.h"
#include "room/seating.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "stage/confettimanager.h"
#include "stage/dronecamera.h"
#include "stage/imagearc.h"
#include "stage/imagerender.h"
#include "stage/podium.h"
#include "stage/preview.h"
#include "stage/teleprompter.h"
#include "statesync/worldstate.h"
#include "taskmanager/taskmanager.h"
#include "toolchain/hands.h"
#include "toolchain/toolchain.h"
#include "tutorial/tutorial.h"
#include "usagereporter/usagereporter.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/screensaver.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/camerafreeflightcontroller.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrstats/renderstats.h"

#include <utility>

// UpdateConnection has to precede ShareWithSession, which reads the client state it stores.
// FollowDroneCamera comes after SitAtMirrorTable, so in a frame where both apply the drone's
// placement stands.
void FrameUpdater::Update(float seconds, const ZR::ScreenBufferSizes& screenSizes, glm::ivec2 dpi)
{
    m_app.GetUsageReporter()->Update(seconds);
    UpdateConnection(seconds);
    UpdateViewer(seconds);
    UpdateDisplays(seconds);
    UpdateHandHeld(seconds);
    UpdateScene(seconds);
    ShareWithSession(seconds);
    UpdateInterface(seconds, screenSizes, dpi);
    UpdateDevice(seconds);
    SitAtMirrorTable();
    FollowDroneCamera();
    FollowTrackingSpace();
    m_core.GetS3Handler()->Update();
    TakeLaunchLinks();

    // Everyone has now had the chance to take in what the session changed. A capture applies its own states, which
    // must stay applied from one video frame to the next, and a restored narration waits for its projects to open.
    if (!m_core.GetKeyFrameManager()->GetIsCapturing() && !m_core.GetNarrationPlayer()->GetIsRestoringState())
        m_core.GetWorldState()->m_isDirty = false;
}

void FrameUpdater::UpdateConnection(float seconds)
{
    MultiplayerClient& client = *m_core.GetMultiplayerClient();
    client.Update(seconds);
    m_core.GetConfettiManager()->Update(seconds);
    if (client.GetShowTCPWarning())
    {
        m_core.GetHUD()->ShowMessage("Check Firewall (TCP)", 5000);
        client.SetShowTCPWarning(false);
    }

    const int userId = client.GetUserId();
    const bool isRecording = m_core.GetNarrationPlayer()->GetState() == NarrationPlayer::Recording;
    // The new id is stored before the other conditions are looked at, so a change is used up even
    // when it has no effect. Going from -1 to 5 resets the camera transformation, going from 5 to
    // -1 does not, and a change during a recording is not made up for afterwards.
    if (std::exchange(m_lastUserId, userId) != userId && userId != -1 && !isRecording)
        m_core.GetKeyFrameManager()->ResetCameraTransformation();

    const MultiplayerClient::State previous = std::exchange(m_lastClientState, client.GetState());
    if (previous == client.GetState())
        return;
    // Runs once for each time the connection ends. UpdateDisplays copies the menu state only while
    // connected, so both values have to be cleared here or the last mirrored menu would stay.
    if (previous == MultiplayerClient::Connected)
    {
        m_core.GetWorldState()->Values().narrationMenuState = 0;
        m_core.GetMenuStateMachine()->SetMirrorMenuState(0);
    }
}

/// Whether mouse and keys move the viewer and the volume.
bool FrameUpdater::IsMouseFree() const
{
    return !m_core.GetVRSelector()->ShouldUseVirtualDisplay() && !m_core.GetMenuStateMachine()->AreMenusOpen();
}

void FrameUpdater::UpdateDisplays(float seconds)
{
    VirtualDisplay& display = *m_core.GetVirtualDisplay();
    const bool inHeadset = m_core.GetVRSelector()->ShouldUseVirtualDisplay();
    display.SetMode(inHeadset ? VirtualDisplay::Curved : VirtualDisplay::ScreenSpace);
    display.Update(seconds);

    // A narration replays its own menus.
    const NarrationPlayer::State narration = m_core.GetNarrationPlayer()->GetState();
    const bool isNarrationPlaying = narration == NarrationPlayer::Playing || narration == NarrationPlayer::Paused;
    if (m_core.GetMultiplayerClient()->GetState() == MultiplayerClient::Connected && !isNarrationPlaying)
        m_core.GetMenuStateMachine()->SetMirrorMenuState(m_core.GetWorldState()->Values().narrationMenuState);
}

/// The watch and its flip menu follow the wrist that the settings name, once its controller is there.
void FrameUpdater::UpdateHandHeld(float seconds)
{
    Wristwatch& watch = *m_core.GetWristwatch();
    FlipMenu& flipMenu = *m_core.GetFlipMenu();
    watch.SetHeadsetType(Hands::GetHeadsetType(m_core));
    m_app.GetToolchain()->UpdateWristWidgets();

    m_core.GetTablet()->Update(seconds);
    m_core.GetConfirmationPrompt()->Update();
    flipMenu.Update(seconds);
    watch.Update();
}

void FrameUpdater::UpdateViewer(float seconds)
{
    m_core.GetVRWorldTransform()->Update(seconds);
    m_freeFlight.SetInputBlocked(!IsMouseFree());

    m_core.GetObjectScene()->PurgeUnreferencedObjects();
    ZR::RenderStats::Get().EndFrame(seconds);
    TaskManager::GetInstance().ProcessMainThreadTasks();
    m_freeFlight.Update(seconds, false);
}

void FrameUpdater::UpdateAudio(float seconds)
{
    AudioScene& audio = *m_core.GetAudioScene();
    audio.Update(seconds);
    const NarrationPlayer::State narration = m_core.GetNarrationPlayer()->GetState();
    const bool isNarrationPlaying = narration == NarrationPlayer::Playing || narration == NarrationPlayer::Paused;
    // Outside a narration or a session the listener stays where it was last put, though the sounds
    // have been stepped by then.
    if (!isNarrationPlaying && m_core.GetMultiplayerClient()->GetState() != MultiplayerClient::Connected)
        return;
    const ZR::Camera& camera = *m_core.GetCamera();
    // UpdateDevice stores the head position later in the frame, so this is not yet the current
    // frame's reading.
    audio.SetListenerPosition(m_core.GetVRWorldTransform()->GetHeadPosition());
    audio.SetListenerOrientation(camera.GetDirection(), camera.GetUp());
}

void FrameUpdater::UpdateScene(float seconds)
{
    const bool isCapturing = m_core.GetKeyFrameManager()->GetIsCapturing();
    NarrationPlayer& narration = *m_core.GetNarrationPlayer();
    UpdateAudio(seconds);
    // A capture steps the narration itself, once for each video frame.
    if (!isCapturing)
    {
        narration.Update(seconds);
        m_core.GetLearningModuleState()->Update(seconds);
    }
    m_core.GetPresentationManager()->Update(seconds);
    // During a capture the projects follow the session only while a narration plays. A paused one
    // does not count here, unlike in UpdateAudio and UpdateDisplays.
    if (!isCapturing || narration.GetState() == NarrationPlayer::Playing)
        m_projects.FollowSession();
    m_core.GetCaptureManager()->Update(seconds);
    UpdateProps(seconds);
    m_core.GetSupplementalFileManager()->Update(seconds);
    m_core.GetAvatarManager()->Update(seconds);
    RoomText::PushWelcome(m_core);
    m_projects.Update(seconds, IsMouseFree());
    if (m_core.GetScreenSaver()->GetIsExhibitMode())
        m_core.GetScreenSaver()->Update(seconds);
}

/// The presenter's props: the installed preview fills the image arc, which lays out what the image render draws.
void FrameUpdater::UpdateProps(float seconds)
{
    m_core.GetPodium()->Update(seconds);
    m_core.GetPreview()->RefreshIfNeeded();
    m_core.GetImageArc()->Update();
    m_core.GetImageRender()->Update();
}

void FrameUpdater::ShareWithSession(float seconds)
{
    RoomText::PushSession(m_core);
    m_projects.ExchangeTransforms();
    if (m_core.GetVRSelector()->ShouldUseVirtualDisplay() || m_lastClientState == MultiplayerClient::Connected)
        m_app.GetToolchain()->Update(seconds);
    m_core.GetUserGeometrySync()->Send();
    m_core.GetUserGeometrySync()->Replay();
}

void FrameUpdater::UpdateInterface(float seconds, const ZR::ScreenBufferSizes& screenSizes, glm::ivec2 dpi)
{
    m_core.GetMenuStateMachine()->Update(seconds, m_core.GetCamera());
    m_core.GetRoom()->Update(seconds);
    m_core.GetDroneCamera()->Update();
    m_core.GetTeleprompter()->Update(seconds);
    ZR::ScreenBufferSizes sizes = screenSizes;
    // 72 over the dots per inch is the size of a dot in points: 96 dpi gives 0.75 and 144 gives
    // 0.5, separately for x and y. A dpi of 0 is raised to 1, which avoids a division by zero.
    m_core.GetVRSelector()->Update(sizes, 72.0f / glm::vec2(glm::max(dpi, 1)), seconds);
    m_core.GetMonitorLaser()->Update(seconds);
    m_core.GetVoiceCommandManager()->Update(seconds, m_core.GetEventManager());
    Tutorial::GetInstance().Update(seconds);
}

void FrameUpdater::UpdateDevice(float seconds)
{
    // Holding a shared pointer keeps the device alive to the end of this method, even if handling
    // its events makes the selector let go of it.
    const std::shared_ptr device = m_core.GetVRSelector()->GetVR();
    // A panorama or a high-quality capture films the scene as it is scripted, whatever the headset does.
    const bool isCapturing = m_core.GetKeyFrameManager()->GetIsCapturing();
    // Without a capture the device is always stepped. In a capture it is stepped only if high data
    // quality and stereo mode are both off; otherwise its events are not processed either.
    if (!isCapturing || (!ConfigManager::GetBoolVariable("useHighDataQuality") && !IsStereoCaptureMode()))
    {
        device->Update(seconds);
        device->ProcessEvents(*m_app.GetToolchain());
    }
    m_core.GetVRWorldTransform()->SetHeadPosition(device->GetHeadPosition());
}

void FrameUpdater::TakeLaunchLinks()
{
    DDEHandler& links = *m_core.GetDDEHandler();
    links.CheckForPrivateServerLaunch();
    links.CheckForExhibraLaunch();
}

void FrameUpdater::SitAtMirrorTable()
{
    if (!m_core.GetWorldState()->Values().isMirrorModeEnabled)
        return;
    ZR::VRWorldTransform& world = *m_core.GetVRWorldTransform();
    // Translation and raw position add up to the table centre: a raw position of (1, 0, 1) and a
    // centre of (0, 2, 1) give (-1, 2, 0). The sum ignores any turn, which is why the rotation is
    // set to 0.
    world.SetTranslation(Room::GetTableCenter() - world.GetRawTrackedPosition());
    world.SetRotation(0);
}

/// In demo mode the viewer rides along with a camera that another user of the session flies.
void FrameUpdater::FollowDroneCamera()
{
    const glm::mat4 drone = m_core.GetWorldState()->Values().droneCameraTransform;
    // The exchange comes first, so a movement is used up even outside demo mode; once that mode is
    // switched on, the viewer waits for the next movement. The identity matrix counts as no drone
    // camera.
    const bool moved = std::exchange(m_lastDroneCamera, drone) != drone;
    if (!moved || drone == glm::mat4(1) || !ConfigManager::GetBoolVariable("demoMode"))
        return;

    ZR::VRWorldTransform& world = *m_core.GetVRWorldTransform();
    const glm::vec2 wanted(drone[2]);
    const glm::vec2 facing(-world.GetRoomMatrix()[2]);
    // The signed angle from facing to wanted, from their cross and dot products: facing (1, 0) and
    // wanted (0, 1) give atan2(1, 0), a quarter turn anticlockwise. Neither vector needs unit
    // length, as a factor scales both arguments alike.
    world.SetRotation(std::atan2(wanted.y * facing.x - facing.y * wanted.x, glm::dot(wanted, facing)));
    // Shifts the world by the gap between drone and head: with the drone at x = 10, the head at 3
    // and a translation of 1, the new translation is 8.
    world.SetTranslation(glm::vec3(drone[3]) - world.GetHeadPosition() + world.GetTranslation());
    world.StopAnimation();
}

void FrameUpdater::FollowTrackingSpace()
{
    const ZR::VR::TrackingSpace space = m_core.GetVRSelector()->GetVR()->GetTrackingSpace();
    // The remembered value starts as Seated, so a device that is standing from the start counts as
    // a change in the first frame, while a seated one leaves the camera alone.
    if (std::exchange(m_lastTrackingSpace, space) == space)
        return;

    // A standing user walks.
    m_freeFlight.SetPaused(space == ZR::VR::TrackingSpace::Standing);
    m_freeFlight.SyncCameraToWorld();
    m_core.GetKeyFrameManager()->ResetCameraTransformation();
}
