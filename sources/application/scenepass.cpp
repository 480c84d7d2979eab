/*
 * Draws one complete view of the scene into the bound target. NonGUIDraw first sets up GL state
 * and the camera, then draws the surroundings, people, tools and menus, and the volumes late,
 * because they composite against the depth that the earlier steps have left. The flags of its
 * View, together with the state of films, drone, narration and thumbnails, decide which steps run.
 * The steps share Core's camera and GL state, so their order matters and a step that changes state
 * for itself has to put it back.
 */
#include "application/scenepass.h"

#include "application/volumepass.h"
#include "capture/capturedplayback.h"
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/drawingmanager/drawingmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/flipmenu.h"
#include "handheld/tablet.h"
#include "handheld/wristwatch.h"
#include "hud/hud.h"
#include "interactiveobject/spheres/primativemeshrenderer.h"
#include "keyframes/currentkeyframe.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustatemachine.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "qzapplication.h"
#include "room/roommanager.h"
#include "stage/dronecamera.h"
#include "stage/podium.h"
#include "toolchain/toolchain.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/screensaver.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/camerafreeflightcontroller.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglcontext.h"
#include "zrframework/zrscene/zrscenenode.h"

#include <numbers>
#include <utility>

namespace
{
/// Where the desktop watches from while a volume counts its objects: the room's front, looking in.
constexpr glm::vec3 k_introPosition(0, 1.5f, 2);
// With z pointing up, this looks level along y.
constexpr glm::vec3 k_introDirection(0, 1, 0);

// Sets the state it needs outright, so a view does not depend on what the previous one left
// behind. Less-or-equal lets a surface drawn again at the same depth pass.
void BeginOpaqueDrawing(glm::ivec2 size)
{
    glViewport(0, 0, size.x, size.y);
    ClearTarget();
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}
} // namespace

void ClearTarget()
{
    // glClear obeys the depth mask: with writing off, the old depth would survive the clear.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

ScenePass::ScenePass(qzApplication& app, Core& core, ZR::CameraFreeFlightController& freeFlight)
    : m_app(app), m_core(core), m_freeFlight(freeFlight)
{
    m_renderer.LoadSkybox(true, ConfigManager::GetIntVariable("skyboxID"));
    m_filters.Init();
    // A token size; DrawPostProcessing resizes the target to the view before it is used.
    m_postProcessingTarget.Create(1, 1, true, true, true, true);
}

void ScenePass::NonGUIDraw(const View& view)
{
    const ZR::Camera& camera = *m_core.GetCamera();
    const ZR::ScopedCapability multisampling(GL_MULTISAMPLE, view.multisampled);
    BeginOpaqueDrawing(view.size);
    std::optional<ScopedThumbnailView> thumbnailView;
    // Held in an optional so that it lasts until the end of the whole pass, not just of this
    // block.
    if (IsThumbnail() && view.offScreen && m_core.GetProject())
        thumbnailView.emplace(m_core);
    const DroneCamera& drone = *m_core.GetDroneCamera();
    // A picture counts as part of a film when it is drawn off screen while a key-frame capture
    // runs or the drone is on. The desktop's or headset's own view never does.
    const bool isCaptureView =
        view.offScreen && (m_core.GetKeyFrameManager()->GetIsCapturing() || drone.GetIsDroneEnabled());
    SetUpCamera(view, isCaptureView);
    ShowCaptureOnRoomDisplay(isCaptureView);
    // Pictures leave out tools and menus unless the setting asks for them; thumbnails leave them
    // out regardless.
    const bool showsInterface =
        !IsThumbnail() && (!view.offScreen || ConfigManager::GetBoolVariable("RenderToolsForScreenshot"));
    // A film of the movie shows no hands; the drone films the presenter, and a narration its narrator, hands and all.
    const bool isFilmingNarration = IsFilmingNarration(m_core);
    const bool showsHands = showsInterface && (!isCaptureView || drone.GetIsDroneEnabled() || isFilmingNarration);
    // The first frames of a recording make its preview, which shows the scene alone.
    const bool hidesInterfaces = m_core.GetNarrationPlayer()->InterfacesShouldHide();

    DrawSurroundings(isCaptureView);
    DrawMeshHighlights(m_core);

    DrawParticipants(view, isCaptureView && !isFilmingNarration);
    if (showsHands)
    {
        m_app.GetToolchain()->Draw(m_core.GetCamera());
        if (!isFilmingNarration)
            DrawHandHeld();
    }
    DrawPodium();
    m_core.GetGeometryRenderer()->DrawIdentity(camera);
    for (const VoxelProject* volume : GetOpenVolumes(*m_core.GetProjectHost()))
        volume->GetDrawingManager()->Draw(&camera);

    // Comes before the menus, so that the filters do not alter their text and colours. Pictures
    // drawn off screen are not filtered here.
    if (!view.offScreen)
        DrawPostProcessing(view.size);
    // Has to precede DrawVolumes, since an open menu writes the depth that keeps the volume from
    // covering it.
    if (showsInterface && !hidesInterfaces)
        DrawGUI();

    DrawFurniture();
    DrawHandles();
    DrawVolumes(m_core, view.depthTexture, view.multisampled);
    if (!hidesInterfaces)
        m_core.GetMenuStateMachine()->NonGUIDraw(m_core.GetCamera());
    if (view.offScreen && !IsThumbnail() && ConfigManager::GetBoolVariable("renderScaleBar"))
        m_core.GetHUD()->DrawScaleBar();

    CheckGLError(false);
}

// Skips the camera setup of NonGUIDraw: the caller's camera is used as it is, and neither sky,
// people nor volumes are drawn.
void ScenePass::DrawRoomAlone(const ZR::Camera& camera, glm::ivec2 size)
{
    BeginOpaqueDrawing(size);
    m_renderer.AddNode(m_core.GetRoom()->GetNode()).Render(&camera);
}

bool ScenePass::IsThumbnail() const { return m_core.GetCaptureManager()->GetIsThumbnailCapture(); }

bool ScenePass::IsIntroRunning() const
{
    const VoxelProject* current = m_core.GetCurrentProject();
    // A headset has no intro, and without a current volume there is nothing to wait for.
    return !m_core.GetVRSelector()->ShouldUseVirtualDisplay() && current && !current->AreClimbersDone();
}

void ScenePass::SetUpCamera(const View& view, bool isCaptureView)
{
    ZR::Camera& camera = *m_core.GetCamera();
    // Clears the follower whenever no narration is being filmed, so that the next film does not
    // start from the state of the last.
    if (!IsFilmingNarration(m_core))
        m_narrator.Reset();
    if (m_core.GetVRSelector()->ShouldUseVirtualDisplay() && !view.offScreen &&
        !m_core.GetScreenSaver()->GetIsScreenSaverOn())
    {
        // In a live headset view the tracked head decides the camera, so field of view and up
        // vector are left alone.
        m_freeFlight.SyncCameraToWorld();
    }
    else
    {
        if (IsIntroRunning())
        {
            camera.SetDirection(k_introDirection);
            camera.SetPosition(k_introPosition);
        }
        const bool followsNarrator = isCaptureView && ShouldFollowNarrator(m_core);
        // A view that follows the narrator, or an off-screen one outside a film, normally keeps
        // the up vector it came with. The others are set upright, which also undoes a tilt left by
        // an earlier view.
        if (!view.offScreen || (isCaptureView && !followsNarrator) || IsThumbnail() || IsIntroRunning())
            camera.SetUp({0, 0, 1});
        if (followsNarrator)
            m_narrator.Follow(m_core);
        camera.SetFieldOfView(view.fov, float(view.size.x) / float(view.size.y));
        // The view's height is taken as a third of pi, or 60 degrees: 1080 rows give about 1031
        // pixels per radian.
        camera.SetPixelsPerRadian(float(view.size.y) * 3 / std::numbers::pi_v<float>);
    }
    // Needed on both paths, after the last change to the camera and before anything is drawn with
    // it.
    camera.UpdateProjection();
}

/// The windows and the configuration menu follow a change of sky, also one that comes from the session.
int ScenePass::ChooseSkybox()
{
    const MultiplayerClient::State state = m_core.GetMultiplayerClient()->GetState();
    const int skybox = m_core.GetRoom()->GetSkyboxID();
    // The stored value starts empty and so differs from any number, which makes the first frame
    // count as a change. The exchange runs before the test for recording, so a change during a
    // recording is noted but not passed on.
    if (std::exchange(m_lastSkybox, skybox) != skybox && state != MultiplayerClient::Recording)
    {
        // A negative number hides the windows; zero and above show them.
        m_core.GetRoom()->HideWindows(skybox < 0);
        m_core.GetEventManager()->Post(ZR::BasicEvents::GUIAction{"button_octreeTab", "refresh"},
                                       ZR::EVENT_GROUP_DESKTOP);
    }
    return skybox;
}

float ScenePass::GetCaptureProgress() const
{
    // A film without length counts as not begun, which avoids a division by zero. 30 of 120
    // seconds give 0.25.
    const auto fraction = [](float done, float whole) { return whole > 0 ? done / whole : 0.f; };
    if (const PresentationManager& presentations = *m_core.GetPresentationManager();
        presentations.GetState() == PresentationManager::Playing)
        return fraction(GetPresentationPlayedSeconds(m_core),
                        float(presentations.GetCurrentPlayingPresentationDuration()));
    if (NarrationPlayer& narration = *m_core.GetNarrationPlayer(); narration.GetState() == NarrationPlayer::Playing)
        return narration.GetPlaybackPercentage();
    const KeyFrameManager& keyFrames = *m_core.GetKeyFrameManager();
    return fraction(float(keyFrames.GetTime()), float(keyFrames.GetEndTime()));
}

void ScenePass::ShowCaptureOnRoomDisplay(bool isCaptureView)
{
    RoomManager& room = *m_core.GetRoom();
    const KeyFrameManager& keyFrames = *m_core.GetKeyFrameManager();
    if (isCaptureView)
        return room.DisplaySlideRaster();
    // Without a film, the room's display is left as it is.
    if (!keyFrames.GetIsCapturing())
        return;
    const float progress = GetCaptureProgress();
    // Shows the last finished picture of the film, since this view is not the one being filmed.
    room.DisplayOffscreenCapture(m_core.GetCaptureManager()->GetLastRaster(), progress);
    m_core.GetHUD()->SetProgress(progress);
}

void ScenePass::DrawSurroundings(bool isCaptureView)
{
    // Called before the thumbnail test, so a change of sky reaches the windows and the menu even
    // if a thumbnail is the first view to see it.
    const int skybox = ChooseSkybox();
    if (IsThumbnail())
        return;
    m_renderer.DrawSkybox(m_core.GetCamera(), skybox);

    // Whoever watches a film being made, or the intro, sees it in the room, even one they have hidden.
    RoomManager& room = *m_core.GetRoom();
    const KeyFrameManager& keyFrames = *m_core.GetKeyFrameManager();
    const bool showRoom =
        (keyFrames.GetIsCapturing() || keyFrames.GetPlayIntroSequence() || IsIntroRunning()) && !isCaptureView;
    // The room is made visible for this one draw and then put back, so the user's choice to hide
    // it survives.
    const bool wasVisible = room.GetRoomVisibilityState();
    if (showRoom)
        room.SetRoomVisibleState(true);
    m_renderer.AddNode(room.GetNode()).Render(m_core.GetCamera());
    if (showRoom)
        room.SetRoomVisibleState(wasVisible);
    // The desktop films from inside the drone, so only a headset's eyes see its model.
    if (ZR::SceneNode* drone = m_core.GetDroneCamera()->GetNode();
        drone->m_visible && m_core.GetVRSelector()->ShouldUseVirtualDisplay())
        m_renderer.AddNode(drone).Render(m_core.GetCamera());
}

void ScenePass::DrawGUI()
{
    MenuStateMachine& menus = *m_core.GetMenuStateMachine();
    // Set again here, since the steps before may have left other state; culling and blending are
    // put back below for the furniture and handles that follow.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    menus.DrawGUI(m_core.GetCamera());
    menus.DrawRemoteMenus(m_core.GetCamera());
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Remote menus do not count here: only the user's own open menus go on to claim depth.
    if (!menus.AreMenusOpen())
        return;

    // An open menu claims the nearest depth, so that the volume cannot cover it. Zero would count as none.
    constexpr double k_nearestDepth = 1e-5;
    // With both ends of the range equal, every fragment lands at this one depth, whatever its
    // distance. The second draw of the display thus leaves its shape in the depth buffer, while
    // the colour mask keeps the picture unchanged.
    glDepthRange(k_nearestDepth, k_nearestDepth);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    menus.GetDisplay()->Draw(m_core.GetCamera(), true);
    // Mask and range are global state: left as they were, later steps would write no colour and
    // lose their depth order.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthRange(0, 1);
}

void ScenePass::DrawFurniture()
{
    RoomManager& room = *m_core.GetRoom();
    // Mode 0 means a room without tables, and then RenderNodes below is skipped as well.
    if (room.GetTableMode() == 0 || IsThumbnail())
        return;

    for (ZR::SceneNode* table : {room.GetTable(), room.GetRoundTable()})
    {
        if (table->m_visible)
            m_renderer.AddNode(table).Render(m_core.GetCamera());
    }
    room.RenderNodes(&m_renderer);
}

void ScenePass::DrawHandles()
{
    // With the depth test off, GL writes no depth either. The handles show through what is already
    // drawn, but leave no trace in the depth that the volumes composite against.
    const ZR::ScopedCapability onTop(GL_DEPTH_TEST, false);
    m_core.GetInstancedMeshRenderer()->Draw();
}

/// The watch is worn only while its wrist's controller is there.
void ScenePass::DrawHandHeld()
{
    if (m_app.GetToolchain()->GetWristTransform())
        m_core.GetWristwatch()->Draw();
    m_core.GetFlipMenu()->Draw(m_renderer);
    m_core.GetTablet()->DrawModel();
}

/// In the headset only, and not in a film; the play button only while a narration is paused.
void ScenePass::DrawPodium()
{
    if (!m_core.GetVRSelector()->ShouldUseVirtualDisplay() || m_core.GetKeyFrameManager()->GetIsCapturing())
        return;
    Podium& podium = *m_core.GetPodium();
    if (podium.GetIsVisible())
        podium.Draw(m_renderer);
    // Judged apart from the podium: the button can appear while the podium itself is hidden.
    ZR::SceneNode* playButton = podium.GetPlayButtonNode();
    if (m_core.GetNarrationPlayer()->GetState() == NarrationPlayer::Paused && playButton->m_visible)
        m_renderer.AddNode(playButton).Render(m_core.GetCamera());
}

/// A narration that is replayed shows its narrator as participant 0. A film shows the others only in the third person.
/// The drone, which draws a plain head itself, leaves a user who chose an avatar model for its film to show here.
void ScenePass::DrawParticipants(const View& view, bool filmsUser)
{
    const MultiplayerClient& client = *m_core.GetMultiplayerClient();
    const NarrationPlayer& narration = *m_core.GetNarrationPlayer();
    const bool inSession =
        client.GetState() == MultiplayerClient::Connected || client.GetState() == MultiplayerClient::Paused;
    // Leaves before the user's own avatar too, so a first-person film shows nobody at all.
    if (m_core.GetKeyFrameManager()->GetIsCapturing() && !narration.GetIsThirdPerson())
        return;
    if ((inSession || narration.IsReplaying()) && !IsThumbnail())
    {
        // An off-screen camera may stand far from the user's head, and heads are left out by their
        // distance from whoever is looking.
        const glm::vec3 viewer =
            view.offScreen ? m_core.GetCamera()->GetPosition() : m_core.GetVRWorldTransform()->GetHeadPosition();
        // Adds bit 0 to the slots in use: 0b0110 becomes 0b0111 while a narration is replayed.
        const uint32_t narrator = narration.IsReplaying() ? 1u : 0u;
        m_participants.Draw(client.GetClientSlots() | narrator, client.GetUserId(), viewer);
    }
    const DroneCamera& drone = *m_core.GetDroneCamera();
    if (filmsUser && drone.GetShouldDrawAvatarMesh())
        m_participants.DrawOwnAvatar(GetOwnHead(), drone.GetAvatarMouthOpen());
}

glm::mat4 ScenePass::GetOwnHead() const
{
    const ZR::VRWorldTransform& world = *m_core.GetVRWorldTransform();
    // Takes the orientation from the world matrix; the fourth column, its translation, is then
    // replaced by the position of the head.
    glm::mat4 head = world.GetMatrix();
    head[3] = glm::vec4(world.GetHeadPosition(), 1);
    return head;
}

void ScenePass::DrawPostProcessing(glm::ivec2 size)
{
    m_filters.UpdateFromConfig();
    if (!m_filters.IsAnyEnabled())
        return;

    m_postProcessingTarget.Resize(size.x, size.y);
    {
        // Ends with the block, so the view's own target is bound again when the filters draw.
        const ZR::ScopedRenderTarget eyeTarget;
        m_postProcessingTarget.BindForDrawing();
        // Copies the colour, because a shader must not sample the texture it draws into. If the
        // view is multisampled, the blit also resolves it, for which both rectangles need the same
        // size.
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    // The filters read the copy from texture unit 0 and draw over the view it was taken from.
    m_postProcessingTarget.BindTexture(0);
    m_filters.SetSize(size);
    m_filters.Apply();
}
