#pragma once

#include "foundation/voxels/raster.h"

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
