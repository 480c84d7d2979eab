#include "statesync/entrytypes.h"

#include "statesync/sectiontypes.h"
#include "statesync/valuefield.h"
#include "statesync/worldstate.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using ZRSerialisation::Serialiser;

namespace StateSync
{
namespace
{
constexpr bool WithSlot = true;

template <class T>
T Next(Serialiser& s)
{
    T value{};
    s(value);
    return value;
}

void ReadInto(WorldState* world, ValueField field, Serialiser& s)
{
    char bytes[sizeof(WorldValues::multiTrackingHash)]; // The widest value of any entry.
    s.ReadBytes(bytes, field.size);
    if (!world)
        return;

    std::memcpy(field.In(world->Values()), bytes, field.size);
    world->Values().Sanitise();
}

template <class T>
void SetUserElement(WorldState* world, Section<std::vector<T>> section, uint32_t slot, T element)
{
    if (!world || slot >= k_userSlotCount)
        return;

    std::vector<T> elements = world->m_buffer.GetSlot(section);
    elements.resize(k_userSlotCount);
    elements[slot] = std::move(element);
    world->m_buffer.SetSlot(section, elements);
}

EntryPayload Value(ValueField field)
{
    return {[=](WorldState* world, Serialiser& s) { ReadInto(world, field, s); }};
}

/// One element of a per-user array, or its first `sentBytes`.
EntryPayload UserValue(ValueField array, size_t sentBytes = 0)
{
    const size_t stride = array.size / k_userSlotCount;
    const auto apply = [=](WorldState* world, Serialiser& s) {
        const auto slot = Next<uint32_t>(s);
        const ValueField element{array.offset + slot * stride, sentBytes ? sentBytes : stride};
        ReadInto(slot < k_userSlotCount ? world : nullptr, element, s);
    };
    return {apply, WithSlot};
}

EntryPayload UserBit(ValueField field)
{
    const auto apply = [=](WorldState* world, Serialiser& s) {
        const uint32_t bit = 1u << Next<uint32_t>(s) % k_userSlotCount;
        const bool isSet = Next<uint8_t>(s) != 0;
        if (!world)
            return;

        uint32_t mask;
        std::memcpy(&mask, field.In(world->Values()), sizeof mask);
        mask = isSet ? mask | bit : mask & ~bit;
        std::memcpy(field.In(world->Values()), &mask, sizeof mask);
    };
    return {apply, WithSlot};
}

/// A matrix of nothing but zeros and NaNs would make the project vanish for everyone, and is ignored.
EntryPayload Placement(ValueField field)
{
    return {[=](WorldState* world, Serialiser& s) {
        const auto matrix = Next<std::array<float, 16>>(s);
        if (world && std::ranges::any_of(matrix, [](float element) { return element < 0 || element > 0; }))
            std::memcpy(field.In(world->Values()), matrix.data(), sizeof matrix);
    }};
}

template <class T>
EntryPayload Replace(Section<T> section)
{
    return {[=](WorldState* world, Serialiser& s) {
        const auto value = Next<T>(s);
        if (world)
            world->m_buffer.SetSlot(section, value);
    }};
}

template <class T>
EntryPayload Append(Section<std::vector<T>> section)
{
    return {[=](WorldState* world, Serialiser& s) {
        const auto element = Next<T>(s);
        if (!world)
            return;

        std::vector<T> elements = world->m_buffer.GetSlot(section);
        elements.push_back(element);
        world->m_buffer.SetSlot(section, elements);
    }};
}

template <class T>
EntryPayload UserElement(Section<std::vector<T>> section)
{
    const auto apply = [=](WorldState* world, Serialiser& s) {
        const auto slot = Next<uint32_t>(s);
        SetUserElement(world, section, slot, Next<T>(s));
    };
    return {apply, WithSlot};
}

void ApplyCutplanes(WorldState* world, Serialiser& s)
{
    const auto planes = Next<std::vector<glm::vec4>>(s);
    for (size_t i = 0; world && i < std::min(planes.size(), std::extent_v<decltype(WorldValues::cutplanes)>); ++i)
        world->Values().cutplanes[i] = planes[i];
}

void ApplyHandleTransforms(WorldState* world, Serialiser& s)
{
    uint32_t slot;
    glm::mat4 left, right;
    s(slot, left, right);
    if (!world || slot >= k_userSlotCount)
        return;

    world->Values().leftHandleTransforms[slot] = left;
    world->Values().rightHandleTransforms[slot] = right;
}

void ApplyToolNames(WorldState* world, Serialiser& s)
{
    uint32_t slot;
    std::string first, second;
    s(slot, first, second);
    SetUserElement(world, Sections::FirstToolNames, slot, first);
    SetUserElement(world, Sections::SecondToolNames, slot, second);
}

void ApplyAudio(WorldState* world, Serialiser& s)
{
    uint32_t slot, byteCount;
    Records::AudioBuffer audio;
    s(slot, audio.timestamp, byteCount);
    if (byteCount > sizeof audio.buffer)
        throw std::runtime_error("An audio entry holds more samples than a buffer");

    s.ReadBytes(audio.buffer, byteCount);
    if (world && slot < k_userSlotCount)
        world->SetAudio(slot, audio);
}

void ApplyMeshTransform(WorldState* world, Serialiser& s)
{
    std::string name;
    glm::mat4 transform;
    s(name, transform);
    if (!world)
        return;

    auto transforms = world->m_buffer.GetSlot(Sections::IndependentMeshTransforms);
    if (transform == glm::mat4(1.f))
        transforms.erase(name);
    else
        transforms[name] = transform;
    world->m_buffer.SetSlot(Sections::IndependentMeshTransforms, transforms);
}

void ApplySupplementalImage(WorldState* world, Serialiser& s)
{
    std::string name;
    ZR::FileHandle image = ZR::FileHandle::CreateInMemory();
    s(name, image);
    if (!world)
        return;

    image.Seek(0);
    world->m_supplementalImageName = std::move(name);
    world->m_supplementalImage = std::move(image);
}
} // namespace

#define ENTRY(name) IStateProcessor::name, #name

std::vector<EntryType> DescribeEntryTypes()
{
    using enum EntryType::Scope;
    return {
        {ENTRY(ProjectTransformation), Global, Placement(VALUE_FIELD(projectTransformation))},
        {ENTRY(AttachedProjectTransformation), Global, Placement(VALUE_FIELD(attachedProjectTransformation))},
        {ENTRY(OpenedProject), Global, Replace(Sections::OpenedProject)},
        {ENTRY(AttachedProject), Global, Replace(Sections::AttachedProject)},
        {ENTRY(Cutplanes), Global, {ApplyCutplanes}},
        {ENTRY(HeadTransform), User, UserValue(VALUE_FIELD(headTransforms))},
        {ENTRY(HandleTransforms), User, {ApplyHandleTransforms, WithSlot}},
        {ENTRY(ToolNames), User, {ApplyToolNames, WithSlot}},
        {ENTRY(UserGeometry), User, UserElement(Sections::UserGeometry)},
        {ENTRY(UserAudioBuffer), User, {ApplyAudio, WithSlot}},
        {ENTRY(CountingPointUniqueID), Global, Value(VALUE_FIELD(countingPointUniqueID))},
        {ENTRY(ROI), Global, Value(VALUE_FIELD(roi))},
        {ENTRY(ShaderVariant), Global, Value(VALUE_FIELD(shaderVariant))},
        {ENTRY(ShaderUniforms), Global, Replace(Sections::ShaderUniforms)},
        {ENTRY(ShaderRenderID), Global, Value(VALUE_FIELD(shaderRenderID))},
        {ENTRY(ColorMatrix), Global, Value(VALUE_FIELD(colorMatrix))},
        {ENTRY(ColorPalette), Global, Value(VALUE_FIELD(colorPalette))},
        {ENTRY(PaletteHash), Global, Replace(Sections::PaletteHash)},
        {ENTRY(AttachedShaderVariant), Global, Value(VALUE_FIELD(attachedShaderVariant))},
        {ENTRY(AttachedShaderUniforms), Global, Replace(Sections::AttachedShaderUniforms)},
        {ENTRY(AttachedShaderRenderID), Global, Value(VALUE_FIELD(attachedShaderRenderID))},
        {ENTRY(AttachedColorMatrix), Global, Value(VALUE_FIELD(attachedColorMatrix))},
        {ENTRY(AttachedColorPalette), Global, Value(VALUE_FIELD(attachedColorPalette))},
        {ENTRY(AttachedPaletteHash), Global, Replace(Sections::AttachedPaletteHash)},
        {ENTRY(PaletteRaster), Global, Replace(Sections::PaletteRaster)},
        {ENTRY(AttachedPaletteRaster), Global, Replace(Sections::AttachedPaletteRaster)},
        {ENTRY(CountingPoints), Global, Replace(Sections::CountingPoints)},
        {ENTRY(CountingPointColorMap), Global, Replace(Sections::CountingPointColorMap)},
        {ENTRY(ArrowDecorations), Global, Replace(Sections::ArrowDecorations)},
        {ENTRY(BoxDecorations), Global, Replace(Sections::BoxDecorations)},
        {ENTRY(UserNames), User, UserElement(Sections::UserNames)},
        {ENTRY(UserAffiliations), User, UserElement(Sections::UserAffiliations)},
        {ENTRY(UserColors), User, UserValue(VALUE_FIELD(userColors))},
        {ENTRY(MeshTransformation), Global, Value(VALUE_FIELD(meshTransformation))},
        {ENTRY(AttachedMeshTransformation), Global, Value(VALUE_FIELD(attachedMeshTransformation))},
        {ENTRY(WhiteboardStrokes), Global, Append(Sections::WhiteboardStrokes)},
        {ENTRY(ShouldClearWhiteboard), Global, Value(VALUE_FIELD(shouldClearWhiteboard))},
        {ENTRY(AreMenusOpen), User, Value(VALUE_FIELD(areMenusOpen))},
        {ENTRY(SupplementalImage), Global, {ApplySupplementalImage}},
        {ENTRY(AngleMeasurements), Global, Replace(Sections::AngleMeasurements)},
        {ENTRY(LengthMeasurements), Global, Replace(Sections::LengthMeasurements)},
        {ENTRY(Labels), Global, Replace(Sections::Labels)},
        {ENTRY(SelectedMesh), Global, Replace(Sections::SelectedMesh)},
        {ENTRY(SurfaceTagOpacities), Global, Replace(Sections::SurfaceTagOpacities)},
        {ENTRY(SurfaceGlobalOpacity), Global, Value(VALUE_FIELD(surfaceGlobalOpacity))},
        {ENTRY(TransferFunctionColors), Global, Replace(Sections::TransferFunctionColors)},
        {ENTRY(TransferFunctionOpacity), Global, Replace(Sections::TransferFunctionOpacity)},
        {ENTRY(UserEmotions), User, UserValue(VALUE_FIELD(userEmotions))},
        {ENTRY(ConfettiBuffer), User, UserValue(VALUE_FIELD(confetti), k_confettiBytes)},
        {ENTRY(IsRoomOn), Global, Value(VALUE_FIELD(isRoomOn))},
        {ENTRY(FurnitureSettingID), Global, Value(VALUE_FIELD(furnitureSettingID))},
        {ENTRY(ChairCount), Global, Value(VALUE_FIELD(chairCount))},
        {ENTRY(SkyboxID), Global, Value(VALUE_FIELD(skyboxID))},
        {ENTRY(NarrationState), Global, Value(VALUE_FIELD(narrationState))},
        {ENTRY(NarrationMenuState), Global, Value(VALUE_FIELD(narrationMenuState))},
        {ENTRY(NarrationMenuTransform), Global, Value(VALUE_FIELD(narrationMenuTransform))},
        {ENTRY(InactiveUsers), User, UserValue(VALUE_FIELD(inactiveUsers))},
        {ENTRY(MutedUsers), User, UserBit(VALUE_FIELD(mutedUsers))},
        {ENTRY(PartyMode), User, Value(VALUE_FIELD(partyMode))},
        {ENTRY(RoiLocked), Global, Value(VALUE_FIELD(roiLocked))},
        {ENTRY(RoomBrightness), Global, Value(VALUE_FIELD(roomBrightness))},
        {ENTRY(UseAutoBrightness), Global, Value(VALUE_FIELD(useAutoBrightness))},
        {ENTRY(MaskStrokes), Global, Append(Sections::MaskStrokes)},
        {ENTRY(IndependentMeshTransforms), Global, {ApplyMeshTransform}},
        {ENTRY(NarrationViewerPosition), Global, Value(VALUE_FIELD(narrationViewerPosition))},
        {ENTRY(NarrationViewerLookDirection), Global, Value(VALUE_FIELD(narrationViewerLookDirection))},
        {ENTRY(MVDTransformation), Global, Value(VALUE_FIELD(mvdTransformation))},
        {ENTRY(MVDAxisIndex), Global, Value(VALUE_FIELD(mvdAxisIndex))},
        {ENTRY(MVDSource), Global, Value(VALUE_FIELD(mvdSource))},
        {ENTRY(AreLeftRadialMenusOpen), User, UserBit(VALUE_FIELD(areLeftRadialMenusOpen))},
        {ENTRY(AreRightRadialMenusOpen), User, UserBit(VALUE_FIELD(areRightRadialMenusOpen))},
        {ENTRY(RightRadialMenuSelection), User, UserValue(VALUE_FIELD(rightRadialMenuSelections))},
        {ENTRY(LeftRadialMenuSelection), User, UserValue(VALUE_FIELD(leftRadialMenuSelections))},
        {ENTRY(OverlapMasks), Global, Value(VALUE_FIELD(overlapMasks))},
        {ENTRY(CutMeshes), Global, Value(VALUE_FIELD(cutMeshes))},
        {ENTRY(MeshCutDistance), Global, Value(VALUE_FIELD(meshCutDistance))},
        {ENTRY(TimepointID), Global, Value(VALUE_FIELD(timepointID))},
        {ENTRY(AttachedTimepointID), Global, Value(VALUE_FIELD(attachedTimepointID))},
        {ENTRY(IsMoviePlaying), Global, Value(VALUE_FIELD(isMoviePlaying))},
        {ENTRY(IsAttachedMoviePlaying), Global, Value(VALUE_FIELD(isAttachedMoviePlaying))},
        {ENTRY(FrameHz), Global, Value(VALUE_FIELD(frameHz))},
        {ENTRY(AttachedFrameHz), Global, Value(VALUE_FIELD(attachedFrameHz))},
        {ENTRY(MultiTrackingSeries), Global, Replace(Sections::MultiTrackingSeries)},
        {ENTRY(MultiTrackingHash), Global, Value(VALUE_FIELD(multiTrackingHash))},
        {ENTRY(UserAvatarVersions), User, UserValue(VALUE_FIELD(userAvatarVersions))},
        {ENTRY(UserAvatarURLs), User, UserElement(Sections::UserAvatarURLs)},
        {ENTRY(DrawingPoints), Global, UserElement(Sections::DrawingPoints)},
        {ENTRY(IsMirrorModeEnabled), Global, Value(VALUE_FIELD(isMirrorModeEnabled))},
        {ENTRY(UserAudioBufferMeans), User, UserValue(VALUE_FIELD(userAudioBufferMeans))},
        {ENTRY(RayCasterTransform), Global, Value(VALUE_FIELD(rayCasterTransform))},
        {ENTRY(IsRayCasterSaved), Global, Value(VALUE_FIELD(isRayCasterSaved))},
        {ENTRY(DroneCameraTransform), Global, Value(VALUE_FIELD(droneCameraTransform))},
        {ENTRY(IsShowingMasks), Global, Value(VALUE_FIELD(isShowingMasks))},
        {ENTRY(SpinData), Global, Value(VALUE_FIELD(spinData))},
        {ENTRY(CutplaneAngleOffset), User, UserValue(VALUE_FIELD(cutplaneAngleOffsets))},
        {ENTRY(HardwareType), User, UserValue(VALUE_FIELD(hardwareTypes))},
    };
}
} // namespace StateSync
