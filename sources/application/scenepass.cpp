#include "application/scenepass.h"

#include "application/volumepass.h"
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "statesync/worldstate.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/camerafreeflightcontroller.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgl/zrglcontext.h"

#include <numbers>
#include <utility>

namespace
{
/// In a shared skybox id, this bit keeps the floor and the TV when the room is off.
constexpr int k_keepFloorBit = 8;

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
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

ScenePass::ScenePass(qzApplication& app, Core& core, ZR::CameraFreeFlightController& freeFlight)
    : m_app(app), m_core(core), m_freeFlight(freeFlight)
{
    m_renderer.LoadSkybox(true, ConfigManager::GetIntVariable("skyboxID"));
    m_filters.Init();
    m_postProcessingTarget.Create(1, 1, true, true, true, true);
}

void ScenePass::NonGUIDraw(const View& view)
{
    const ZR::Camera& camera = *m_core.GetCamera();
    const ZR::ScopedCapability multisampling(GL_MULTISAMPLE, view.multisampled);
    BeginOpaqueDrawing(view.size);
    std::optional<ScopedThumbnailView> thumbnailView;
    if (IsThumbnail() && view.offScreen && m_core.GetProject())
        thumbnailView.emplace(m_core);
    SetUpCamera(view);

    DrawSurroundings();

    m_core.GetGeometryRenderer()->DrawIdentity(camera);

    if (!view.offScreen)
        DrawPostProcessing(view.size);

    DrawVolumes(m_core, view.depthTexture, view.multisampled);

    CheckGLError(false);
}

void ScenePass::DrawRoomAlone(const ZR::Camera& /*camera*/, glm::ivec2 size)
{
    BeginOpaqueDrawing(size);
}

bool ScenePass::IsThumbnail() const
{
    return m_core.GetCaptureManager()->GetIsThumbnailCapture();
}

void ScenePass::SetUpCamera(const View& view)
{
    ZR::Camera& camera = *m_core.GetCamera();
    if (m_core.GetVRSelector()->ShouldUseVirtualDisplay() && !view.offScreen)
    {
        m_freeFlight.SyncCameraToWorld();
    }
    else
    {
        if (!view.offScreen || IsThumbnail())
            camera.SetUp({0, 0, 1});
        camera.SetFieldOfView(view.fov, float(view.size.x) / float(view.size.y));
        camera.SetPixelsPerRadian(float(view.size.y) * 3 / std::numbers::pi_v<float>);
    }
    camera.UpdateProjection();
}

/// In a session everyone has the session's sky.
int ScenePass::ChooseSkybox()
{
    const MultiplayerClient::State state = m_core.GetMultiplayerClient()->GetState();
    int skybox = ConfigManager::GetIntVariable("skyboxID");
    if (state == MultiplayerClient::Connected)
    {
        const int shared = m_core.GetWorldState()->Values().skyboxID;
        skybox = shared < 0 ? shared | k_keepFloorBit : shared & ~k_keepFloorBit;
    }

    if (std::exchange(m_lastSkybox, skybox) != skybox && state != MultiplayerClient::Recording)
    {
        m_core.GetEventManager()->Post(ZR::BasicEvents::GUIAction{"button_octreeTab", "refresh"},
                                       ZR::EVENT_GROUP_DESKTOP);
    }
    return skybox;
}

void ScenePass::DrawSurroundings()
{
    const int skybox = ChooseSkybox();
    if (IsThumbnail())
        return;
    m_renderer.DrawSkybox(m_core.GetCamera(), skybox);
}

void ScenePass::DrawPostProcessing(glm::ivec2 size)
{
    m_filters.UpdateFromConfig();
    if (!m_filters.IsAnyEnabled())
        return;

    m_postProcessingTarget.Resize(size.x, size.y);
    {
        const ZR::ScopedRenderTarget eyeTarget;
        m_postProcessingTarget.BindForDrawing();
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    m_postProcessingTarget.BindTexture(0);
    m_filters.SetSize(size);
    m_filters.Apply();
}
