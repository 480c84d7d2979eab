/*
 * Plays a stream of short sample buffers through one OpenAL source. Buffers circulate: `Queue`
 * takes one from the free list, fills it and hands it to the source, and `Reclaim` brings it back
 * once played. Callers therefore have to reclaim regularly, or the list runs empty and new sound
 * is dropped. A source id of 0 marks an object without sound, and the methods check for it before
 * they touch OpenAL.
 */
#include "audio/voicesource.h"

#include "audio/voice.h"
#include "configsettings/configmanager.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace
{
constexpr float k_voiceGain = 10.0f;

bool HasContext() { return alcGetCurrentContext() != nullptr; }
} // namespace

VoiceSource::VoiceSource()
{
    if (!HasContext())
        return;
    // Clears an older error, so that the check below speaks only for these two calls.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    ALuint buffers[k_bufferCount] = {};
    alGenBuffers(k_bufferCount, buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        if (alIsSource(source))
            alDeleteSources(1, &source);
        return;
    }
    m_source = source;
    m_freeBuffers.assign(std::begin(buffers), std::end(buffers));
    alSourcef(source, AL_GAIN, k_voiceGain);
    // OpenAL caps a source at a maximum gain of 1 by default, which would undo the gain of 10.
    alSourcef(source, AL_MAX_GAIN, k_voiceGain);
    // Direction and panning only: a voice is as loud from across the room as from beside the listener.
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
}

VoiceSource::~VoiceSource()
{
    if (IsInert() || !HasContext())
        return;
    // Stopping marks the queued buffers as processed, so `Reclaim` gets them back; OpenAL refuses
    // to delete a buffer still attached to a source.
    alSourceStop(m_source);
    Reclaim();
    alDeleteSources(1, &m_source);
    for (ALuint buffer : m_freeBuffers)
        alDeleteBuffers(1, &buffer);
}

void VoiceSource::Queue(const void* samples, size_t bytes)
{
    if (IsInert() || m_freeBuffers.empty())
        return;
    ALuint buffer = m_freeBuffers.front();
    m_freeBuffers.pop_front();
    alBufferData(buffer, AL_FORMAT_MONO16, samples, ALsizei(bytes), Voice::k_sampleRate);
    alSourceQueueBuffers(m_source, 1, &buffer);
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    // A source that runs out of buffers stops by itself, so it is started again when new sound
    // arrives.
    if (state != AL_PLAYING)
        alSourcePlay(m_source);
}

void VoiceSource::Reclaim()
{
    if (IsInert())
        return;
    alGetError();
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    if (alGetError() != AL_NO_ERROR)
        return;
    for (; processed > 0; --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        m_freeBuffers.push_back(buffer);
    }
}

void VoiceSource::SetPosition(const glm::vec3& position)
{
    if (IsInert())
        return;
    const glm::vec3 placed = ConfigManager::GetBoolVariable("useSpatialAudio") ? position : glm::vec3(0);
    alSource3f(m_source, AL_POSITION, placed.x, placed.y, placed.z);
}

void VoiceSource::SetDirection(const glm::vec3& direction)
{
    if (!IsInert())
        alSource3f(m_source, AL_DIRECTION, direction.x, direction.y, direction.z);
}

float VoiceSource::GetGain() const
{
    float gain = 0;
    if (!IsInert())
        alGetSourcef(m_source, AL_GAIN, &gain);
    return gain;
}

void VoiceSource::SetGain(float gain)
{
    if (!IsInert())
        alSourcef(m_source, AL_GAIN, gain);
}
