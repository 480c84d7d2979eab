#include "audio/voice.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace Voice
{
namespace
{
constexpr size_t k_toneSamples = 6000;
constexpr double k_toneStartAmplitude = 8192;
constexpr double k_toneStartFrequency = 600;
constexpr double k_toneFrequencyStep = 0.05;
/// The frequency changes inside the phase, so the pitch moves twice as fast as it; the falling tone doubles the phase.
constexpr double k_phasePerHertz = 2 * std::numbers::pi / 24000;
} // namespace

int Loudness(std::span<const int16_t> samples)
{
    int64_t sum = 0;
    for (const int16_t sample : samples)
        sum += std::abs(int(sample));
    return int(sum / int64_t(k_bufferSamples));
}

std::vector<int16_t> MakeTone(Tone tone)
{
    const bool falling = tone == Tone::Falling;
    const double pitchFactor = falling ? 2 : 1;
    const double direction = falling ? -1 : 1;

    std::vector<int16_t> samples(k_toneSamples);
    double amplitude = k_toneStartAmplitude;
    double frequency = k_toneStartFrequency;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = int16_t(std::trunc(std::sin(pitchFactor * k_phasePerHertz * frequency * double(i)) * amplitude));
        amplitude += direction;
        frequency += direction * k_toneFrequencyStep;
    }
    return samples;
}
} // namespace Voice
