#include "sphinxvoicecontroller/samplesource.h"

#include "zrframework/zrlog.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

namespace
{
/// Holds a few reads' worth, since the worker reads only when the frame thread wakes it.
constexpr int k_captureBufferSamples = ISampleSource::k_sampleRate * 2;

/// Opens the device on the first read, so that the machine's audio system is not touched until the user speaks.
class Microphone : public ISampleSource
{
public:
    Microphone() = default;
    ~Microphone() override
    {
        if (!m_device)
            return;
        alcCaptureStop(m_device);
        alcCaptureCloseDevice(m_device);
    }
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    int Read(std::span<int16_t> samples) override
    {
        if (!m_device && !Open())
            return -1;

        ALCint available = 0;
        alcGetIntegerv(m_device, ALC_CAPTURE_SAMPLES, 1, &available);
        if (alcGetError(m_device) != ALC_NO_ERROR)
            return -1;
        const ALCsizei count = std::min<ALCsizei>(available, ALCsizei(samples.size()));
        if (count > 0)
            alcCaptureSamples(m_device, samples.data(), count);
        return count;
    }

private:
    bool Open()
    {
        m_device = alcCaptureOpenDevice(nullptr, k_sampleRate, AL_FORMAT_MONO16, k_captureBufferSamples);
        if (!m_device)
            QZWARNING("No microphone: voice commands are off.");
        else
            alcCaptureStart(m_device);
        return m_device != nullptr;
    }

    ALCdevice* m_device = nullptr;
};
} // namespace

std::unique_ptr<ISampleSource> OpenMicrophone()
{
    return std::make_unique<Microphone>();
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
    const size_t count = std::min(samples.size(), m_samples.size());
    std::copy_n(m_samples.begin(), count, samples.begin());
    m_samples.erase(m_samples.begin(), m_samples.begin() + ptrdiff_t(count));
    return int(count);
}
