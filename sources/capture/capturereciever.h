#pragma once

#include "foundation/voxels/raster.h"

#include <functional>
#include <vector>

class Core;

/// Consumes captured frames and audio. Called on the frame thread.
class CaptureReciever
{
public:
    virtual ~CaptureReciever() = default;

    virtual void Update(double seconds) = 0;
    /// Its bottom row comes first. An invalid raster stands for a frame that could not be had.
    virtual void PushFrame(Raster frame) = 0;
    /// 16-bit mono samples at 12,000 Hz.
    virtual void PushAudioBuffer(uint8_t* /*samples*/, int /*byteCount*/) {}

    virtual bool IsFrameNeeded() = 0;
    virtual bool IsDone(float seconds) = 0;
    /// Whether frames are rendered for it alone, at its size, rather than grabbed from the window.
    virtual bool IsOffscreen() = 0;
    virtual glm::ivec2 GetSize() = 0;
    virtual bool IsAlphaNeeded() = 0;
    /// In seconds; negative if frames have no time.
    virtual float GetNextFrameTime() = 0;
    virtual void SetEndTime(int /*seconds*/) {}
    /// In degrees.
    virtual float GetFOV() { return 60; }

    /// Called around each off-screen render.
    virtual void PreRender(Core* /*core*/) {}
    virtual void PostRender(Core* /*core*/) {}
};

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
