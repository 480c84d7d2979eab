#pragma once

#include "foundation/records/audiobuffer.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>

class AudioDeviceSelector;
class Core;
class VoiceSource;

/// The voices and tones of the application. Each frame it takes one microphone buffer and hands it to whoever needs
/// it (the session or a recording, a redub, a voice memo), measures its loudness, and plays every other participant's
/// voice, or a narration's, from where that head is; participants joining and leaving are heard as tones.
///
/// Owned by `Core`; frame thread only. Without a sound device everything is silent and every amplitude 0.
class AudioScene
{
public:
    using AudioBuffer = Records::AudioBuffer;
    static constexpr int k_slotCount = 32;

    explicit AudioScene(Core* core);
    ~AudioScene();
    AudioScene(const AudioScene&) = delete;
    AudioScene& operator=(const AudioScene&) = delete;

    void Update(float seconds);

    std::shared_ptr<AudioDeviceSelector> GetDeviceSelector() { return m_deviceSelector; }
    int GetCaptureAmplitude() const { return m_captureAmplitude; }

    /// For a slot outside 0 to 31 these give 0 and do nothing.
    int GetUserAmplitude(int slot) const;
    float GetUserGain(int slot) const;
    void SetUserGain(int slot, float gain);

    /// Where the listener is and looks; ignored while "useSpatialAudio" is off.
    void SetListenerPosition(const glm::vec3& position);
    void SetListenerOrientation(const glm::vec3& forward, const glm::vec3& up);

    /// 0 plays the rising tone, any other number the falling one.
    void QueueTone(int tone);

private:
    void RebuildSources();
    void Capture();
    void ShareCapture();
    void PlayVoices();
    void PlaySlot(int slot, uint32_t slots, uint32_t changed, uint32_t previous);
    void PlayToneAt(const glm::mat4& head, int tone);

    Core* m_core;
    double m_clock = 0;
    std::shared_ptr<AudioDeviceSelector> m_deviceSelector;
    AudioBuffer m_capture;
    std::array<std::unique_ptr<VoiceSource>, k_slotCount> m_userSources;
    std::unique_ptr<VoiceSource> m_toneSource;
    std::array<int, k_slotCount> m_userAmplitudes{};
    std::array<double, k_slotCount> m_lastTimestamps{};
    int m_captureAmplitude = 0;
    uint32_t m_previousSlots = 0;
};
