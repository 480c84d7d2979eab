#include "statesync/worldstate.h"

#include "statesync/valuefield.h"
#include "zrframework/zrserialisation.h"

#include <cstring>
#include <stdexcept>

using Records::AudioBuffer;
using ZRSerialisation::Serialiser;

namespace StateSync
{
namespace
{
constexpr size_t k_audioRecordBytes = sizeof(AudioBuffer::buffer) + sizeof(AudioBuffer::timestamp);
constexpr size_t k_audioBlockBytes = k_userSlotCount * k_audioRecordBytes + sizeof(int32_t);

struct StoredField
{
    int sinceVersion;
    ValueField field;
};

// The versioned values record, in its own order.
constexpr StoredField k_storedFields[] = {
    {1, VALUE_FIELD(snapshotNumber)},
    {1, VALUE_FIELD(userCount)},
    {1, VALUE_FIELD(projectTransformation)},
    {1, VALUE_FIELD(attachedProjectTransformation)},
    {1, VALUE_FIELD(cutplanes)},
    {1, VALUE_FIELD(headTransforms)},
    {1, VALUE_FIELD(leftHandleTransforms)},
    {1, VALUE_FIELD(rightHandleTransforms)},
    {1, VALUE_FIELD(shaderVariant)},
    {1, VALUE_FIELD(shaderRenderID)},
    {1, VALUE_FIELD(colorMatrix)},
    {1, VALUE_FIELD(colorPalette)},
    {1, VALUE_FIELD(attachedShaderVariant)},
    {1, VALUE_FIELD(attachedShaderRenderID)},
    {1, VALUE_FIELD(attachedColorMatrix)},
    {1, VALUE_FIELD(attachedColorPalette)},
    {1, VALUE_FIELD(countingPointUniqueID)},
    {1, VALUE_FIELD(roi)},
    {1, VALUE_FIELD(rotationCount)},
    {1, VALUE_FIELD(rotationDirection)},
    {1, VALUE_FIELD(rotationPoint)},
    {1, VALUE_FIELD(version)},
    {2, VALUE_FIELD(meshTransformation)},
    {2, VALUE_FIELD(attachedMeshTransformation)},
    {3, VALUE_FIELD(userColors)},
    {4, VALUE_FIELD(shouldClearWhiteboard)},
    {4, VALUE_FIELD(areMenusOpen)},
    {5, VALUE_FIELD(surfaceGlobalOpacity)},
    {6, VALUE_FIELD(userEmotions)},
    {7, VALUE_FIELD(confetti)},
    {8, VALUE_FIELD(isRoomOn)},
    {8, VALUE_FIELD(skyboxID)},
    {9, VALUE_FIELD(narrationState)},
    {9, VALUE_FIELD(inactiveUsers)},
    {10, VALUE_FIELD(mutedUsers)},
    {10, VALUE_FIELD(partyMode)},
    {11, VALUE_FIELD(roiLocked)},
    {11, VALUE_FIELD(narrationMenuState)},
    {11, VALUE_FIELD(narrationMenuTransform)},
    {12, VALUE_FIELD(narrationViewerPosition)},
    {12, VALUE_FIELD(narrationViewerLookDirection)},
    {13, VALUE_FIELD(roomBrightness)},
    {13, VALUE_FIELD(useAutoBrightness)},
    {14, VALUE_FIELD(mvdTransformation)},
    {14, VALUE_FIELD(mvdAxisIndex)},
    {15, VALUE_FIELD(areLeftRadialMenusOpen)},
    {15, VALUE_FIELD(areRightRadialMenusOpen)},
    {15, VALUE_FIELD(overlapMasks)},
    {16, VALUE_FIELD(cutMeshes)},
    {16, VALUE_FIELD(meshCutDistance)},
    {17, VALUE_FIELD(timepointID)},
    {17, VALUE_FIELD(attachedTimepointID)},
    {17, VALUE_FIELD(isMoviePlaying)},
    {17, VALUE_FIELD(isAttachedMoviePlaying)},
    {17, VALUE_FIELD(frameHz)},
    {17, VALUE_FIELD(attachedFrameHz)},
    {18, VALUE_FIELD(multiTrackingHash)},
    {19, VALUE_FIELD(furnitureSettingID)},
    {20, VALUE_FIELD(chairCount)},
    {21, VALUE_FIELD(userAvatarVersions)},
    {22, VALUE_FIELD(isMirrorModeEnabled)},
    {23, VALUE_FIELD(userAudioBufferMeans)},
    {24, VALUE_FIELD(rayCasterTransform)},
    {24, VALUE_FIELD(isRayCasterSaved)},
    {25, VALUE_FIELD(droneCameraTransform)},
    {26, VALUE_FIELD(mvdSource)},
    {27, VALUE_FIELD(leftRadialMenuSelections)},
    {27, VALUE_FIELD(rightRadialMenuSelections)},
    {27, VALUE_FIELD(isShowingMasks)},
    {27, VALUE_FIELD(spinData)},
    {28, VALUE_FIELD(cutplaneAngleOffsets)},
    {28, VALUE_FIELD(hardwareTypes)},
};

ZR::FileHandle MemoryFileOf(const void* bytes, size_t size)
{
    ZR::FileHandle file = ZR::FileHandle::CreateInMemory();
    if (!file.Write(static_cast<const char*>(bytes), size))
        throw std::bad_alloc();
    return file;
}

size_t AudioOffset(uint32_t slot)
{
    if (slot >= k_userSlotCount)
        throw std::out_of_range("No such user slot");
    return slot * k_audioRecordBytes;
}

void SerialiseBytes(Serialiser& s, void* bytes, size_t size)
{
    s.m_isReading ? s.ReadBytes(bytes, size) : s.WriteBytes(bytes, size);
}

void SerialiseFields(Serialiser& s, WorldValues& values)
{
    for (const auto& [sinceVersion, field] : k_storedFields)
    {
        // The version is the last field of the first group.
        if (sinceVersion > 1 && sinceVersion > values.version)
            break;

        if (field.offset == offsetof(WorldValues, confetti))
            for (Confetti& confetti : values.confetti)
                SerialiseBytes(s, &confetti, k_confettiBytes);
        else
            SerialiseBytes(s, field.In(values), field.size);
    }
}

/// Reads into `staged` in place; a damaged or newer record throws half way.
void ReadValues(Serialiser& s, WorldValues& staged)
{
    SerialiseFields(s, staged);
    if (staged.version > k_valuesVersion)
        throw std::runtime_error("Cannot read this WorldState, which is from a newer version of Tevoran");
    staged.Sanitise();
}
} // namespace

void WorldState::Reset()
{
    const WorldValues defaults;
    m_values = MemoryFileOf(&defaults, sizeof defaults);
    // Most states never hear a voice, among them every key frame of a movie: the block is made by the first.
    m_audio = {};
    m_buffer = StateBuffer();
    m_supplementalImageName.clear();
    m_supplementalImage = {};
    m_arrivedDrawingNodes.clear();
    m_isDirty = false;
}

AudioBuffer WorldState::GetAudio(uint32_t slot) const
{
    const size_t offset = AudioOffset(slot);
    AudioBuffer audio;
    if (!m_audio.Valid())
        return audio;
    const char* record = m_audio.GetPointerConst() + offset;
    std::memcpy(audio.buffer, record, sizeof audio.buffer);
    std::memcpy(&audio.timestamp, record + sizeof audio.buffer, sizeof audio.timestamp);
    return audio;
}

void WorldState::SetAudio(uint32_t slot, const AudioBuffer& audio)
{
    const size_t offset = AudioOffset(slot);
    if (!m_audio.Valid())
        m_audio = MemoryFileOf(std::string(k_audioBlockBytes, '\0').data(), k_audioBlockBytes);
    char* record = m_audio.GetPointer() + offset;
    std::memcpy(record, audio.buffer, sizeof audio.buffer);
    std::memcpy(record + sizeof audio.buffer, &audio.timestamp, sizeof audio.timestamp);
}

void WorldState::Serialise(Serialiser& s)
{
    if (s.m_isWriting)
        return s(Values(), m_buffer);

    // Read in place into new memory, which becomes the values of a state read afresh, as each key frame of a movie is;
    // the rest of such a state is at its defaults.
    static const WorldValues k_defaults;
    ZR::FileHandle values = MemoryFileOf(m_values.Valid() ? &Values() : &k_defaults, sizeof(WorldValues));
    ReadValues(s, *reinterpret_cast<WorldValues*>(values.GetPointer()));
    s(m_buffer);
    if (!m_values.Valid())
        m_values = std::move(values);
    else
        std::memcpy(m_values.GetPointer(), values.GetPointerConst(), sizeof(WorldValues));
}

void Serialise(Serialiser& s, WorldValues& values)
{
    if (s.m_isWriting)
        return SerialiseFields(s, values);
    WorldValues staged = values;
    ReadValues(s, staged);
    values = staged;
}

void Serialise(Serialiser& s, WorldStateTrack& track)
{
    if (s.m_isWriting)
        return ZRSerialisation::Serialise(s, track);

    WorldStateTrack stored;
    ZRSerialisation::Serialise(s, stored);
    stored.merge(track);
    track = std::move(stored);
}
} // namespace StateSync
