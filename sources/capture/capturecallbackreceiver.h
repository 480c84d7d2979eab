#pragma once

#include "capture/capturereciever.h"

#include <functional>
#include <vector>

/// Takes one picture and hands it to a callback.
class CaptureCallbackReceiver : public CaptureReciever
{
public:
    CaptureCallbackReceiver(glm::ivec2 size, bool alpha, std::function<void(Raster)> callback);

    void Update(double) override {}
    void PushFrame(Raster frame) override;
    bool IsFrameNeeded() override { return !m_done; }
    bool IsDone(float) override { return m_done; }
    bool IsOffscreen() override { return true; }
    glm::ivec2 GetSize() override { return m_size; }
    bool IsAlphaNeeded() override { return m_alpha; }
    float GetNextFrameTime() override { return -1; }
    /// With "highResCameraCapture", the volumes are drawn from their finest level and with the finest steps.
    void PreRender(Core* core) override;
    void PostRender(Core* core) override;

private:
    glm::ivec2 m_size;
    bool m_alpha;
    bool m_done = false;
    std::function<void(Raster)> m_callback;
    std::vector<std::function<void()>> m_restoreQuality;
};
