#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>

/// Where the recogniser's audio comes from: 16-bit mono samples at 16 kHz. Read on the recogniser's worker.
class ISampleSource
{
public:
    static constexpr int k_sampleRate = 16000;

    virtual ~ISampleSource() = default;

    /// Copies the samples that have arrived, up to the span's size, without waiting. The count, or negative when the
    /// source has failed.
    virtual int Read(std::span<int16_t> samples) = 0;
};

/// The capture device of that name, or the default one, recording from now on so that its latest audio is always at
/// hand. Null when there is none, which is logged. The audio system's own complaints go to the log, never to the
/// standard error.
std::unique_ptr<ISampleSource> OpenMicrophone(const std::string& deviceName = {});

/// Audio handed in by the program, as from a file. Thread-safe.
class FedSampleSource : public ISampleSource
{
public:
    void Feed(std::span<const int16_t> samples);
    /// How many samples have not been read yet.
    size_t GetPendingCount() const;
    int Read(std::span<int16_t> samples) override;

private:
    mutable std::mutex m_mutex;
    std::deque<int16_t> m_samples;
};
