/*
 * Turns each change in the scene into an entry and routes it. Most writers only name an entry type
 * and pass their value to `Publish`, which looks up the rule, drops the value if the rule silences
 * it, writes type, slot and payload in that order, and hands the entry to `PublishEntry`. From
 * there it goes into the world state, into the outbox or out as a large entry, depending on the
 * client's state and the entry's size. A few writers adjust the payload first or store it in the
 * world state directly, and these repeat the checks they bypass.
 */
#include "multiplayer/multiplayerclient.h"

#include "audio/voice.h"
#include "multiplayer/clientlink.h"
#include "multiplayer/updateoutbox.h"
#include "statesync/sectiontypes.h"
#include "statesync/stateprocessorregister.h"
#include "statesync/worldstate.h"
#include "zrframework/zrscramble.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>

using namespace Multiplayer;
using namespace StateSync;
using Entry = IStateProcessor;
using enum ProjectSlot;

namespace
{
/// An entry's audio: a 32-bit length and the bytes, which is how a string is written.
std::string CopySamples(const short* samples, size_t byteCount)
{
    // `samples` must hold at least `byteCount` bytes. Of 4,000 bytes the first 2,708 are copied,
    // the size of the buffer in an audio record.
    return {reinterpret_cast<const char*>(samples), std::min(byteCount, sizeof(Records::AudioBuffer::buffer))};
}

/// Offline, what the others left behind in these sections would go on being drawn.
void ForgetUsers(StateBuffer& buffer, std::initializer_list<Section<UserStrings>> sections)
{
    // Replaces the whole section with one empty string per slot, so the caller must store the
    // user's own value afterwards.
    for (const Section<UserStrings> section : sections)
        buffer.SetSlot(section, UserStrings(k_userSlotCount));
}

/// A payload of the wrong width would be read into the entries behind it, by every peer.
void CheckPayloadWidth(Entry::Types type, const ZR::FileHandle& entry)
{
    // Zero stands for an entry without a fixed width, which is not checked. What is counted is
    // everything after the type, including the slot word if there is one: a 4 by 4 float matrix
    // without a slot must come to 64 bytes.
    const size_t expected = StateProcessorRegister::GetPayloadBytes(type);
    const size_t written = entry.GetSize() - sizeof type;
    // A mismatch is a mistake in the writer, not in the user's data, so it throws before anything
    // is stored or sent.
    if (expected && written != expected)
        throw std::logic_error("A payload of " + std::to_string(written) + " bytes for entry " + std::to_string(type) +
                               ", which reads " + std::to_string(expected));
}
} // namespace

// For the attached project the entry is exchanged first and the traits are then read from the
// attached entry's own row, so the two projects' values may follow different rules. `extraTraits`
// can add to a row but not take away from it.
MultiplayerClient::Rule MultiplayerClient::GetRule(Entry::Types entry, ProjectSlot project, unsigned extraTraits)
{
    if (project == Attached)
    {
        const std::optional<Entry::Types> attached = StateProcessorRegister::GetPublishing(entry).attached;
        // Reached when a writer asks for the attached version of an entry whose row names none.
        if (!attached)
            throw std::invalid_argument("The entry holds no value of the attached project");
        entry = *attached;
    }
    return {entry, StateProcessorRegister::GetPublishing(entry).traits | extraTraits};
}

// Tells whether a value is dropped before an entry is even built. Writers that bypass `Publish`,
// or that change something before calling it, have to ask this or test the same conditions
// themselves.
bool MultiplayerClient::IsSilenced(const Rule& rule) const
{
    if (IsOffline() && rule.Has(SessionOnly))
        return true;

    // Paused counts as in session here, although `IsOffline` counts it as offline. During a
    // narration a `Live` entry therefore still passes while paused, unless it is also
    // `SessionOnly`, and is stored locally; while recording it is dropped.
    const bool isInSession = m_state == Connected || m_state == Paused;
    return m_isNarrationPlaying && !rule.Has(Unconditional) && !(rule.Has(Live) && isInSession);
}

// The default differs by state. For a user in slot 3, a connected client writes 3, or 0 with
// `NarratorSlot`; a paused one writes 0, or 3 with `OwnSlot`. While recording the user's slot is
// 0, so both cases give 0.
uint32_t MultiplayerClient::GetSlotWord(const Rule& rule) const
{
    const bool isOwn = IsOffline() ? rule.Has(OwnSlot) : !rule.Has(NarratorSlot);
    return isOwn ? static_cast<uint32_t>(m_userSlot) : 0;
}

// Writers pass only the payload, because the slot is added here. The handle is left at the end of
// what was written, where `PublishWith` appends the values.
ZR::FileHandle MultiplayerClient::BeginEntry(const Rule& rule) const
{
    ZR::FileHandle entry = ZR::FileHandle::CreateInMemory();
    ZRSerialisation::Write(entry, rule.type);
    if (StateProcessorRegister::CarriesSlot(rule.type))
        ZRSerialisation::Write(entry, GetSlotWord(rule));
    return entry;
}

// Takes over `entry`. `StoreInWorldState` consumes its handle, so a value that is both stored and
// sent is stored from a copy.
void MultiplayerClient::PublishEntry(const Rule& rule, ZR::FileHandle entry)
{
    CheckPayloadWidth(rule.type, entry);
    // What follows the world state each frame would show the older value until the server sends this one back; from
    // then on the replay of what the server has not acknowledged keeps it.
    if (m_state == Connected && rule.Has(SeenAtOnce))
        StoreInWorldState(rule, ZR::FileHandle::CopyOf(entry.GetView()));
    // Both offline states end here and send nothing. Otherwise an entry of exactly
    // `k_maxBodyBytes` still goes through `Append`; one byte more makes it a large entry, as does
    // the `Large` trait at any size.
    if (IsOffline())
        StoreInWorldState(rule, std::move(entry));
    else if (rule.Has(Large) || entry.GetSize() > k_maxBodyBytes)
        PublishLargeEntry(entry.GetView());
    else
        m_outbox->Append(entry.GetView());
}

void MultiplayerClient::StoreInWorldState(const Rule& rule, ZR::FileHandle entry)
{
    // Past `ProcessState`: the change comes from the scene, which has no need to take it in again.
    entry.Seek(sizeof rule.type);
    // Needs a registered processor for the type. Only the type is skipped, so a slot word, where
    // there is one, is still in front of the payload for `UpdateState` to read.
    StateProcessorRegister::Find(rule.type)->UpdateState(m_worldState, std::move(entry));
}

// Names of both projects end up in the same set, where a repeated name counts once. The name is
// published whether or not it was added.
void MultiplayerClient::PublishProjectName(ProjectSlot project, const std::string& name)
{
    // A lone line feed is a marker, not the name of a project.
    if (m_state == Recording && !m_isNarrationPlaying && name != "\n")
        m_recordedProjects.insert(name);
    Publish(project, Entry::OpenedProject, name);
}

/// Offline, the placement is stored as it is, even one that a peer would ignore.
void MultiplayerClient::PublishPlacement(ProjectSlot project, const glm::mat4& transform)
{
    // With a narration playing, even an offline change goes through `Publish`, so that the entry's
    // rule decides whether it is dropped. The direct assignments below would ignore that rule.
    if (!IsOffline() || m_isNarrationPlaying)
        Publish(project, Entry::ProjectTransformation, transform);
    else if (project == Attached)
        m_worldState->Values().attachedProjectTransformation = transform;
    else
        m_worldState->Values().projectTransformation = transform;
}

// The steps depend on their order: cut to size, silence, scramble, publish. Scrambling before the
// silence would be overwritten by the zeros.
void MultiplayerClient::UpdateAudioBuffer(const short* samples, size_t byteCount, double time)
{
    std::string bytes = CopySamples(samples, byteCount);
    // A muted user still sends a frame of the same length, filled with zeros, so the flow of
    // frames does not stop.
    if (m_isMuted)
        std::ranges::fill(bytes, '\0');
    // Recordings and offline states keep the plain samples; only what may go to a server is
    // scrambled.
    if (m_state == Discovering || m_state == Connected)
        ZR::Scramble(bytes.data(), bytes.size(), GetAudioKey().c_str());

    Publish(Entry::UserAudioBuffer, time, bytes);
    // Measured on `samples`, because `bytes` may be scrambled by now. Only its length is used, so
    // both entries cover the same stretch: 2,708 bytes are 1,354 samples.
    Publish(Entry::UserAudioBufferMeans, Voice::Loudness({samples, bytes.size() / sizeof(short)}));
}

void MultiplayerClient::UpdateProjectTransform(const glm::mat4& transform) { PublishPlacement(Loaded, transform); }

void MultiplayerClient::UpdateAttachedProjectTransform(const glm::mat4& transform)
{
    PublishPlacement(Attached, transform);
}

// Unlike a project's placement, this is not assigned directly when offline but passes through the
// entry's processor.
void MultiplayerClient::UpdateMeshTransform(const glm::mat4& transform)
{
    Publish(Entry::MeshTransformation, transform);
}

void MultiplayerClient::UpdateAttachedMeshTransform(const glm::mat4& transform)
{
    // Names the loaded project's entry; `GetRule` exchanges it for the attached one. The other
    // attached writers work the same way.
    Publish(Attached, Entry::MeshTransformation, transform);
}

void MultiplayerClient::UpdateOpenedProject(const std::string& name) { PublishProjectName(Loaded, name); }

void MultiplayerClient::UpdateAttachedProject(const std::string& name) { PublishProjectName(Attached, name); }

void MultiplayerClient::UpdateCutplanes(std::vector<glm::vec4>& planes)
{
    // Brings the caller's own vector to the fixed count of ten: three planes gain seven zero
    // planes, and twelve lose the last two. Offline or during a narration the vector is left as it
    // is.
    if (!IsOffline() && !m_isNarrationPlaying)
        planes.resize(std::extent_v<decltype(WorldValues::cutplanes)>, glm::vec4(0.f));
    Publish(Entry::Cutplanes, planes);
}

// Goes out as three entries, each with its own rule, so a peer may not take them in together.
void MultiplayerClient::UpdateROI(const std::pair<glm::vec3, glm::vec3>& corners, bool locked, bool overlapMasks)
{
    Publish(Entry::ROI, corners);
    Publish(Entry::RoiLocked, locked);
    Publish(Entry::OverlapMasks, overlapMasks);
}

void MultiplayerClient::UpdateRoiMask(const MaskStroke& stroke) { Publish(Entry::MaskStrokes, stroke); }

void MultiplayerClient::UpdateShowHideMasks(int isShowing) { Publish(Entry::IsShowingMasks, isShowing); }

void MultiplayerClient::UpdateSpinData(bool spin) { Publish(Entry::SpinData, spin); }

// The rotation values have no entry, so nothing is sent and a call during a connected session or a
// recording has no effect. The narration is tested here because `Publish`, which would do it, is
// not involved. The same holds for the direction and the point below.
void MultiplayerClient::UpdateRotationCount(int count)
{
    if (IsOffline() && !m_isNarrationPlaying)
        m_worldState->Values().rotationCount = count;
}

void MultiplayerClient::UpdateRotationDirection(const glm::vec3& direction)
{
    if (IsOffline() && !m_isNarrationPlaying)
        m_worldState->Values().rotationDirection = direction;
}

void MultiplayerClient::UpdateRotationPoint(const glm::vec3& point)
{
    if (IsOffline() && !m_isNarrationPlaying)
        m_worldState->Values().rotationPoint = point;
}

void MultiplayerClient::UpdateShaderVariant(int variant) { Publish(Entry::ShaderVariant, variant); }

void MultiplayerClient::UpdateAttachedShaderVariant(int variant) { Publish(Attached, Entry::ShaderVariant, variant); }

void MultiplayerClient::UpdateShaderRenderID(int id) { Publish(Entry::ShaderRenderID, id); }

void MultiplayerClient::UpdateAttachedShaderRenderID(int id) { Publish(Attached, Entry::ShaderRenderID, id); }

void MultiplayerClient::UpdateShaderUniforms(const std::string& uniforms) { Publish(Entry::ShaderUniforms, uniforms); }

void MultiplayerClient::UpdateAttachedShaderUniforms(const std::string& uniforms)
{
    Publish(Attached, Entry::ShaderUniforms, uniforms);
}

void MultiplayerClient::UpdateColorMatrix(const glm::ivec4& matrix) { Publish(Entry::ColorMatrix, matrix); }

void MultiplayerClient::UpdateAttachedColorMatrix(const glm::ivec4& matrix)
{
    Publish(Attached, Entry::ColorMatrix, matrix);
}

void MultiplayerClient::UpdateColorPalette(int palette) { Publish(Entry::ColorPalette, palette); }

void MultiplayerClient::UpdateAttachedColorPalette(int palette) { Publish(Attached, Entry::ColorPalette, palette); }

// Only read, in spite of the non-const reference.
void MultiplayerClient::UpdateNewColorPalette(std::string& hash) { Publish(Entry::PaletteHash, hash); }

void MultiplayerClient::UpdateNewAttachedColorPalette(std::string& hash)
{
    Publish(Attached, Entry::PaletteHash, hash);
}

// A raster may be larger than a datagram's body; `PublishEntry` then sends it as a large entry, so
// no size check is needed here.
void MultiplayerClient::UpdateRasterPalette(Raster palette) { Publish(Entry::PaletteRaster, palette); }

void MultiplayerClient::UpdateAttachedRasterPalette(Raster palette)
{
    Publish(Attached, Entry::PaletteRaster, palette);
}

void MultiplayerClient::UpdateTransferFunctionColors(const std::vector<std::pair<float, glm::vec3>>& points)
{
    Publish(Entry::TransferFunctionColors, points);
}

void MultiplayerClient::UpdateTransferFunctionOpacity(const std::vector<std::pair<float, float>>& points)
{
    Publish(Entry::TransferFunctionOpacity, points);
}

void MultiplayerClient::UpdateTimepointID(uint32_t id) { Publish(Entry::TimepointID, id); }

void MultiplayerClient::UpdateAttachedTimepointID(uint32_t id) { Publish(Attached, Entry::TimepointID, id); }

void MultiplayerClient::UpdateIsMoviePlaying(bool isPlaying) { Publish(Entry::IsMoviePlaying, isPlaying); }

void MultiplayerClient::UpdateIsAttachedMoviePlaying(bool isPlaying)
{
    Publish(Attached, Entry::IsMoviePlaying, isPlaying);
}

// The parameter's type fixes the width of the payload. Widening it to `int` would write more
// bytes, which `CheckPayloadWidth` rejects for an entry of fixed width.
void MultiplayerClient::UpdateFrameHz(uint8_t rate) { Publish(Entry::FrameHz, rate); }

void MultiplayerClient::UpdateAttachedFrameHz(uint8_t rate) { Publish(Attached, Entry::FrameHz, rate); }

void MultiplayerClient::UpdateCountingPointUniqueID(int id) { Publish(Entry::CountingPointUniqueID, id); }

// Publishes the whole list on each call, not the change. A growing list can therefore pass
// `k_maxBodyBytes` and switch from a shared datagram to a large entry without the caller noticing.
void MultiplayerClient::UpdateCountingPoints(const std::vector<Records::ColorPoint>& points)
{
    Publish(Entry::CountingPoints, points);
}

void MultiplayerClient::UpdateCountingPointColorMap(const std::map<int, int>& counts)
{
    Publish(Entry::CountingPointColorMap, counts);
}

void MultiplayerClient::UpdateArrowDecorations(const std::vector<Records::Arrow>& arrows)
{
    Publish(Entry::ArrowDecorations, arrows);
}

void MultiplayerClient::UpdateBoxDecorations(const std::vector<Records::Box>& boxes)
{
    Publish(Entry::BoxDecorations, boxes);
}

void MultiplayerClient::UpdateAngleMeasurements(const std::vector<Records::AngleAnchor>& angles)
{
    Publish(Entry::AngleMeasurements, angles);
}

void MultiplayerClient::UpdateLengthMeasurements(const std::vector<std::vector<Records::Anchor>>& lengths)
{
    Publish(Entry::LengthMeasurements, lengths);
}

void MultiplayerClient::UpdateLabels(const std::vector<Records::PlacedLabelInfo>& labels)
{
    Publish(Entry::Labels, labels);
}

// Publishes a single node per call, whereas the writers for points, arrows and boxes pass their
// complete lists.
void MultiplayerClient::UpdateDrawingPoints(const Records::DrawingNode& node) { Publish(Entry::DrawingPoints, node); }

void MultiplayerClient::UpdateMultiTrackingSeries(const std::map<int, Records::OnionPointSeries>& series)
{
    Publish(Entry::MultiTrackingSeries, series);
}

void MultiplayerClient::UpdateMultiTrackingHash(const std::string& hash)
{
    // As wide as the field in the world state and filled with zeros, so a short hash is padded and
    // no stale bytes are sent.
    char field[sizeof(WorldValues::multiTrackingHash)] = {};
    // Copies at most one character less than the field holds. `copy` writes no terminator, so the
    // last zero from the initialisation serves as one; a longer hash is cut.
    hash.copy(field, sizeof field - 1);
    // `Publish` takes its values by reference, so the array keeps its size and does not decay to a
    // pointer.
    Publish(Entry::MultiTrackingHash, field);
}

void MultiplayerClient::UpdateRayCasterTransform(const glm::mat4& transform)
{
    Publish(Entry::RayCasterTransform, transform);
}

void MultiplayerClient::UpdateIsRayCasterSaved(bool isSaved) { Publish(Entry::IsRayCasterSaved, isSaved); }

void MultiplayerClient::UpdateMVDTransform(const glm::mat4& transform) { Publish(Entry::MVDTransformation, transform); }

void MultiplayerClient::UpdateMVDAxisIndex(const glm::ivec4& axes) { Publish(Entry::MVDAxisIndex, axes); }

void MultiplayerClient::UpdateMVDSource(uint8_t source) { Publish(Entry::MVDSource, source); }

void MultiplayerClient::UpdateSurfaceGlobalOpacity(float opacity) { Publish(Entry::SurfaceGlobalOpacity, opacity); }

void MultiplayerClient::UpdateSurfaceTagOpacities(const std::map<std::string, float>& opacities)
{
    Publish(Entry::SurfaceTagOpacities, opacities);
}

void MultiplayerClient::UpdateMeshTransforms(const std::string& meshName, const glm::mat4& transform)
{
    // The name tells which mesh the matrix belongs to, and it must come first because the
    // processor reads the payload in this order.
    Publish(Entry::IndependentMeshTransforms, meshName, transform);
}

void MultiplayerClient::UpdateSelectedMesh(const std::string& meshName) { Publish(Entry::SelectedMesh, meshName); }

void MultiplayerClient::UpdateCutMeshes(bool cut) { Publish(Entry::CutMeshes, cut); }

void MultiplayerClient::UpdateMeshCutDistance(float distance) { Publish(Entry::MeshCutDistance, distance); }

void MultiplayerClient::UpdateIsRoomOn(bool isOn) { Publish(Entry::IsRoomOn, isOn); }

void MultiplayerClient::UpdateSkyboxID(int id) { Publish(Entry::SkyboxID, id); }

void MultiplayerClient::UpdateRoomBrightnessValue(const float& brightness)
{
    Publish(Entry::RoomBrightness, brightness);
}

void MultiplayerClient::UpdateAutoBrightness(const bool& automatic) { Publish(Entry::UseAutoBrightness, automatic); }

void MultiplayerClient::UpdateConferenceTableID(uint8_t id) { Publish(Entry::FurnitureSettingID, id); }

void MultiplayerClient::UpdateChairCount(uint8_t count) { Publish(Entry::ChairCount, count); }

void MultiplayerClient::UpdateIsMirrorModeEnabled(bool enabled) { Publish(Entry::IsMirrorModeEnabled, enabled); }

void MultiplayerClient::UpdatePartyMode(double time) { Publish(Entry::PartyMode, time); }

void MultiplayerClient::UpdateWhiteboardStrokes(const WhiteboardStroke& stroke)
{
    Publish(Entry::WhiteboardStrokes, stroke);
}

void MultiplayerClient::UpdateShouldClearWhiteboard(bool clear) { Publish(Entry::ShouldClearWhiteboard, clear); }

// Does not use `Publish`, since the image travels over TCP, and so has to test the narration and
// the state itself. In a session without a link nothing happens.
void MultiplayerClient::UpdateSupplementalImage(const std::string& name, ZR::FileHandle image)
{
    if (m_isNarrationPlaying)
        return;

    if (IsOffline())
    {
        // Offline, name and image are set together, so the world state does not pair a new name
        // with an older image.
        m_worldState->m_supplementalImageName = name;
        m_worldState->m_supplementalImage = std::move(image);
    }
    else if (m_state == Recording)
        PublishLargeEntry(MakeSupplementalImageEntry(name, {}));
    else if (m_link)
    {
        // Built in full before the first chunk is sent, so keep-alives are held back only for the
        // sending itself.
        const std::vector<Network::Packet> chunks = MakeTCPMessage(MakeSupplementalImageEntry(name, image));
        // The chunks form one message, and a keep-alive between two of them would end up inside
        // it.
        m_link->tcp.SetKeepAliveSuspended(true);
        for (const Network::Packet& chunk : chunks)
            m_link->tcp.Send(chunk);
        // Must follow the last chunk, or the connection would stay without keep-alives.
        m_link->tcp.SetKeepAliveSuspended(false);
    }
}

void MultiplayerClient::UpdateNarrationState(uint8_t state) { Publish(Entry::NarrationState, state); }

// A 16-bit value, unlike the 8-bit narration state above, so the parameter types are not
// interchangeable.
void MultiplayerClient::UpdateNarrationMenuState(uint16_t state) { Publish(Entry::NarrationMenuState, state); }

void MultiplayerClient::UpdateNarrationMenuTransform(const glm::mat4& transform)
{
    Publish(Entry::NarrationMenuTransform, transform);
}

void MultiplayerClient::UpdateNarrationViewerPosition(const glm::vec3& position)
{
    Publish(Entry::NarrationViewerPosition, position);
}

void MultiplayerClient::UpdateNarrationViewerLookDirection(const glm::vec3& direction)
{
    Publish(Entry::NarrationViewerLookDirection, direction);
}

void MultiplayerClient::UpdateDroneCameraTransform(const glm::mat4& transform)
{
    Publish(Entry::DroneCameraTransform, transform);
}

void MultiplayerClient::UpdateHeadTransform(const glm::mat4& transform) { Publish(Entry::HeadTransform, transform); }

void MultiplayerClient::UpdateHandleTransforms(const glm::mat4& left, const glm::mat4& right)
{
    // Both hands share one entry, left first, so a peer does not see one hand moved without the
    // other.
    Publish(Entry::HandleTransforms, left, right);
}

void MultiplayerClient::UpdateUserName(const std::string& name) { Publish(Entry::UserNames, name); }

void MultiplayerClient::UpdateUserAffiliation(const std::string& affiliation)
{
    Publish(Entry::UserAffiliations, affiliation);
}

void MultiplayerClient::UpdateUserColor(int argb) { Publish(Entry::UserColors, argb); }

// URL and version are separate entries, and both use the same extra trait so that they land in the
// same slot. `PublishWith` is called directly because `Publish` has no way to pass such a trait.
void MultiplayerClient::UpdateUserAvatarInfo(std::string url, uint8_t version, bool asNarrator)
{
    // In a session, `NarratorSlot` makes `GetSlotWord` write 0, which leaves the user's own avatar
    // alone.
    const unsigned slot = asNarrator ? NarratorSlot : Common;
    PublishWith(GetRule(Entry::UserAvatarURLs, Loaded, slot), url);
    PublishWith(GetRule(Entry::UserAvatarVersions, Loaded, slot), version);
}

void MultiplayerClient::UpdateUserGeometry(const std::string& geometry)
{
    // The section is emptied only if the call below will store a value. Without the `IsSilenced`
    // test, a narration could wipe every user's geometry and put nothing in its place.
    if (IsOffline() && !IsSilenced(GetRule(Entry::UserGeometry, Loaded)))
        ForgetUsers(m_worldState->m_buffer, {Sections::UserGeometry});
    Publish(Entry::UserGeometry, geometry);
}

void MultiplayerClient::UpdateToolNames(const std::string& first, const std::string& second)
{
    // The entry holds two names that are kept in separate sections, so both are emptied, under the
    // same condition as for the geometry.
    if (IsOffline() && !IsSilenced(GetRule(Entry::ToolNames, Loaded)))
        ForgetUsers(m_worldState->m_buffer, {Sections::FirstToolNames, Sections::SecondToolNames});
    Publish(Entry::ToolNames, first, second);
}

// Also called by `TakeSlot`, which publishes the configured emotion as soon as the user has a
// slot.
void MultiplayerClient::UpdateAvatarEmotion(uint8_t emotion) { Publish(Entry::UserEmotions, emotion); }

void MultiplayerClient::UpdateConfetti(const std::pair<double, bool>& confetti)
{
    Publish(Entry::ConfettiBuffer, confetti);
}

void MultiplayerClient::UpdateHardwareType(uint8_t type) { Publish(Entry::HardwareType, type); }

void MultiplayerClient::UpdateCutplaneAngleOffset(float offset) { Publish(Entry::CutplaneAngleOffset, offset); }

void MultiplayerClient::UpdateAreMenusOpen(uint32_t mask, bool isOpen)
{
    // The remainder is taken before the shift and keeps the shift count below `k_userSlotCount`,
    // even for slot -1. In slot 1 the bit is 0b10: opening turns a mask of 0b01 into 0b11, and
    // closing turns it back into 0b01.
    const uint32_t ownBit = 1u << static_cast<uint32_t>(m_userSlot) % k_userSlotCount;
    Publish(Entry::AreMenusOpen, isOpen ? mask | ownBit : mask & ~ownBit);
}

// Passes just the flag; no mask is put together here as it is in `UpdateAreMenusOpen`.
void MultiplayerClient::UpdateAreLeftRadialMenusOpen(const bool& isOpen)
{
    Publish(Entry::AreLeftRadialMenusOpen, isOpen);
}

void MultiplayerClient::UpdateAreRightRadialMenusOpen(const bool& isOpen)
{
    Publish(Entry::AreRightRadialMenusOpen, isOpen);
}

void MultiplayerClient::UpdateLeftRadialSelection(uint8_t selection)
{
    Publish(Entry::LeftRadialMenuSelection, selection);
}

void MultiplayerClient::UpdateRightRadialSelection(uint8_t selection)
{
    Publish(Entry::RightRadialMenuSelection, selection);
}

void MultiplayerClient::UpdateIsMuted()
{
    // Until a snapshot has assigned a slot there is no user to whom the flag could belong.
    // `RefreshIdentity` calls this every connected frame, so the flag goes out in the frame after
    // the slot is known.
    if (m_userSlot >= 0)
        Publish(Entry::MutedUsers, m_isMuted);
}
