/*
 * Runs the sound of one frame: it takes microphone samples, hands them on, and plays other
 * people's voices and the join and leave tones at their heads. `Update` drives it in a fixed
 * order: clock, rebuilding of the sources after a context change, capture, then playback. A
 * captured buffer is stamped with the scene's own clock, and playback recognises a new buffer by a
 * changed time stamp. The slot mask of the previous frame is kept, so that comparing it with the
 * current one shows who came and went.
 */
#include "audio/scene/audioscene.h"

#include "audio/audiodeviceselector.h"
#include "audio/audiorecorder.h"
#include "audio/voice.h"
#include "audio/voicesource.h"
#include "capture/capturemanager.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "multiplayer/sessionsettings.h"
#include "narration/narrationplayer.h"
#include "room/seating.h"
#include "stage/dronecamera.h"
#include "statesync/worldstate.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrscramble.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <bit>

namespace
{
/// A voice this close to the listener's own head is heard from the head itself.
constexpr float k_ownHeadDistance = 0.1f;
constexpr int k_narratorSlot = 0;

bool IsValidSlot(int slot) { return slot >= 0 && slot < AudioScene::k_slotCount; }

bool HasBit(uint32_t mask, int bit) { return (mask >> bit) & 1u; }

bool IsSpatial() { return ConfigManager::GetBoolVariable("useSpatialAudio"); }

// The fourth column of a head matrix is its translation.
glm::vec3 PositionOf(const glm::mat4& head) { return glm::vec3(head[3]); }

// The third column is the head's z axis; a head looks along negative z, hence the minus.
glm::vec3 ForwardOf(const glm::mat4& head) { return -glm::vec3(head[2]); }
} // namespace

// The sources need the selector's context, so they are built after it. Clearing the dirty flag
// keeps the first `Update` from building them again.
AudioScene::AudioScene(Core* core) : m_core(core), m_deviceSelector(std::make_shared<AudioDeviceSelector>())
{
    RebuildSources();
    m_deviceSelector->SetIsContextDirty(false);
    if (ALCdevice* microphone = m_deviceSelector->GetCurrentInputDevice())
        alcCaptureStart(microphone);
}

AudioScene::~AudioScene()
{
    // The sources belong to the selector's context, so they go first.
    for (auto& source : m_userSources)
        source.reset();
    m_toneSource.reset();
}

// New sources start at the default gain with nothing queued, so gains given through `SetUserGain`
// and sound still waiting are lost here.
void AudioScene::RebuildSources()
{
    for (auto& source : m_userSources)
        source = std::make_unique<VoiceSource>();
    m_toneSource = std::make_unique<VoiceSource>();
}

int AudioScene::GetUserAmplitude(int slot) const { return IsValidSlot(slot) ? m_userAmplitudes[size_t(slot)] : 0; }

float AudioScene::GetUserGain(int slot) const { return IsValidSlot(slot) ? m_userSources[size_t(slot)]->GetGain() : 0; }

void AudioScene::SetUserGain(int slot, float gain)
{
    if (IsValidSlot(slot))
        m_userSources[size_t(slot)]->SetGain(gain);
}

void AudioScene::SetListenerPosition(const glm::vec3& position)
{
    if (!m_deviceSelector->GetCurrentOutputContext())
        return;
    // With spatial audio off the voice sources are placed at the origin too, so no voice is panned
    // to a side.
    const glm::vec3 placed = IsSpatial() ? position : glm::vec3(0);
    alListener3f(AL_POSITION, placed.x, placed.y, placed.z);
}

void AudioScene::SetListenerOrientation(const glm::vec3& forward, const glm::vec3& up)
{
    if (!m_deviceSelector->GetCurrentOutputContext())
        return;
    float orientation[6] = {};
    if (IsSpatial())
        orientation[0] = forward.x, orientation[1] = forward.y, orientation[2] = forward.z, orientation[3] = up.x,
        orientation[4] = up.y, orientation[5] = up.z;
    alListenerfv(AL_ORIENTATION, orientation);
}

// OpenAL copies the samples into its buffer, so the local vector may go once they are queued.
void AudioScene::QueueTone(int tone)
{
    const std::vector<int16_t> samples = Voice::MakeTone(tone ? Voice::Tone::Falling : Voice::Tone::Rising);
    m_toneSource->Queue(samples.data(), samples.size() * sizeof(int16_t));
}

void AudioScene::Update(float seconds)
{
    m_clock += seconds;
    if (m_deviceSelector->GetIsContextDirty())
    {
        RebuildSources();
        m_deviceSelector->SetIsContextDirty(false);
    }
    Capture();
    m_toneSource->Reclaim();
    PlayVoices();
}

void AudioScene::Capture()
{
    if (!m_deviceSelector->GetCurrentInputDevice())
    {
        m_captureAmplitude = 0;
        return;
    }
    // When the current microphone is no longer listed, the default one replaces it. The device
    // pointer is fetched again below because the switch may change it or leave none.
    const std::vector<std::string> inputs = m_deviceSelector->GetAvailableInputDeviceNames();
    if (std::find(inputs.begin(), inputs.end(), m_deviceSelector->GetCurrentInputDeviceName()) == inputs.end())
        m_deviceSelector->SetInputDevice(m_deviceSelector->GetDefaultInputDeviceName());
    ALCdevice* microphone = m_deviceSelector->GetCurrentInputDevice();
    if (!microphone)
    {
        m_captureAmplitude = 0;
        return;
    }

    ALCint waiting = 0;
    alcGetIntegerv(microphone, ALC_CAPTURE_SAMPLES, 1, &waiting);
    // Takes at most one buffer a frame, and only when more than 1,354 samples wait, about 113 ms
    // at 12,000 Hz. Until then the last loudness stands; a backlog is worked off one buffer per
    // frame.
    if (waiting <= ALCint(Voice::k_bufferSamples))
        return;
    alcCaptureSamples(microphone, m_capture.buffer, ALCsizei(Voice::k_bufferSamples));
    m_captureAmplitude = Voice::Loudness(m_capture.buffer);
    m_capture.timestamp = m_clock;
    ShareCapture();
}

// The session client comes first and a redub gets the buffer only when the client does not. The
// memo recorder is independent of both, so one buffer can go to two places.
void AudioScene::ShareCapture()
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    NarrationPlayer& player = *m_core->GetNarrationPlayer();
    const NarrationPlayer::State narration = player.GetState();
    const bool isNarrationActive = narration == NarrationPlayer::Playing || narration == NarrationPlayer::Paused;
    const DroneCamera* drone = m_core->GetDroneCamera();

    if (client.GetState() == MultiplayerClient::Connected || narration == NarrationPlayer::Recording ||
        (drone && drone->GetIsDroneEnabled()))
        client.UpdateAudioBuffer(m_capture.buffer, Voice::k_bufferBytes, m_capture.timestamp);
    else if (isNarrationActive && player.GetIsRedubbingAudio())
        player.UpdateAudioBuffer(m_capture.buffer, Voice::k_bufferBytes, m_capture.timestamp);

    AudioRecorder* recorder = m_core->GetAudioRecorder();
    if (recorder && recorder->GetIsRecording())
        recorder->EncodeSamples(m_capture.buffer, int(Voice::k_bufferBytes));
}

void AudioScene::PlayVoices()
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    const NarrationPlayer& player = *m_core->GetNarrationPlayer();
    const bool isNarrationActive =
        player.GetState() == NarrationPlayer::Playing || player.GetState() == NarrationPlayer::Paused;
    const DroneCamera* drone = m_core->GetDroneCamera();
    const bool isDroneOn = drone && drone->GetIsDroneEnabled();

    if (!client.IsActiveState() && !isNarrationActive)
    {
        m_previousSlots = 0;
        if (!isDroneOn)
            return;
    }
    const uint32_t slots = client.GetClientSlots();
    // A stored mask of 0 means there is nothing to compare with, so the current mask stands in for
    // it and nobody already present sets off a tone. With slots 0b0101 on the first frame
    // `changed` is 0; if 0b0111 follows, it is 0b0010 and slot 1 has joined.
    const uint32_t previous = m_previousSlots ? m_previousSlots : slots;
    const uint32_t changed = previous ^ slots;
    // Stored before the redub check, so that people who come or go during a redub are not
    // announced when it ends.
    m_previousSlots = slots;
    if (player.GetIsRedubbingAudio())
        return;

    for (int slot = 0; slot < k_slotCount; ++slot)
        PlaySlot(slot, slots, changed, previous);
}

// Handles one slot: the leaving tone, the place of the source, a new voice buffer, then the
// joining tone. If `previous` is 0b1001 and `slots` 0b0001, `changed` is 0b1000 and slot 3 sounds
// the falling tone.
void AudioScene::PlaySlot(int slot, uint32_t slots, uint32_t changed, uint32_t previous)
{
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    StateSync::WorldState& world = *m_core->GetWorldState();
    const NarrationPlayer& player = *m_core->GetNarrationPlayer();
    const bool isNarrationActive =
        player.GetState() == NarrationPlayer::Playing || player.GetState() == NarrationPlayer::Paused;
    const bool isInSession = client.GetState() == MultiplayerClient::Connected;
    const DroneCamera* drone = m_core->GetDroneCamera();
    const int own = client.GetUserId();

    // True for each empty slot outside a narration, even one nobody ever used; the changed bit
    // below picks out the frame of leaving.
    const bool hasLeft = !isNarrationActive && !HasBit(slots, slot);
    // Outside a session a narration plays its narrator's voice only.
    const bool isSkipped = !isInSession && isNarrationActive && slot != k_narratorSlot;
    const bool isPlayed = slot != own && !hasLeft && !isSkipped;
    if (hasLeft && HasBit(changed, slot))
        PlayToneAt(world.Values().headTransforms[slot], 1);
    const bool isSilent = !isPlayed;
    // With the drone on, silent slots continue as well: their loudness is still measured, but
    // nothing is queued or pushed to the capture manager.
    if (isSilent && !(drone && drone->GetIsDroneEnabled()))
        return;

    VoiceSource& source = *m_userSources[size_t(slot)];
    // Played buffers return to the pool first, so that the voice queued below can find a free one.
    source.Reclaim();
    // Taken by value, so the mirror seating below leaves the shared world state untouched.
    glm::mat4 head = world.Values().headTransforms[slot];
    if (world.Values().isMirrorModeEnabled)
        Room::GetUserSeatTransform(head, slot, own, m_core->GetRoom());
    const glm::vec3 listener = m_core->GetVRWorldTransform()->GetHeadPosition();
    const glm::vec3 position = PositionOf(head);
    source.SetPosition(glm::distance(listener, position) < k_ownHeadDistance ? listener : position);
    source.SetDirection(ForwardOf(head));

    // A full copy, which lets the unscrambling below work in place without changing the stored
    // buffer.
    Records::AudioBuffer voice = world.GetAudio(uint32_t(slot));
    // Compares for difference, not for later, so a narration that jumps back is heard too. The
    // stored stamps start at 0, so a buffer stamped 0 counts as already played.
    if (voice.timestamp != m_lastTimestamps[size_t(slot)])
    {
        // The narrator's slot carries a narration's voice, which was never scrambled.
        if (slot != k_narratorSlot)
            ZR::Scramble(voice.buffer, Voice::k_bufferBytes, Multiplayer::GetAudioKey().c_str());
        const int sent = world.Values().userAudioBufferMeans[slot];
        // A loudness sent along wins; 0 counts as not sent and the buffer is measured instead.
        m_userAmplitudes[size_t(slot)] = sent ? sent : Voice::Loudness(voice.buffer);
        if (!isSilent)
        {
            m_lastTimestamps[size_t(slot)] = voice.timestamp;
            // While key frames are captured the voice is not played aloud, but the capture manager
            // still receives it.
            if (!m_core->GetKeyFrameManager()->GetIsCapturing())
                source.Queue(voice.buffer, Voice::k_bufferBytes);
            m_core->GetCaptureManager()->PushAudioBuffer(reinterpret_cast<uint8_t*>(voice.buffer),
                                                         int(Voice::k_bufferBytes));
        }
    }

    if (HasBit(changed, slot) && !HasBit(previous, slot))
        PlayToneAt(head, 0);
}

// The tones share one source, so placing it for a new tone also moves a tone that is still
// sounding.
void AudioScene::PlayToneAt(const glm::mat4& head, int tone)
{
    m_toneSource->SetPosition(PositionOf(head));
    m_toneSource->SetDirection(ForwardOf(head));
    QueueTone(tone);
}
