/*
 * Supplies 16-bit audio either from an OpenAL capture device or from samples that the program
 * queues. Both sources hand over what has already arrived, up to the size of the reader's span,
 * and keep the rest for the next read.
 */
#include "sphinxvoicecontroller/samplesource.h"

#include "audio/audiodiagnostics.h"
#include "zrframework/zrlog.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>

namespace
{
/// Holds a few reads' worth, since the worker reads only when the frame thread wakes it.
constexpr int k_captureBufferSamples = ISampleSource::k_sampleRate * 2;

class Microphone : public ISampleSource
{
public:
    explicit Microphone(ALCdevice* device) : m_device(device) {}
    ~Microphone() override
    {
        alcCaptureStop(m_device);
        alcCaptureCloseDevice(m_device);
    }
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    int Read(std::span<int16_t> samples) override
    {
        ALCint available = 0;
        alcGetIntegerv(m_device, ALC_CAPTURE_SAMPLES, 1, &available);
        // The error is checked before `available` is used, because a failed query need not have
        // written it.
        if (alcGetError(m_device) != ALC_NO_ERROR)
            return -1;
        // OpenAL rejects a request for more samples than it holds. With 5000 waiting and room for
        // 4096, this takes 4096 and leaves 904.
        const ALCsizei count = std::min<ALCsizei>(available, ALCsizei(samples.size()));
        if (count > 0)
            alcCaptureSamples(m_device, samples.data(), count);
        return count;
    }

private:
    // Owned from construction on: the destructor stops and closes it, hence no copies.
    ALCdevice* m_device;
};
} // namespace

std::unique_ptr<ISampleSource> OpenMicrophone(const std::string& deviceName)
{
    RouteAudioDiagnostics();
    ALCdevice* device = alcCaptureOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str(),
                                             ISampleSource::k_sampleRate, AL_FORMAT_MONO16, k_captureBufferSamples);
    if (device)
    {
        alcCaptureStart(device);
        if (alcGetError(device) == ALC_NO_ERROR)
            return std::make_unique<Microphone>(device);
        // No `Microphone` owns the device yet, so one that opens but does not start is closed
        // here.
        alcCaptureCloseDevice(device);
    }
    Print(LogInfo, "No microphone: voice commands are off.");
    return nullptr;
}

void FedSampleSource::Feed(std::span<const int16_t> samples)
{
    const std::lock_guard lock(m_mutex);
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
}

size_t FedSampleSource::GetPendingCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_samples.size();
}

int FedSampleSource::Read(std::span<int16_t> samples)
{
    const std::lock_guard lock(m_mutex);
    // An empty queue gives 0, which the reader takes as silence so far and not as a failure.
    const size_t count = std::min(samples.size(), m_samples.size());
    std::copy_n(m_samples.begin(), count, samples.begin());
    m_samples.erase(m_samples.begin(), m_samples.begin() + ptrdiff_t(count));
    return int(count);
}
