#include "statesync/worldstate.h"

#include "statesync/memoryblock.h"
#include "statesync/valuefield.h"
#include "zrframework/zrserialisation.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <span>
#include <stdexcept>
#include <vector>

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

size_t AudioOffset(uint32_t slot)
{
    if (slot >= k_userSlotCount)
        throw std::out_of_range("No such user slot");
    return slot * k_audioRecordBytes;
}

bool IsConfetti(const ValueField& field) { return field.offset == offsetof(WorldValues, confetti); }

/// The stored fields, with neighbours of one version that lie back to back in `WorldValues` taken as one range, so
/// that a record is read and written in a few large pieces.
const std::vector<StoredField>& GetStoredRuns()
{
    static const std::vector<StoredField> runs = [] {
        std::vector<StoredField> merged;
        for (const StoredField& stored : k_storedFields)
        {
            StoredField* last = merged.empty() ? nullptr : &merged.back();
            if (last && last->sinceVersion == stored.sinceVersion && !IsConfetti(last->field) &&
                !IsConfetti(stored.field) && last->field.offset + last->field.size == stored.field.offset)
                last->field.size += stored.field.size;
            else
                merged.push_back(stored);
        }
        return merged;
    }();
    return runs;
}

/// The runs that a record of `version` holds: those since it or earlier, and always those that hold the version.
std::span<const StoredField> GetRunsOf(int32_t version)
{
    const std::vector<StoredField>& runs = GetStoredRuns();
    const int32_t newest = std::max(version, 1);
    return {runs.begin(),
            std::ranges::partition_point(runs, [&](const StoredField& run) { return run.sinceVersion <= newest; })};
}

size_t GetStoredSize(const StoredField& run)
{
    return IsConfetti(run.field) ? k_userSlotCount * k_confettiBytes : run.field.size;
}

/// Visits the bytes of the runs' fields in the record's order.
template <class Visit>
void ForEachStoredRange(std::span<const StoredField> runs, WorldValues& values, Visit visit)
{
    for (const auto& [sinceVersion, field] : runs)
    {
        if (IsConfetti(field))
            for (Confetti& confetti : values.confetti)
                visit(&confetti, k_confettiBytes);
        else
            visit(field.In(values), field.size);
    }
}

/// Takes the runs' bytes from the record at once, and spreads them over their fields.
void ReadRuns(Serialiser& s, std::span<const StoredField> runs, WorldValues& values)
{
    std::string storage;
    const std::string_view bytes =
        TakeBytes(s, std::transform_reduce(runs.begin(), runs.end(), size_t(0), std::plus(), GetStoredSize), storage);
    const char* from = bytes.data();
    ForEachStoredRange(runs, values, [&](void* field, size_t size) {
        std::memcpy(field, from, size);
        from += size;
    });
}

/// Reads or writes the fields that a record of the values' version holds; returns how many runs that was.
size_t SerialiseFields(Serialiser& s, WorldValues& values)
{
    if (s.m_isWriting)
    {
        const std::span<const StoredField> runs = GetRunsOf(values.version);
        ForEachStoredRange(runs, values, [&](const void* field, size_t size) { s.WriteBytes(field, size); });
        return runs.size();
    }
    const std::span<const StoredField> first = GetRunsOf(1);
    ReadRuns(s, first, values);
    const std::span<const StoredField> runs = GetRunsOf(values.version);
    ReadRuns(s, runs.subspan(first.size()), values);
    return runs.size();
}

/// The bytes of `WorldValues` that no stored field covers: padding, and what each confetti keeps to itself.
const std::vector<ValueField>& GetUnstoredRanges()
{
    static const std::vector<ValueField> gaps = [] {
        std::vector<ValueField> stored;
        for (const auto& [sinceVersion, field] : k_storedFields)
        {
            if (!IsConfetti(field))
                stored.push_back(field);
            else
                for (size_t i = 0; i < k_userSlotCount; ++i)
                    stored.push_back({field.offset + i * sizeof(Confetti), k_confettiBytes});
        }
        std::ranges::sort(stored, {}, &ValueField::offset);
        std::vector<ValueField> unstored;
        size_t covered = 0;
        for (const ValueField& field : stored)
        {
            if (field.offset > covered)
                unstored.push_back({covered, field.offset - covered});
            covered = std::max(covered, field.offset + field.size);
        }
        if (covered < sizeof(WorldValues))
            unstored.push_back({covered, sizeof(WorldValues) - covered});
        return unstored;
    }();
    return gaps;
}

void CheckVersionAndSanitise(WorldValues& values)
{
    if (values.version > k_valuesVersion)
        throw std::runtime_error("Cannot read this WorldState, which is from a newer version of Tevoran");
    values.Sanitise();
}

/// Reads into `staged` in place; a damaged or newer record throws half way.
void ReadValues(Serialiser& s, WorldValues& staged)
{
    SerialiseFields(s, staged);
    CheckVersionAndSanitise(staged);
}

/// Reads a record into new memory, writing each byte once: what the record holds comes from it, the rest from the
/// defaults. A damaged or newer record throws.
ZR::FileHandle ReadNewValues(Serialiser& s)
{
    static const WorldValues k_defaults;
    ZR::FileHandle file = AllocateMemoryFile(sizeof(WorldValues));
    WorldValues& values = *reinterpret_cast<WorldValues*>(file.GetPointer());
    const auto fillFromDefaults = [&](const ValueField& range) {
        std::memcpy(range.In(values), reinterpret_cast<const char*>(&k_defaults) + range.offset, range.size);
    };
    const std::vector<StoredField>& runs = GetStoredRuns();
    for (size_t index = SerialiseFields(s, values); index < runs.size(); ++index)
        fillFromDefaults(runs[index].field);
    std::ranges::for_each(GetUnstoredRanges(), fillFromDefaults);
    CheckVersionAndSanitise(values);
    return file;
}
} // namespace

void WorldState::Reset()
{
    const WorldValues defaults;
    m_values = CopyToMemoryFile({reinterpret_cast<const char*>(&defaults), sizeof defaults});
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
        m_audio = CopyToMemoryFile(std::string(k_audioBlockBytes, '\0'));
    char* record = m_audio.GetPointer() + offset;
    std::memcpy(record, audio.buffer, sizeof audio.buffer);
    std::memcpy(record + sizeof audio.buffer, &audio.timestamp, sizeof audio.timestamp);
}

void WorldState::Serialise(Serialiser& s)
{
    if (s.m_isWriting)
        return s(Values(), m_buffer);

    // A state read afresh, as each key frame of a movie is, takes its values in new memory; the rest of it is at its
    // defaults. An existing state is read in place, so that references into its values follow it.
    if (!m_values.Valid())
    {
        ZR::FileHandle values = ReadNewValues(s);
        m_buffer.Serialise(s, StateBuffer::NewerRecord::Refuse);
        m_values = std::move(values);
        return;
    }
    ZR::FileHandle values = CopyToMemoryFile(m_values.GetView().substr(0, sizeof(WorldValues)));
    ReadValues(s, *reinterpret_cast<WorldValues*>(values.GetPointer()));
    m_buffer.Serialise(s, StateBuffer::NewerRecord::Refuse);
    std::memcpy(m_values.GetPointer(), values.GetPointerConst(), sizeof(WorldValues));
}

void Serialise(Serialiser& s, WorldValues& values)
{
    if (s.m_isWriting)
    {
        SerialiseFields(s, values);
        return;
    }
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
