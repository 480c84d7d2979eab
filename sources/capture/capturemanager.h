#pragma once

#include "capture/capturereciever.h"
#include "capture/framesource.h"

#include <memory>
#include <utility>

class NarrationPlayer;
class qzApplication;

/// Feeds the current receiver with frames and audio until it is done. Frame thread only.
class CaptureManager
{
public:
    explicit CaptureManager(Core* core) : m_core(core) {}

    /// Null stops capturing.
    void SetReciever(std::shared_ptr<CaptureReciever> receiver) { m_receiver = std::move(receiver); }
    std::shared_ptr<CaptureReciever> GetCaptureReceiver() const { return m_receiver; }

    void Update(double seconds);
#ifndef SWIG
    /// Before a frame is drawn, serves a receiver that wants frames of its own. The application is the frame source.
    void DoOffScreenRender(FrameSource* app);
    /// After a frame is drawn, serves a receiver that wants the window.
    void OnScreenRenderDone(FrameSource* app);
#else
    // The host hands over its application.
    void DoOffScreenRender(qzApplication* app);
    void OnScreenRenderDone(qzApplication* app);
#endif
    void PushAudioBuffer(uint8_t* samples, int byteCount);

    Raster GetLastRaster() const { return m_lastRaster; }

    /// While set, the scene is drawn as for a library thumbnail: the volume alone, along its thinnest axis.
    bool GetIsThumbnailCapture() const { return m_isThumbnailCapture; }
    void SetIsThumbnailCapture(bool isThumbnail) { m_isThumbnailCapture = isThumbnail; }

    std::pair<bool, bool> GetAreMenusDirty() const { return m_menusDirty; }
    void SetAreMenusDirty(std::pair<bool, bool> dirty) { m_menusDirty = dirty; }

private:
    /// Null unless a narration plays.
    NarrationPlayer* PlayingNarration() const;
    bool IsPresentationPlaying() const;
    /// Ends a capture whose receiver is done, and a movie's capture with it.
    void FinishCapture();

    std::shared_ptr<CaptureReciever> m_receiver;
    Core* m_core;
    Raster m_lastRaster;
    bool m_isThumbnailCapture = false;
    std::pair<bool, bool> m_menusDirty{false, false};
};
