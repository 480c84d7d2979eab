#include "capture/capturemanager.h"

#include "qzapplication.h"

// Each call holds its own share of the receiver, whose callbacks may install another.

void CaptureManager::Update(double seconds)
{
    const std::shared_ptr receiver = m_receiver;
    if (!receiver)
        return;

    if (receiver->IsDone(float(seconds)))
        m_receiver.reset();
    else
        receiver->Update(seconds);
}

void CaptureManager::DoOffScreenRender(qzApplication* app)
{
    const std::shared_ptr receiver = m_receiver;
    if (!receiver || !receiver->IsOffscreen() || !receiver->IsFrameNeeded())
        return;

    receiver->PreRender(m_core);
    m_lastRaster = app->OffScreenRender(receiver->GetSize(), receiver->IsAlphaNeeded(), receiver->GetFOV());
    receiver->PostRender(m_core);
    receiver->PushFrame(m_lastRaster);
}

void CaptureManager::OnScreenRenderDone(qzApplication* app)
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
