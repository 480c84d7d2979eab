#include "application/coreprojecthost.h"

#include "capture/capturemanager.h"
#include "capture/capturereciever.h"
#include "core.h"
#include "keyframes/currentkeyframe.h"
#include "keyframes/keyframemanager.h"
#include "projects/features/projectfeature.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"

namespace
{
/// Draws the frame as a thumbnail, which the capture leaves at its usual quality.
class ThumbnailReceiver : public CaptureCallbackReceiver
{
public:
    using CaptureCallbackReceiver::CaptureCallbackReceiver;

    void PreRender(Core* core) override { core->GetCaptureManager()->SetIsThumbnailCapture(true); }
    void PostRender(Core* core) override { core->GetCaptureManager()->SetIsThumbnailCapture(false); }
};
} // namespace

ProjectServices CoreProjectHost::ServicesFor(BaseProject& project)
{
    return {
        .project = project,
        .core = &m_core,
        .session = m_core.GetMultiplayerClient(),
        .world = m_core.GetWorldState(),
        .room = m_core.GetRoom(),
        .screenText = m_core.GetRoom(),
        .scene = m_core.GetObjectScene(),
        .labels = m_core.GetLabelTextureFactory(),
        .events = m_core.GetEventManager(),
        .transform = m_core.GetVRWorldTransform(),
        .narration = m_core.GetNarrationStatus(),
        .host = this,
    };
}

VoiceCmd::VoiceCommandManager* CoreProjectHost::GetVoiceCommands() const
{
    return m_core.GetVoiceCommandManager();
}

GeometryRenderer* CoreProjectHost::GetRoomGeometry() const
{
    return m_core.GetGeometryRenderer();
}

BaseProject* CoreProjectHost::GetLoadedProject() const
{
    return m_core.GetProject();
}

BaseProject* CoreProjectHost::GetAttachedProject() const
{
    return m_core.GetAttachedProject();
}

BaseProject* CoreProjectHost::GetCurrentProject() const
{
    return m_core.GetCurrentProject();
}

VolumeLibrary* CoreProjectHost::GetVolumeLibrary() const
{
    return m_core.GetVolumeLibrary();
}

bool CoreProjectHost::CaptureThumbnail(glm::ivec2 size, std::function<void(Raster)> taken)
{
    CaptureManager* capture = m_core.GetCaptureManager();
    if (!capture || capture->GetCaptureReceiver())
        return false;
    capture->SetReciever(std::make_shared<ThumbnailReceiver>(size, false, std::move(taken)));
    return true;
}

void CoreProjectHost::UpdateKeyFrames(float seconds)
{
    if (KeyFrameManager* keyFrames = m_core.GetKeyFrameManager())
        keyFrames->Update(seconds);
}

void CoreProjectHost::ResetUserKeyFrames()
{
    if (KeyFrameManager* keyFrames = m_core.GetKeyFrameManager())
        keyFrames->ResetUserKeyFrames();
}

bool CoreProjectHost::IsCapturingKeyFrames() const
{
    return ::IsCapturingKeyFrames(m_core);
}

void CoreProjectHost::UpdateWorldStateKeyFrame()
{
    ::UpdateWorldStateKeyFrame(m_core);
}

void CoreProjectHost::MoveToFrontOfChair(ITransformation& transformation)
{
    if (RoomManager* room = m_core.GetRoom())
        room->MoveTransformToFrontOfChair(&transformation);
}

void CoreProjectHost::ToggleRoom()
{
    if (RoomManager* room = m_core.GetRoom())
        room->SetRoomVisibleState(!room->GetRoomVisibilityState());
}
