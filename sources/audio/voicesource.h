#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include <glm/vec3.hpp>

/// A spatial sound source fed with voice buffers from a pool of eight, so that it holds under a second of voice; a
/// buffer that finds the pool empty is dropped. It belongs to the sound context current when it was made, and is
/// inert (every call does nothing) when there was none. Frame thread only.
class VoiceSource
{
public:
    static constexpr int k_bufferCount = 8;

    VoiceSource();
    ~VoiceSource();
    VoiceSource(const VoiceSource&) = delete;
    VoiceSource& operator=(const VoiceSource&) = delete;

    /// Mono 16-bit samples at 12,000 Hz. Starts the source if it is not playing.
    void Queue(const void* samples, size_t bytes);
    /// Returns the buffers that have been played to the pool.
    void Reclaim();

    /// At the origin when "useSpatialAudio" is off.
    void SetPosition(const glm::vec3& position);
    void SetDirection(const glm::vec3& direction);
    float GetGain() const;
    void SetGain(float gain);

    bool IsInert() const { return m_source == 0; }

private:
    uint32_t m_source = 0;
    std::deque<uint32_t> m_freeBuffers;
};
