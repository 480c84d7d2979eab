/*
 * Checks the loudness measure and the two generated tones on plain sample arrays, with no audio
 * device. Pitches are measured by a small search that compares a window with sines of each whole
 * frequency.
 */
#include "audio/voice.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

namespace
{
/// The frequency of the strongest sine in the window, searched in steps of 1 Hz up to 1 kHz.
double PeakFrequency(std::span<const int16_t> window)
{
    // Starting below zero lets even a silent window give a result, 1 Hz.
    double best = 0, bestPower = -1;
    for (double hertz = 1; hertz <= 1000; ++hertz)
    {
        double re = 0, im = 0;
        for (size_t i = 0; i < window.size(); ++i)
        {
            const double phase = 2 * std::numbers::pi * hertz * double(i) / Voice::k_sampleRate;
            // Summing against both cosine and sine makes the power independent of the phase at
            // which the window starts.
            re += window[i] * std::cos(phase);
            im += window[i] * std::sin(phase);
        }
        if (re * re + im * im > bestPower)
            bestPower = re * re + im * im, best = hertz;
    }
    return best;
}

TEST(Voice, LoudnessIsTheMeanAbsoluteSampleTruncated)
{
    std::vector<int16_t> samples(Voice::k_bufferSamples);
    // The signs must not cancel: the plain mean is -0.5, the mean of the absolute values 4.5.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 ? -5 : 4;
    EXPECT_EQ(Voice::Loudness(samples), 4) << "4.5 truncated";
    // The sum is divided by a full buffer whatever the length: 3,046 / 1,354 = 2.25, truncated to
    // 2.
    EXPECT_EQ(Voice::Loudness(std::span(samples).first(677)), 2) << "half a buffer is half as loud";
    EXPECT_EQ(Voice::Loudness({}), 0);
    // 32,768 does not fit into an int16_t, so the absolute value has to be taken in a wider type.
    const std::vector<int16_t> loudest(Voice::k_bufferSamples, -32768);
    EXPECT_EQ(Voice::Loudness(loudest), 32768);
}

TEST(Voice, TheTonesSweepBetweenTheirPitchesOverHalfASecond)
{
    // Each window's pitch is the sweep's at its centre: 300 + 0.05 i rising, 600 - 0.1 i falling (i in samples).
    struct Case
    {
        Voice::Tone tone;
        size_t windowStart;
        double hertz;
    };
    // The windows hold 600 samples, so the centre lies 300 after the start: 300 + 0.05 x 5,700 =
    // 585 and 600 - 0.1 x 5,100 = 90. A window of 50 ms separates pitches about 20 Hz apart, hence
    // the tolerance.
    const Case cases[] = {
        {Voice::Tone::Rising, 0, 315},
        {Voice::Tone::Rising, 5400, 585},
        {Voice::Tone::Falling, 0, 570},
        {Voice::Tone::Falling, 4800, 90},
    };
    for (const Case& c : cases)
    {
        const std::vector<int16_t> tone = Voice::MakeTone(c.tone);
        ASSERT_EQ(tone.size(), 6000u);
        EXPECT_NEAR(PeakFrequency(std::span(tone).subspan(c.windowStart, 600)), c.hertz, 20)
            << int(c.tone) << " at " << c.windowStart;
    }
    const auto peak = [](const std::vector<int16_t>& samples, size_t from, size_t to = 6000) {
        return *std::max_element(samples.begin() + from, samples.begin() + to);
    };
    EXPECT_NEAR(peak(Voice::MakeTone(Voice::Tone::Rising), 5800), 14190, 100) << "it grows louder";
    EXPECT_NEAR(peak(Voice::MakeTone(Voice::Tone::Falling), 3000, 4000), 5190, 100) << "it grows softer";
}
} // namespace
