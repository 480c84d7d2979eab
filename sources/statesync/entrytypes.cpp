/*
 * Builds the table that says, for each type of state entry, how its payload is read from a
 * serialiser and applied to a world. Small factories such as Value, UserValue and Replace make the
 * common kinds of payload, and the Apply functions handle those with a layout of their own. Each
 * reader takes its payload from the stream even when the world is null or the slot is out of
 * range, so that the next entry starts at the right byte. Fixed-size values are written straight
 * into the world's values; lists and other sections are fetched from its buffer, changed and set
 * again.
 */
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
// Gives the payload's flag a name, so that the factories can say `WithSlot` or `!WithSlot` instead
// of a bare true or false.
constexpr bool WithSlot = true;

// Value-initialises before reading, so plain types start from zero. Each call moves the stream on,
// so calls must be made in the order in which the payload was written.
template <class T>
T Next(Serialiser& s)
{
    T value{};
    s(value);
    return value;
}

// Copies a field's raw bytes from the stream into the world's values. The bytes go through a local
// buffer because they must be consumed even when there is no world to receive them.
void ReadInto(WorldState* world, ValueField field, Serialiser& s)
{
    char bytes[sizeof(WorldValues::multiTrackingHash)]; // The widest value of any entry.
    // `field.size` must not exceed the buffer. A new entry with a wider value needs a larger
    // buffer above.
    s.ReadBytes(bytes, field.size);
    if (!world)
        return;

    std::memcpy(field.In(world->Values()), bytes, field.size);
    // Raw bytes can hold any bit pattern, so the values are sanitised after each copy made here.
    world->Values().Sanitise();
}

// Replaces one user's element in a per-user list and ignores a slot out of range. Callers have
// read the element by then, so ignoring it does not disturb the stream.
template <class T>
void SetUserElement(WorldState* world, Section<std::vector<T>> section, uint32_t slot, T element)
{
    if (!world || slot >= k_userSlotCount)
        return;

    std::vector<T> elements = world->m_buffer.GetSlot(section);
    // The stored list may be shorter, or still empty. Setting slot 3 of an empty list gives a list
    // of `k_userSlotCount` elements, of which only number 3 is not a default value.
    elements.resize(k_userSlotCount);
    elements[slot] = std::move(element);
    world->m_buffer.SetSlot(section, elements);
}

// The payload is the field's bytes and nothing else, so its size is the field's size. Changing the
// type of the field in WorldValues therefore changes what a sender must write.
EntryPayload Value(ValueField field)
{
    return {[=](WorldState* world, Serialiser& s) { ReadInto(world, field, s); }, !WithSlot, field.size};
}

/// One element of a per-user array, or its first `sentBytes`.
EntryPayload UserValue(ValueField array, size_t sentBytes = 0)
{
    // The distance between two users' elements. In an array of 64-byte matrices slot 2 starts 128
    // bytes in.
    const size_t stride = array.size / k_userSlotCount;
    // Zero means the whole element. With fewer bytes sent, the rest of the element keeps its old
    // content, while the stride still counts the full element, so later slots are found at the
    // right place.
    const size_t elementBytes = sentBytes ? sentBytes : stride;
    const auto apply = [=](WorldState* world, Serialiser& s) {
        const auto slot = Next<uint32_t>(s);
        const ValueField element{array.offset + slot * stride, elementBytes};
        // For a slot out of range the world is replaced by null: ReadInto then consumes the bytes
        // and drops them, and the element's offset past the array is not used.
        ReadInto(slot < k_userSlotCount ? world : nullptr, element, s);
    };
    return {apply, WithSlot, sizeof(uint32_t) + elementBytes};
}

// Changes one user's bit in a shared 32-bit mask. The payload is a slot and one byte, not the
// mask, so entries from different users leave each other's bits alone.
EntryPayload UserBit(ValueField field)
{
    const auto apply = [=](WorldState* world, Serialiser& s) {
        // The remainder binds tighter than the shift, so the slot is brought into range before 1
        // is shifted. Slot 3 gives the bit 8.
        const uint32_t bit = 1u << Next<uint32_t>(s) % k_userSlotCount;
        const bool isSet = Next<uint8_t>(s) != 0;
        if (!world)
            return;

        uint32_t mask;
        std::memcpy(&mask, field.In(world->Values()), sizeof mask);
        // With bit 8, setting turns a mask of 1 into 9, and clearing turns 9 back into 1.
        mask = isSet ? mask | bit : mask & ~bit;
        std::memcpy(field.In(world->Values()), &mask, sizeof mask);
    };
    return {apply, WithSlot, sizeof(uint32_t) + sizeof(uint8_t)};
}

/// The whole mask as sent; a server keeps only the sender's bit of it.
EntryPayload UserMask(ValueField field)
{
    EntryPayload payload = Value(field);
    // The payload is read like any other value, without a slot. Naming the field here is what
    // marks it as a mask of users.
    payload.userMask = field;
    return payload;
}

/// A matrix of nothing but zeros and NaNs would make the project vanish for everyone, and is ignored.
EntryPayload Placement(ValueField field)
{
    return {[=](WorldState* world, Serialiser& s) {
                const auto matrix = Next<std::array<float, 16>>(s);
                // Zero and NaN both fail these two comparisons, whereas `element != 0` would be
                // true for NaN. One element above or below zero is enough for the matrix to be
                // taken. The matrix has been read in full by now, so ignoring it leaves the stream
                // in place.
                if (world && std::ranges::any_of(matrix, [](float element) { return element < 0 || element > 0; }))
                    std::memcpy(field.In(world->Values()), matrix.data(), sizeof matrix);
            },
            !WithSlot, field.size};
}

// The payload is the section's whole new content, so applying the same entry twice gives the same
// result as once. No size is stated, unlike for a plain field.
template <class T>
EntryPayload Replace(Section<T> section)
{
    return {[=](WorldState* world, Serialiser& s) {
        const auto value = Next<T>(s);
        if (world)
            world->m_buffer.SetSlot(section, value);
    }};
}

// The payload is a single element, added at the end of the list. Nothing looks for duplicates, so
// an entry applied twice adds its element twice.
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
        // The slot is read in a statement of its own. C++ does not fix the order in which
        // arguments are evaluated, so reading both inside the call could swap slot and element.
        const auto slot = Next<uint32_t>(s);
        SetUserElement(world, section, slot, Next<T>(s));
    };
    return {apply, WithSlot};
}

// Takes a list of any length. Planes beyond the array's size are ignored, and planes for which
// nothing was sent keep their value: a list of two changes only the first two.
void ApplyCutplanes(WorldState* world, Serialiser& s)
{
    const auto planes = Next<std::vector<glm::vec4>>(s);
    for (size_t i = 0; world && i < std::min(planes.size(), std::extent_v<decltype(WorldValues::cutplanes)>); ++i)
        world->Values().cutplanes[i] = planes[i];
}

// One entry carries both hands of a user, so they change together. All three parts are read before
// the slot is checked.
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

// One entry fills the same slot in two sections. SetUserElement checks the world and the slot
// itself, so no check is needed here.
void ApplyToolNames(WorldState* world, Serialiser& s)
{
    uint32_t slot;
    std::string first, second;
    s(slot, first, second);
    SetUserElement(world, Sections::FirstToolNames, slot, first);
    SetUserElement(world, Sections::SecondToolNames, slot, second);
}

// The payload is the slot, the timestamp, a byte count and then that many bytes of samples.
void ApplyAudio(WorldState* world, Serialiser& s)
{
    uint32_t slot, byteCount;
    Records::AudioBuffer audio;
    s(slot, audio.timestamp, byteCount);
    // Must come before the read below, which writes into a buffer of fixed size. A count equal to
    // the buffer's size is accepted. A larger one throws even without a world, while a slot out of
    // range is only ignored once its samples have been read.
    if (byteCount > sizeof audio.buffer)
        throw std::runtime_error("An audio entry holds more samples than a buffer");

    s.ReadBytes(audio.buffer, byteCount);
    if (world && slot < k_userSlotCount)
        world->SetAudio(slot, audio);
}

// Keeps the transforms of meshes by name, and only those that differ from the identity.
void ApplyMeshTransform(WorldState* world, Serialiser& s)
{
    std::string name;
    glm::mat4 transform;
    s(name, transform);
    if (!world)
        return;

    auto transforms = world->m_buffer.GetSlot(Sections::IndependentMeshTransforms);
    // The identity means the mesh is back in its place, so its record is erased, and erasing a
    // name that is not there does nothing. The comparison is exact: a matrix that differs in the
    // last bit of one element is stored.
    if (transform == glm::mat4(1.f))
        transforms.erase(name);
    else
        transforms[name] = transform;
    world->m_buffer.SetSlot(Sections::IndependentMeshTransforms, transforms);
}

// Receives a named image into a file held in memory, then hands name and file to the world, which
// owns them from then on. Without a world the file is read and discarded.
void ApplySupplementalImage(WorldState* world, Serialiser& s)
{
    std::string name;
    ZR::FileHandle image = ZR::FileHandle::CreateInMemory();
    s(name, image);
    if (!world)
        return;

    // Receiving the content moved the file's position, so it is set back to the start for whoever
    // reads the image next.
    image.Seek(0);
    world->m_supplementalImageName = std::move(name);
    world->m_supplementalImage = std::move(image);
}
} // namespace

// Gives the enumerator and its spelling as text, so the two cannot drift apart: `ENTRY(ROI)`
// becomes `IStateProcessor::ROI, "ROI"`.
#define ENTRY(name) IStateProcessor::name, #name

// Each row gives the type and its name, the scope, the payload and, where needed, flags combined
// with `|` and a counterpart type for the attached project. ShaderVariant, for example, names
// AttachedShaderVariant, which has a row and a field of its own. `Common` fills the place of the
// flags where only the counterpart is wanted.
std::vector<EntryType> DescribeEntryTypes()
{
    using enum EntryType::Scope;
    using enum IStateProcessor::Types;
    // Scope and slot are separate matters: DrawingPoints is Global yet its payload starts with a
    // slot, and AreMenusOpen is User without one. A new row needs the factory that matches how its
    // sender writes the payload, since the bytes are read by that layout alone.
    return {
        {ENTRY(ProjectTransformation),
         Global,
         Placement(VALUE_FIELD(projectTransformation)),
         {Common, AttachedProjectTransformation}},
        {ENTRY(AttachedProjectTransformation), Global, Placement(VALUE_FIELD(attachedProjectTransformation))},
        {ENTRY(OpenedProject), Global, Replace(Sections::OpenedProject), {Common, AttachedProject}},
        {ENTRY(AttachedProject), Global, Replace(Sections::AttachedProject)},
        {ENTRY(Cutplanes), Global, {ApplyCutplanes}},
        {ENTRY(HeadTransform), User, UserValue(VALUE_FIELD(headTransforms)), {Live | Awaited}},
        {ENTRY(HandleTransforms), User, {ApplyHandleTransforms, WithSlot}, {Live | Awaited}},
        {ENTRY(ToolNames), User, {ApplyToolNames, WithSlot}, {Live}},
        {ENTRY(UserGeometry), User, UserElement(Sections::UserGeometry), {Live | Large | Awaited}},
        {ENTRY(UserAudioBuffer), User, {ApplyAudio, WithSlot}, {Live | Large | Awaited}},
        {ENTRY(CountingPointUniqueID), Global, Value(VALUE_FIELD(countingPointUniqueID))},
        {ENTRY(ROI), Global, Value(VALUE_FIELD(roi))},
        {ENTRY(ShaderVariant), Global, Value(VALUE_FIELD(shaderVariant)), {Common, AttachedShaderVariant}},
        {ENTRY(ShaderUniforms), Global, Replace(Sections::ShaderUniforms), {Large | Awaited, AttachedShaderUniforms}},
        {ENTRY(ShaderRenderID), Global, Value(VALUE_FIELD(shaderRenderID)), {Common, AttachedShaderRenderID}},
        {ENTRY(ColorMatrix), Global, Value(VALUE_FIELD(colorMatrix)), {Common, AttachedColorMatrix}},
        {ENTRY(ColorPalette), Global, Value(VALUE_FIELD(colorPalette)), {Common, AttachedColorPalette}},
        {ENTRY(PaletteHash), Global, Replace(Sections::PaletteHash), {Large, AttachedPaletteHash}},
        {ENTRY(AttachedShaderVariant), Global, Value(VALUE_FIELD(attachedShaderVariant))},
        {ENTRY(AttachedShaderUniforms), Global, Replace(Sections::AttachedShaderUniforms), {Large | Awaited}},
        {ENTRY(AttachedShaderRenderID), Global, Value(VALUE_FIELD(attachedShaderRenderID))},
        {ENTRY(AttachedColorMatrix), Global, Value(VALUE_FIELD(attachedColorMatrix))},
        {ENTRY(AttachedColorPalette), Global, Value(VALUE_FIELD(attachedColorPalette))},
        {ENTRY(AttachedPaletteHash), Global, Replace(Sections::AttachedPaletteHash), {Large}},
        {ENTRY(PaletteRaster), Global, Replace(Sections::PaletteRaster), {Large, AttachedPaletteRaster}},
        {ENTRY(AttachedPaletteRaster), Global, Replace(Sections::AttachedPaletteRaster), {Large}},
        {ENTRY(CountingPoints), Global, Replace(Sections::CountingPoints), {Large | Awaited}},
        {ENTRY(CountingPointColorMap), Global, Replace(Sections::CountingPointColorMap)},
        {ENTRY(ArrowDecorations), Global, Replace(Sections::ArrowDecorations), {Large | Awaited}},
        {ENTRY(BoxDecorations), Global, Replace(Sections::BoxDecorations), {Large | Awaited}},
        {ENTRY(UserNames), User, UserElement(Sections::UserNames), {Live | SessionOnly}},
        {ENTRY(UserAffiliations), User, UserElement(Sections::UserAffiliations), {Live | SessionOnly}},
        {ENTRY(UserColors), User, UserValue(VALUE_FIELD(userColors)), {Live | SessionOnly}},
        {ENTRY(MeshTransformation),
         Global,
         Value(VALUE_FIELD(meshTransformation)),
         {Common, AttachedMeshTransformation}},
        {ENTRY(AttachedMeshTransformation), Global, Value(VALUE_FIELD(attachedMeshTransformation))},
        {ENTRY(WhiteboardStrokes), Global, Append(Sections::WhiteboardStrokes), {Live | SessionOnly}},
        {ENTRY(ShouldClearWhiteboard), Global, Value(VALUE_FIELD(shouldClearWhiteboard)), {Live | SessionOnly}},
        {ENTRY(AreMenusOpen), User, UserMask(VALUE_FIELD(areMenusOpen)), {Live | SessionOnly}},
        {ENTRY(SupplementalImage), Global, {ApplySupplementalImage}},
        {ENTRY(AngleMeasurements), Global, Replace(Sections::AngleMeasurements), {Large}},
        {ENTRY(LengthMeasurements), Global, Replace(Sections::LengthMeasurements), {Large}},
        {ENTRY(Labels), Global, Replace(Sections::Labels), {Large}},
        {ENTRY(SelectedMesh), Global, Replace(Sections::SelectedMesh), {SessionOnly}},
        {ENTRY(SurfaceTagOpacities), Global, Replace(Sections::SurfaceTagOpacities), {Large}},
        {ENTRY(SurfaceGlobalOpacity), Global, Value(VALUE_FIELD(surfaceGlobalOpacity))},
        {ENTRY(TransferFunctionColors), Global, Replace(Sections::TransferFunctionColors), {Large}},
        {ENTRY(TransferFunctionOpacity), Global, Replace(Sections::TransferFunctionOpacity), {Large}},
        {ENTRY(UserEmotions), User, UserValue(VALUE_FIELD(userEmotions)), {Live}},
        {ENTRY(ConfettiBuffer), User, UserValue(VALUE_FIELD(confetti), k_confettiBytes), {Live}},
        {ENTRY(IsRoomOn), Global, Value(VALUE_FIELD(isRoomOn)), {SessionOnly}},
        {ENTRY(FurnitureSettingID), Global, Value(VALUE_FIELD(furnitureSettingID)), {SessionOnly}},
        {ENTRY(ChairCount), Global, Value(VALUE_FIELD(chairCount)), {SessionOnly}},
        {ENTRY(SkyboxID), Global, Value(VALUE_FIELD(skyboxID)), {SessionOnly}},
        {ENTRY(NarrationState), Global, Value(VALUE_FIELD(narrationState)), {Live | SessionOnly}},
        {ENTRY(NarrationMenuState), Global, Value(VALUE_FIELD(narrationMenuState)), {Live | SessionOnly}},
        {ENTRY(NarrationMenuTransform), Global, Value(VALUE_FIELD(narrationMenuTransform)), {SessionOnly}},
        {ENTRY(InactiveUsers), User, UserValue(VALUE_FIELD(inactiveUsers))},
        {ENTRY(MutedUsers), User, UserBit(VALUE_FIELD(mutedUsers)), {Live | SessionOnly}},
        {ENTRY(PartyMode), User, Value(VALUE_FIELD(partyMode)), {Live}},
        {ENTRY(RoiLocked), Global, Value(VALUE_FIELD(roiLocked))},
        {ENTRY(RoomBrightness), Global, Value(VALUE_FIELD(roomBrightness))},
        {ENTRY(UseAutoBrightness), Global, Value(VALUE_FIELD(useAutoBrightness))},
        {ENTRY(MaskStrokes), Global, Append(Sections::MaskStrokes), {Live | SessionOnly}},
        {ENTRY(IndependentMeshTransforms), Global, {ApplyMeshTransform}, {Live | Large | SeenAtOnce}},
        {ENTRY(NarrationViewerPosition), Global, Value(VALUE_FIELD(narrationViewerPosition)), {SessionOnly}},
        {ENTRY(NarrationViewerLookDirection), Global, Value(VALUE_FIELD(narrationViewerLookDirection)), {SessionOnly}},
        {ENTRY(MVDTransformation), Global, Value(VALUE_FIELD(mvdTransformation))},
        {ENTRY(MVDAxisIndex), Global, Value(VALUE_FIELD(mvdAxisIndex))},
        {ENTRY(MVDSource), Global, Value(VALUE_FIELD(mvdSource))},
        {ENTRY(AreLeftRadialMenusOpen),
         User,
         UserBit(VALUE_FIELD(areLeftRadialMenusOpen)),
         {Unconditional | SessionOnly}},
        {ENTRY(AreRightRadialMenusOpen),
         User,
         UserBit(VALUE_FIELD(areRightRadialMenusOpen)),
         {Unconditional | SessionOnly}},
        {ENTRY(RightRadialMenuSelection),
         User,
         UserValue(VALUE_FIELD(rightRadialMenuSelections)),
         {Unconditional | OwnSlot}},
        {ENTRY(LeftRadialMenuSelection),
         User,
         UserValue(VALUE_FIELD(leftRadialMenuSelections)),
         {Unconditional | OwnSlot}},
        {ENTRY(OverlapMasks), Global, Value(VALUE_FIELD(overlapMasks))},
        {ENTRY(CutMeshes), Global, Value(VALUE_FIELD(cutMeshes))},
        {ENTRY(MeshCutDistance), Global, Value(VALUE_FIELD(meshCutDistance))},
        {ENTRY(TimepointID), Global, Value(VALUE_FIELD(timepointID)), {Awaited, AttachedTimepointID}},
        {ENTRY(AttachedTimepointID), Global, Value(VALUE_FIELD(attachedTimepointID)), {Awaited}},
        {ENTRY(IsMoviePlaying), Global, Value(VALUE_FIELD(isMoviePlaying)), {Awaited, IsAttachedMoviePlaying}},
        {ENTRY(IsAttachedMoviePlaying), Global, Value(VALUE_FIELD(isAttachedMoviePlaying)), {Awaited}},
        {ENTRY(FrameHz), Global, Value(VALUE_FIELD(frameHz)), {Awaited, AttachedFrameHz}},
        {ENTRY(AttachedFrameHz), Global, Value(VALUE_FIELD(attachedFrameHz)), {Awaited}},
        {ENTRY(MultiTrackingSeries), Global, Replace(Sections::MultiTrackingSeries), {Large | Awaited}},
        {ENTRY(MultiTrackingHash), Global, Value(VALUE_FIELD(multiTrackingHash)), {Awaited}},
        {ENTRY(UserAvatarVersions), User, UserValue(VALUE_FIELD(userAvatarVersions)), {Live | SessionOnly}},
        {ENTRY(UserAvatarURLs), User, UserElement(Sections::UserAvatarURLs), {Live | SessionOnly}},
        {ENTRY(DrawingPoints), Global, UserElement(Sections::DrawingPoints), {SessionOnly | Awaited}},
        {ENTRY(IsMirrorModeEnabled), Global, Value(VALUE_FIELD(isMirrorModeEnabled)), {Awaited}},
        {ENTRY(UserAudioBufferMeans), User, UserValue(VALUE_FIELD(userAudioBufferMeans)), {Live}},
        {ENTRY(RayCasterTransform), Global, Value(VALUE_FIELD(rayCasterTransform))},
        {ENTRY(IsRayCasterSaved), Global, Value(VALUE_FIELD(isRayCasterSaved))},
        {ENTRY(DroneCameraTransform), Global, Value(VALUE_FIELD(droneCameraTransform))},
        {ENTRY(IsShowingMasks), Global, Value(VALUE_FIELD(isShowingMasks))},
        {ENTRY(SpinData), Global, Value(VALUE_FIELD(spinData))},
        {ENTRY(CutplaneAngleOffset), User, UserValue(VALUE_FIELD(cutplaneAngleOffsets)), {Unconditional | OwnSlot}},
        {ENTRY(HardwareType), User, UserValue(VALUE_FIELD(hardwareTypes)), {Unconditional}},
    };
}
} // namespace StateSync
