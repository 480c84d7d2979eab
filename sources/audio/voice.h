#pragma once

#include "foundation/records/audiobuffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// The one voice format of sessions, narrations and memos: mono signed 16-bit samples at 12,000 Hz, captured and sent
/// in buffers of 1,354 samples.
namespace Voice
{
constexpr int k_sampleRate = 12000;
constexpr size_t k_bufferSamples = Records::AudioBuffer::k_sampleCount;
constexpr size_t k_bufferBytes = k_bufferSamples * sizeof(int16_t);

/// The mean absolute sample of one buffer, truncated, a shorter one counted as if filled with silence: the loudness
/// that avatars' mouths and the meters show.
int Loudness(std::span<const int16_t> samples);

enum class Tone
{
    Rising,  ///< Someone joined: 300 Hz up to 600 Hz, growing louder.
    Falling, ///< Someone left, and the test tone: 600 Hz down towards 0, growing softer.
};

/// Half a second of the tone.
std::vector<int16_t> MakeTone(Tone tone);
} // namespace Voice
