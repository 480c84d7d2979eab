#include "stage/dronecamera.h"

#include "application/models.h"
#include "audio/scene/audioscene.h"
#include "avatarmanager/avatarmanager.h"
#include "capture/capturemanager.h"
#include "capture/dronecapturereceiver.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/currentkeyframe.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "stage/imageitem.h"
#include "stage/imagerender.h"
#include "stage/pictureupload.h"
#include "stage/teleprompter.h"
#include "statesync/worldstate.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrscene/zrscenenode.h"
#include "zrframework/zrtexture/zrtexture.h"

#include <cmath>

namespace
{
constexpr const char* k_modelPath = "models/DroneCamera/CameraModel.bdae";
constexpr const char* k_positionSetting = "lastDronePosition";
/// Nearer than this to the presenter's head, the drone hides, so as not to fill their view.
constexpr float k_nearestHeadDistance = 0.4f;
/// The size to film at before the window has told its own.
constexpr glm::ivec2 k_fallbackCaptureSize{870, 546};
/// The mirror hangs this far before the drone, towards its focus, and its lower edge this far above the drone.
constexpr float k_mirrorAhead = 0.075f;
constexpr float k_mirrorAbove = 0.01f;

bool IsCapturingMovie(const Core& core) { return core.GetKeyFrameManager()->GetIsCapturing(); }

NarrationPlayer::State GetNarrationState(const Core& core) { return core.GetNarrationPlayer()->GetState(); }

/// The drone films the user themself, not a narration that plays alone.
bool IsLive(const Core& core)
{
    return GetNarrationState(core) != NarrationPlayer::Playing ||
           core.GetMultiplayerClient()->GetState() == MultiplayerClient::Connected;
}

/// The presenter's head: the user's own when live, else the narrator's as it is replayed.
glm::vec3 GetPresenterHead(const Core& core)
{
    return IsLive(core) ? core.GetVRWorldTransform()->GetHeadPosition()
                        : glm::vec3(core.GetWorldState()->Values().headTransforms[0][3]);
}

/// The user's colour as the session, a narration or its film shows it, or the interface's accent offline.
glm::ivec3 PresenterColor(const Core& core)
{
    const bool isShared = core.GetMultiplayerClient()->GetState() == MultiplayerClient::Connected ||
                          IsFilmingNarration(core) || GetNarrationState(core) == NarrationPlayer::Recording;
    if (!isShared)
        return glm::ivec3(GUILoader::GetInstance().GetColorVariable("AccentSolid") * 255.f);
    const auto argb = uint32_t(ConfigManager::GetIntVariable("avatarColorARGB"));
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}

bool IsRecording(const Core& core) { return core.GetNarrationPlayer()->GetState() == NarrationPlayer::Recording; }

/// Grey frames are shown grey, through three equal channels.
Raster AsColor(const Raster& frame)
{
    return frame.GetDataType() == Raster::R8 ? Raster::Combine(frame, frame, frame) : frame;
}
} // namespace

DroneCamera::DroneCamera(Core* core)
    : m_core(core),
      m_position(ConfigManager::GetVec3Variable(k_positionSetting)),
      m_model(LoadModel(*core->GetMaterialFactory(), k_modelPath)),
      m_mirrorTexture(ZR::Texture::Create())
{
    m_model->m_visible = false;
    m_lastFrame = MakeFrame();

    const auto mirror = std::make_shared<ImageItem>();
    mirror->SetKind(ImageItem::Mirror);
    mirror->SetTexture(ZR::Texture::Create(), glm::vec2(0));
    if (ImageRender* render = core->GetImageRender())
        render->AddImage(mirror);
}

DroneCamera::~DroneCamera() { ConfigManager::SetVec3Variable(k_positionSetting, m_position); }

void DroneCamera::SetDroneEnabled(bool on)
{
    if (on == m_isEnabled || (on && IsCapturingMovie(*m_core)))
        return;

    CaptureManager& capture = *m_core->GetCaptureManager();
    m_isEnabled = on;
    if (!on)
    {
        if (!IsCapturingMovie(*m_core) && capture.GetCaptureReceiver() == m_receiver)
            capture.SetReciever(nullptr);
        return;
    }

    m_receiver = std::make_shared<DroneCaptureReceiver>(
        glm::ivec2(m_captureSize.m_framebufferWidth, m_captureSize.m_framebufferHeight));
    // A thumbnail or a film in progress finishes first; the capture manager then hands over to the drone.
    if (!capture.GetCaptureReceiver())
        capture.SetReciever(m_receiver);
}

std::shared_ptr<CaptureReciever> DroneCamera::GetCaptureReceiver() const { return m_receiver; }

/// The teleprompter keeps its place in the drone's view.
void DroneCamera::SetDronePosition(const glm::vec3& position)
{
    Teleprompter* teleprompter = m_core->GetTeleprompter();
    if (teleprompter && position != m_position)
    {
        const glm::vec3 offset = teleprompter->GetPosition() - m_position;
        const glm::vec3 turned = FrameAt(position).Axes() * glm::transpose(MakeFrame().Axes()) * offset;
        if (glm::length(offset) > 0 && std::isfinite(turned.x))
            teleprompter->SetPosition(position + glm::length(offset) * glm::normalize(turned));
    }
    m_position = position;
}

void DroneCamera::SetFocusMode(int mode)
{
    m_focusMode = mode;
    if (mode != FocusOnProject)
        m_focus = m_core->GetVRWorldTransform()->GetTrackedPosition();
    else if (const VoxelProject* project = m_core->GetCurrentProject())
        m_focus = project->GetTransformation()->LocalToWorld(glm::vec3(0.f));
}

void DroneCamera::SetCaptureSize(ZR::ScreenBufferSizes sizes)
{
    m_captureSize = sizes;
    m_hasCaptureSizeChanged = true;
}

DroneCamera::Frame DroneCamera::MakeFrame() const { return FrameAt(m_position); }

/// Level right, up and forward of the drone at `position` looking at its focus. Straight above or below it, or at
/// it, the drone keeps the roll of its last frame.
DroneCamera::Frame DroneCamera::FrameAt(const glm::vec3& position) const
{
    if (m_focus == position)
        return m_lastFrame;
    Frame frame;
    frame.forward = glm::normalize(m_focus - position);
    const glm::vec3 level(-frame.forward.y, frame.forward.x, 0.f);
    frame.right = level == glm::vec3(0.f) ? m_lastFrame.right : glm::normalize(level);
    frame.up = glm::normalize(glm::cross(frame.forward, frame.right));
    return frame;
}

glm::mat3 DroneCamera::Frame::Axes() const { return glm::mat3(right, up, forward); }

glm::mat4 DroneCamera::GetTransform() const
{
    glm::mat4 transform(MakeFrame().Axes());
    transform[3] = glm::vec4(m_position, 1.f);
    return transform;
}

void DroneCamera::Update()
{
    m_model->m_visible = m_isEnabled && !m_isTooClose;
    ImageItem* mirror = FindMirror();
    if (mirror)
        mirror->SetVisible(m_isEnabled && !IsCapturingMovie(*m_core));
    m_shouldDrawAvatarMesh = false;
    if (std::exchange(m_isEnableRequested, false))
        return SetDroneEnabled(true);
    if (!m_isEnabled)
        return;

    if (VoxelProject* project = m_core->GetCurrentProject())
        project->GetOctree()->SetFakeHeadPosition(m_position);
    if (m_hasCaptureSizeChanged)
        ApplySizeChange();
    FollowFocus();
    HoldWhileRecording();

    m_lastFrame = MakeFrame();
    FilmFromDrone(m_lastFrame);

    m_isTooClose = glm::distance(GetPresenterHead(*m_core), m_position) < k_nearestHeadDistance;
    DrawPresenterHead();

    if (!mirror)
        return;
    mirror->SetVisible(!m_isTooClose);
    ShowLastFrame(*mirror);
    if (!IsRecording(*m_core))
        PlaceMirror(*mirror, m_lastFrame);
}

ImageItem* DroneCamera::FindMirror() const
{
    const ImageRender* render = m_core->GetImageRender();
    if (!render)
        return nullptr;
    const std::vector<ImageRender::Entry> mirrors = render->GetImagesOfKind(ImageItem::Mirror);
    return mirrors.empty() ? nullptr : mirrors.front().second.get();
}

/// Without a new frame the mirror keeps the last one.
void DroneCamera::ShowLastFrame(ImageItem& mirror)
{
    const Raster frame = AsColor(m_core->GetCaptureManager()->GetLastRaster());
    if (!UploadPicture(*m_mirrorTexture, frame))
        return;
    mirror.SetTexture(m_mirrorTexture, glm::vec2(frame.GetSize()));
    mirror.SetScale(ConfigManager::GetFloatVariable("mirrorSize"));
}

/// Upright just before the drone, facing the way it films, with its lower edge a little above the drone.
void DroneCamera::PlaceMirror(ImageItem& mirror, const Frame& frame) const
{
    const float lift = k_mirrorAbove - mirror.GetHeightOffset().z;
    mirror.SetPosition(m_position - k_mirrorAhead * frame.forward + lift * frame.up);
    mirror.SetRotation(glm::mat4(glm::vec4(frame.right, 0.f), glm::vec4(frame.forward, 0.f), glm::vec4(frame.up, 0.f),
                                 glm::vec4(0.f, 0.f, 0.f, 1.f)));
}

void DroneCamera::ApplySizeChange()
{
    if (m_captureSize.m_framebufferWidth == 0 || m_captureSize.m_framebufferHeight == 0)
        m_captureSize = {k_fallbackCaptureSize.x, k_fallbackCaptureSize.y, k_fallbackCaptureSize.x,
                         k_fallbackCaptureSize.y};
    m_receiver->SetSize({m_captureSize.m_framebufferWidth, m_captureSize.m_framebufferHeight});
    m_hasCaptureSizeChanged = false;
}

void DroneCamera::FollowFocus()
{
    const VoxelProject* project = m_core->GetCurrentProject();
    if (m_focusMode == FocusOnProject && project)
        m_focus = project->GetTransformation()->LocalToWorld(glm::vec3(0.f));
    else if (m_focusMode != FocusOnProject)
        m_focus = GetPresenterHead(*m_core);
}

/// A narration being recorded keeps the drone where it was when the recording began.
void DroneCamera::HoldWhileRecording()
{
    if (GetNarrationState(*m_core) == NarrationPlayer::Recording)
        m_position = m_heldPosition;
    else
    {
        m_heldFocus = m_focus;
        m_heldPosition = m_position;
    }
}

void DroneCamera::FilmFromDrone(const Frame& frame)
{
    ZR::Camera& camera = *m_core->GetCamera();
    const bool isRecording = GetNarrationState(*m_core) == NarrationPlayer::Recording;
    if (IsLive(*m_core) && (IsCapturingMovie(*m_core) || isRecording) && m_heldFocus != m_heldPosition)
    {
        camera.SetPosition(m_heldPosition);
        camera.SetDirection(glm::normalize(m_heldFocus - m_heldPosition));
        return;
    }
    camera.SetPosition(m_position);
    camera.SetDirection(frame.forward);
    // A film keeps the model where it was when filming began.
    if (IsCapturingMovie(*m_core))
        return;
    m_model->SetLocalMatrix(glm::mat4(glm::vec4(frame.right, 0.f), glm::vec4(frame.up, 0.f),
                                      glm::vec4(frame.forward, 0.f), glm::vec4(m_position, 1.f)));
}

/// How far the presenter's mouth opens: the narrator's replayed voice while a narration films, the microphone in a
/// session.
float DroneCamera::PresenterMouth() const
{
    constexpr float k_fullVoice = 8192;
    const AudioScene& audio = *m_core->GetAudioScene();
    const MultiplayerClient::State client = m_core->GetMultiplayerClient()->GetState();
    if (client == MultiplayerClient::Connected || client == MultiplayerClient::Paused)
        return float(audio.GetCaptureAmplitude()) / k_fullVoice;
    const bool isPlaying = m_core->GetNarrationPlayer()->GetState() == NarrationPlayer::Playing;
    if (isPlaying && !IsCapturingMovie(*m_core))
        return 0;
    return float(audio.GetUserAmplitude(0)) / k_fullVoice;
}

void DroneCamera::DrawPresenterHead()
{
    ZR::VRWorldTransform& world = *m_core->GetVRWorldTransform();
    glm::mat4 head = glm::mat4(glm::mat3(world.GetMatrix()));
    head[3] = glm::vec4(world.GetHeadPosition(), 1.f);
    // A film of a narration shows its narrator.
    if (IsFilmingNarration(*m_core))
        head = m_core->GetWorldState()->Values().headTransforms[0];
    const float mouthOpen = PresenterMouth();

    if (m_core->GetAvatarManager()->HasUserAvatar(-1))
    {
        m_shouldDrawAvatarMesh = true;
        m_avatarMouthOpen = mouthOpen;
        return;
    }
    m_core->GetGeometryRenderer()->DrawAvatar(PresenterColor(*m_core), head, mouthOpen, true,
                                              ConfigManager::GetIntVariable("avatarEmotion"));
}
