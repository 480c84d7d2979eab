/*
 * Answers the projects' requests by forwarding them to the managers that Core holds. Managers are
 * looked up at the time of the call and nothing is cached, so a manager that appears or goes away
 * later is noticed on the next call. Where a manager is tested for null, its absence makes an
 * action do nothing and a question answer false or None. Thumbnails take a longer path: a receiver
 * is handed to the capture manager, and the picture arrives later through a callback.
 */
#include "application/coreprojecthost.h"

#include "capture/capturecallbackreceiver.h"
#include "capture/capturemanager.h"
#include "capture/capturereciever.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "hud/hud.h"
#include "inputmanager/inputmanager.h"
#include "keyframes/currentkeyframe.h"
#include "keyframes/keyframemanager.h"
#include "menustates/menustate.h"
#include "menustates/menustatemachine.h"
#include "narration/narrationplayer.h"
#include "projects/features/projectfeature.h"
#include "projects/voxelproject/voxelproject.h"
#include "room/roommanager.h"
#include "vrselector/screensaver.h"
#include "vrselector/vrselector.h"

namespace
{
/// Long enough to read a project's path.
constexpr int k_warningMilliseconds = 6000;

/// Draws the frame as a thumbnail, which the capture leaves at its usual quality.
class ThumbnailReceiver : public CaptureCallbackReceiver
{
public:
    using CaptureCallbackReceiver::CaptureCallbackReceiver;

    // Switched on just before the receiver's frame and off right after it, so that the flag does
    // not reach the next ordinary capture. The capture manager is not tested here, because the
    // receiver was handed to it in the first place.
    void PreRender(Core* core) override { core->GetCaptureManager()->SetIsThumbnailCapture(true); }
    void PostRender(Core* core) override { core->GetCaptureManager()->SetIsThumbnailCapture(false); }
};
} // namespace

ProjectServices CoreProjectHost::ServicesFor(BaseProject& project)
{
    // Room and screen text are two roles of one object, the room manager. The pointers are those
    // of this moment; a copy kept by a project does not follow a manager that Core replaces.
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

VoiceCmd::VoiceCommandManager* CoreProjectHost::GetVoiceCommands() const { return m_core.GetVoiceCommandManager(); }

InputManager* CoreProjectHost::GetInput() const { return m_core.GetInputManager(); }

GeometryRenderer* CoreProjectHost::GetRoomGeometry() const { return m_core.GetGeometryRenderer(); }

BaseProject* CoreProjectHost::GetLoadedProject() const { return m_core.GetProject(); }

BaseProject* CoreProjectHost::GetAttachedProject() const { return m_core.GetAttachedProject(); }

BaseProject* CoreProjectHost::GetCurrentProject() const { return m_core.GetCurrentProject(); }

VolumeLibrary* CoreProjectHost::GetVolumeLibrary() const { return m_core.GetVolumeLibrary(); }

bool CoreProjectHost::CaptureThumbnail(glm::ivec2 size, std::function<void(Raster)> taken)
{
    CaptureManager* capture = m_core.GetCaptureManager();
    // One receiver at a time: a capture already waiting is not replaced. On false the callback is
    // dropped without being called, so the caller must not wait for it and may ask again later.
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

// The leading colons select the free function. Without them the name would find this member, which
// takes no argument, and the call would not compile. UpdateWorldStateKeyFrame needs them for the
// same reason.
bool CoreProjectHost::IsCapturingKeyFrames() const { return ::IsCapturingKeyFrames(m_core); }

void CoreProjectHost::UpdateWorldStateKeyFrame() { ::UpdateWorldStateKeyFrame(m_core); }

void CoreProjectHost::LoadKeyFrames(const ProjectIO::DBAccessor& database)
{
    if (KeyFrameManager* keyFrames = m_core.GetKeyFrameManager())
        keyFrames->InjectDB(database);
}

void CoreProjectHost::SaveStrideAndFoveation(VoxelProject& volume)
{
    if (KeyFrameManager* keyFrames = m_core.GetKeyFrameManager())
        keyFrames->SaveStrideAndFoveation(&volume);
}

bool CoreProjectHost::IsPastKeyFrameMovieEnd() const
{
    const KeyFrameManager* keyFrames = m_core.GetKeyFrameManager();
    // The end itself still belongs to the movie: with an end time of 5000, a time of 5000 gives
    // false and 5001 gives true.
    return keyFrames && keyFrames->GetTime() > keyFrames->GetEndTime();
}

void CoreProjectHost::FollowFrameTime(int milliseconds)
{
    KeyFrameManager* keyFrames = m_core.GetKeyFrameManager();
    // While the intro, a key frame sequence or a capture is running, the time is left alone, so
    // that a project's frame time does not overwrite it.
    if (!keyFrames || keyFrames->GetPlayIntroSequence() || keyFrames->GetPlayKeyFrameSequence() ||
        keyFrames->GetIsCapturing())
        return;
    keyFrames->SetTime(milliseconds, false);
    keyFrames->SetAreMenusDirty(true, true);
}

void CoreProjectHost::LoadNarrations(const ProjectIO::DBAccessor& database)
{
    if (NarrationPlayer* narration = m_core.GetNarrationPlayer())
        narration->InjectDB(database);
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

bool CoreProjectHost::IsInHeadset() const
{
    const VRSelector* selector = m_core.GetVRSelector();
    // Without a selector the answer is the desktop one, false.
    return selector && selector->ShouldUseVirtualDisplay();
}

bool CoreProjectHost::IsRestoringSharedCard() const
{
    const CardManager* cards = m_core.GetCardManager();
    return cards && cards->GetIsRestoringSharedCard().first;
}

bool CoreProjectHost::IsScreenSaverOn() const
{
    const ScreenSaver* screenSaver = m_core.GetScreenSaver();
    return screenSaver && screenSaver->GetIsScreenSaverOn();
}

MenuId CoreProjectHost::GetOpenMenu() const
{
    const MenuStateMachine* menus = m_core.GetMenuStateMachine();
    // Both steps can come up empty, as there may be no state machine yet or no state open in it;
    // either way the caller gets None and never has to handle a null menu.
    const MenuState* menu = menus ? menus->GetCurrentState() : nullptr;
    return menu ? menu->GetMenuId() : MenuId::None;
}

Tablet* CoreProjectHost::GetTablet() const { return m_core.GetTablet(); }

void CoreProjectHost::ShowWarning(const std::string& text)
{
    // A warning raised while there is no HUD is dropped, not kept for later.
    if (HUD* hud = m_core.GetHUD())
        hud->ShowWarning(text, k_warningMilliseconds);
}

void CoreProjectHost::OnProjectChanged()
{
    if (MenuStateMachine* menus = m_core.GetMenuStateMachine())
        menus->OnProjectChanged();
}
