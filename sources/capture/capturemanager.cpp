#include "capture/capturemanager.h"

#include "capture/capturedplayback.h"
#include "capture/capturesettings.h"
#include "core.h"
#include "keyframes/keyframemanager.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "room/roommanager.h"
#include "stage/dronecamera.h"
#include "statesync/worldstate.h"

// Each call holds its own share of the receiver, whose callbacks may install another.

void CaptureManager::Update(double seconds)
{
    const std::shared_ptr receiver = m_receiver;
    if (!receiver)
        return;

    if (receiver->IsDone(float(seconds)))
        return FinishCapture();

    KeyFrameManager* keyFrames = m_core->GetKeyFrameManager();
    // The playback goes at the video's pace, one frame time at a time, however long a frame takes to draw.
    if (keyFrames && keyFrames->GetIsCapturing() && receiver->IsFrameNeeded())
    {
        const float frameTime = receiver->GetNextFrameTime();
        // A presentation's film goes by the presentation's clock, also over the items that play no narration.
        if (IsPresentationPlaying())
            m_core->GetNarrationPlayer()->Update(frameTime - GetPresentationPlayedSeconds(*m_core));
        else if (NarrationPlayer* narration = PlayingNarration())
            narration->Update(frameTime - float(narration->GetElapsedSeconds()));
        else
            keyFrames->SetTime(int(double(frameTime) * 1000.0), true);
    }
    receiver->Update(seconds);
}

bool CaptureManager::IsPresentationPlaying() const
{
    const PresentationManager* presentations = m_core->GetPresentationManager();
    return presentations && presentations->GetState() == PresentationManager::Playing;
}

NarrationPlayer* CaptureManager::PlayingNarration() const
{
    NarrationPlayer* narration = m_core->GetNarrationPlayer();
    return narration && narration->GetState() == NarrationPlayer::Playing ? narration : nullptr;
}

void CaptureManager::FinishCapture()
{
    if (KeyFrameManager* keyFrames = m_core->GetKeyFrameManager(); keyFrames && keyFrames->GetIsCapturing())
    {
        keyFrames->SetIsCapturing(false);
        m_core->GetRoom()->UpdateDisplayContent();
        if (!PlayingNarration())
        {
            keyFrames->SetAreMenusDirty(true, true);
            keyFrames->SetTime(0, false);
        }
    }
    const DroneCamera* drone = m_core->GetDroneCamera();
    m_receiver = drone && drone->GetIsDroneEnabled() ? drone->GetCaptureReceiver() : nullptr;
    if (RoomManager* room = m_core->GetRoom(); room && room->HasProgressBar())
        room->CloseProgressBar();
}

void CaptureManager::DoOffScreenRender(FrameSource* app)
{
    const std::shared_ptr receiver = m_receiver;
    if (!receiver || !receiver->IsOffscreen())
        return;

    // The first frame of a movie's capture only starts it, so that the movie's first frame is drawn as captured.
    KeyFrameManager* keyFrames = m_core->GetKeyFrameManager();
    if (keyFrames && keyFrames->GetShouldStartCapture())
    {
        keyFrames->SetIsCapturing(true);
        keyFrames->SetShouldStartCapture(false);
        return;
    }
    if (!receiver->IsFrameNeeded())
        return;

    // Until the narration has placed the viewer where it was recorded, its video gets empty frames.
    const NarrationPlayer* narration = m_core->GetNarrationPlayer();
    const glm::vec4 narrator = m_core->GetWorldState()->Values().headTransforms[0][3];
    if (keyFrames && keyFrames->GetIsCapturing() && (PlayingNarration() || IsPresentationPlaying()) &&
        (narrator == glm::vec4(0) || !narration->GetHasAppliedViewerPosition()))
        return receiver->PushFrame(Raster());

    const bool stereo = keyFrames && keyFrames->GetIsCapturing() && IsStereoCaptureMode();
    receiver->PreRender(m_core);
    m_lastRaster = stereo ? app->OffScreenRenderStereoVR(receiver->GetSize(), receiver->IsAlphaNeeded())
                          : app->OffScreenRender(receiver->GetSize(), receiver->IsAlphaNeeded(), receiver->GetFOV());
    receiver->PostRender(m_core);
    receiver->PushFrame(m_lastRaster);
}

void CaptureManager::OnScreenRenderDone(FrameSource* app)
{
    const std::shared_ptr receiver = m_receiver;
    if (!receiver || receiver->IsOffscreen() || !receiver->IsFrameNeeded())
        return;

    m_lastRaster = app->GrabWindow(receiver->GetSize(), receiver->IsAlphaNeeded());
    receiver->PushFrame(m_lastRaster);
}

void CaptureManager::PushAudioBuffer(uint8_t* samples, int byteCount)
{
    if (m_receiver)
        m_receiver->PushAudioBuffer(samples, byteCount);
}
