#pragma once

#include "capture/capturereciever.h"

/// The drone camera's live view: a frame at its size every frame, never done. The frames themselves are not kept;
/// the capture manager's last raster is what the drone's mirror shows.
class DroneCaptureReceiver : public CaptureReciever
{
public:
    explicit DroneCaptureReceiver(glm::ivec2 size) : m_size(size) {}

    void SetSize(glm::ivec2 size) { m_size = size; }

    void Update(double) override {}
    void PushFrame(Raster) override {}
    bool IsFrameNeeded() override { return true; }
    bool IsDone(float) override { return false; }
    bool IsOffscreen() override { return true; }
    glm::ivec2 GetSize() override { return m_size; }
    bool IsAlphaNeeded() override { return false; }
    float GetNextFrameTime() override { return -1; }
    float GetFOV() override { return 75; }

private:
    glm::ivec2 m_size;
};
