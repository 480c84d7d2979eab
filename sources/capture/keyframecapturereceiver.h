#pragma once

#include "capture/capturereciever.h"

#include <memory>
#include <string>

class VideoFile;

/// Records an MP4 file, which is complete once the receiver is destroyed. A failure to open or write it is reported
/// by an assertion and ends the recording.
class KeyframeCaptureReceiver : public CaptureReciever
{
public:
    /// `path` has no extension.
    KeyframeCaptureReceiver(const std::string& path, glm::ivec2 size, int endTimeMilliseconds, Core* core);
    ~KeyframeCaptureReceiver() override;

    void Update(double) override {}
    /// An invalid frame takes its time but is not recorded.
    void PushFrame(Raster frame) override;
    void PushAudioBuffer(uint8_t* samples, int byteCount) override;
    bool IsFrameNeeded() override;
    bool IsDone(float) override;
    bool IsOffscreen() override { return true; }
    glm::ivec2 GetSize() override { return m_size; }
    bool IsAlphaNeeded() override { return false; }
    float GetNextFrameTime() override { return float(m_frameCount) / float(m_frameRate); }
    void SetEndTime(int seconds) override { m_endTime = float(seconds); }
    float GetFOV() override { return 75; }

private:
    void Attempt(const std::function<void()>& step);

    Core* m_core;
    glm::ivec2 m_size;
    int m_frameRate;
    float m_endTime;
    uint32_t m_frameCount = 0;
    std::unique_ptr<VideoFile> m_file;
};

/// Films the key frames from where they stand until `endTimeMilliseconds`, at the size that the settings ask for.
/// `path` has no extension.
void StartKeyFrameFilm(Core& core, const std::string& path, int endTimeMilliseconds);
/// Films the key frames until the film is stopped, into the first free numbered name of `name` in the user's videos.
void StartNumberedKeyFrameFilm(Core& core, const std::string& name);
