// What menus, tools, hosts and peers can change about a volume. The state is its parts'; this keeps the renderers, the
// database and the session in step with it.

#include "configsettings/configmanager.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/pointtracemanager/oniontrackingmanager.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "foundation/voxels/renderschemes/renderschemes.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "projects/features/projectfeature.h"
#include "projects/projecthost.h"
#include "projects/voxelproject/libraryentry.h"
#include "projects/voxelproject/presetstore.h"
#include "projects/voxelproject/projectentries.h"
#include "projects/voxelproject/sharedlook.h"
#include "projects/voxelproject/voxelprojectparts.h"
#include "sphinxvoicecontroller/voicecommandevent.h"
#include "sphinxvoicecontroller/voicecommandmanager.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"

#include <glm/gtc/type_ptr.hpp>

namespace
{
// Changes go to the parts or the octree first, and from there to whoever depends on them: the
// renderer gets a new colour matrix, the database gets presets and cut planes, and peers get
// entries through ProjectEntries or the session client. The Share methods send the local state,
// while the Receive methods and FollowSharedPlayback apply the shared one, with notify or share
// off where a call offers it, so that it is not echoed back. Cut planes are placed in the octree's
// selected slot, so the order of placing and stepping between slots matters.
constexpr const char* k_cutPlanesKey = "cutPlaneList";
// Registers the colour words in UpdateVCmdGrammarRule and recognizes them in
// EventReceiver_OnEvent, so both must use the same id.
constexpr int k_channelVoiceCommand = 2;

/// A slot of zeros is free, and a plane with a value that is not a number cuts nothing.
bool IsUsed(const glm::vec4& plane) { return plane != glm::vec4(0) && !glm::any(glm::isnan(plane)); }
} // namespace

// Time frames

void VoxelProject::LoadFirstFrame() { LoadFrame(0); }

// When the playback turns the frame down, neither the octree nor the session hears of it.
void VoxelProject::LoadFrame(int frame, bool notify)
{
    if (!m_parts->playback.Show(frame, GetFrameCount()))
        return;

    m_octree->SetFrame(frame);
    // Frames are not shared during playback, when peers advance by themselves. SetPlayState sends
    // the frame on stopping.
    if (notify && !IsPlaying())
        ProjectEntries(*this).SetFrame(frame);
}

void VoxelProject::LoadNextFrame() { SwitchFrame(true); }

void VoxelProject::LoadPreviousFrame() { SwitchFrame(false); }

// Moves the playback position one step, then loads the frame that the playback derives from it.
void VoxelProject::SwitchFrame(bool forward)
{
    const int frameCount = GetFrameCount();
    // A single frame gives a warning, while a volume without frames returns silently.
    if (frameCount == 1)
        QZWARNING("Can not load next frame! There only one frame.");
    if (frameCount <= 1)
        return;
    Playback& playback = m_parts->playback;
    playback.MovePosition(forward ? Playback::Forward : Playback::Backward);
    // The host follows the new position before it is asked, on the next line, whether the movie is
    // past its end.
    UpdateKeyFrameTime();
    const bool isPastMovieEnd = m_services && Host().IsPastKeyFrameMovieEnd();
    LoadFrame(playback.TakeFrameAtPosition(frameCount, isPastMovieEnd));
}

// Converts the position in frames to milliseconds for the host. Without services there is no host
// to tell.
void VoxelProject::UpdateKeyFrameTime()
{
    if (!m_services)
        return;
    // Rounded up, so that the frame that the timeline shows at that time is this one, not the one before it.
    const float position = std::max(m_parts->playback.GetPosition(), 0.f);
    // At 3 frames per second, position 1 is at 333.3 ms and becomes 334. At 333 ms the timeline
    // would still be in frame 0. Negative positions count as 0.
    Host().FollowFrameTime(int(std::ceil(position * 1000.f / GetFrameHzValue())));
}

int VoxelProject::GetCurrentFrameId() const { return m_parts->playback.GetFrame(); }

bool VoxelProject::IsBusy() const { return !m_parts->playback.IsFrameComplete(); }

bool VoxelProject::IsPlaying() const { return m_parts->playback.IsPlaying(); }

// With notify off, only the local playback changes, which is how FollowSharedPlayback applies a
// peer's state.
void VoxelProject::SetPlayState(bool play, bool notify)
{
    m_parts->playback.SetPlaying(play);
    if (!notify)
        return;

    ProjectEntries entries(*this);
    entries.SetPlaying(play);
    // Peers may have stopped on a different frame, so the one shown here is sent after the stop.
    if (!play)
        entries.SetFrame(GetCurrentFrameId());
}

bool VoxelProject::IsLooping() const { return m_parts->playback.IsLooping(); }

void VoxelProject::ToggleLoop() { m_parts->playback.ToggleLoop(); }

bool VoxelProject::IsMovieStalling() const { return m_parts->playback.IsStalling(); }

void VoxelProject::SetFrameHzIndex(int index, bool notify)
{
    m_parts->playback.SetRateIndex(index);
    // The position stays the same, but its time depends on the rate: frame 10 is at 2000 ms at 5
    // frames per second and at 1000 ms at 10.
    UpdateKeyFrameTime();
    // Sends the index that the playback now holds, not the argument.
    if (notify)
        ProjectEntries(*this).SetRateIndex(GetFrameHzIndex());
}

void VoxelProject::ResetFrameHz() { SetFrameHzIndex(Playback::k_defaultRateIndex); }

int VoxelProject::GetFrameHzIndex() const { return m_parts->playback.GetRateIndex(); }

// One past the last valid index.
int VoxelProject::GetFrameHzIndexEnd() const { return int(Playback::k_rates.size()); }

float VoxelProject::GetFrameHzValue() const { return m_parts->playback.GetRate(); }

void VoxelProject::FollowSharedPlayback()
{
    if (m_services->session->GetState() != MultiplayerClient::Connected)
        return;

    // Compared before and after, so that the movie controls are marked for an update only when
    // something really changed.
    const auto getControls = [this] { return std::tuple(IsPlaying(), GetFrameHzIndex(), GetCurrentFrameId()); };
    const auto before = getControls();

    const ProjectEntries entries(*this);
    // Comes first, since the play state decides below whether the shared frame is taken.
    SetPlayState(entries.IsPlaying(), false);
    SetFrameHzIndex(entries.GetRateIndex(), false);
    // During playback the local position leads, and the shared frame is left alone.
    if (!IsPlaying())
        LoadFrame(entries.GetFrame(), false);

    if (getControls() != before)
        m_areMovieControlsDirty = true;
}

// Channels

std::string VoxelProject::GetColorNameStr(Colors color) { return std::string(ChannelColors::GetName(color)); }

VoxelProject::Colors VoxelProject::GetColorTypeFromStr(std::string name) { return ChannelColors::FindByName(name); }

glm::vec3 VoxelProject::GetColorForChannel(int channel) const { return m_parts->channels.GetRgb(channel); }

VoxelProject::Colors VoxelProject::GetColorIdForChannel(int channel) const { return m_parts->channels.Get(channel); }

glm::mat4 VoxelProject::GetColorMatrix() const { return m_parts->channels.GetMatrix(); }

bool VoxelProject::IsChannelShown(int channel) const { return m_parts->channels.IsShown(channel); }

// Changes the local colours, then the renderer, the peers and the voice rule, which all depend on
// them.
void VoxelProject::SetColorIdForChannel(int channel, Colors color)
{
    // A narration that plays owns the colours.
    if (m_services->narration->IsPlaying())
        return;
    m_parts->channels.Set(channel, color);
    ApplyChannelColors();
    // Sends the whole set of colours, not just the changed one.
    ProjectEntries(*this).SetColorIds(m_parts->channels.GetIds());
    UpdateVCmdGrammarRule();
}

/// The colours of the channels, which toggle those channels when said.
void VoxelProject::UpdateVCmdGrammarRule() const
{
    VoiceCmd::VoiceCommandManager* voice = m_services ? Host().GetVoiceCommands() : nullptr;
    // Voice control is optional, and without a registered rule there are no words to replace.
    if (!voice || !m_grammarRule)
        return;

    std::vector<std::string> names;
    // Covers the maximum number of channels, whatever the volume has. Channels of the same colour
    // add the same word, and saying it toggles them together.
    for (int channel = 0; channel < ChannelColors::k_maxChannels; ++channel)
        names.push_back(GetColorNameStr(GetColorIdForChannel(channel)));
    voice->SetRuleWords(VoiceCmd::DenseVoxelViewer, *m_grammarRule, k_channelVoiceCommand, names);
}

void VoxelProject::SetColorBlindMode()
{
    // Turning the mode off does not bring back earlier colours.
    if (!ConfigManager::GetBoolVariable("useColorBlindMode"))
        return;

    int channel = 0;
    // Goes through SetColorIdForChannel, so peers and the voice rule follow, and a playing
    // narration blocks this as well.
    for (const Colors color : ChannelColors::GetColorBlindSet(GetChannelCount()))
        SetColorIdForChannel(channel++, color);
}

// Hides or shows a channel for this user only, as nothing is sent to the session.
void VoxelProject::ToggleColorChannelSwitch(unsigned int channel)
{
    m_parts->channels.Toggle(int(channel));
    ApplyChannelColors();
}

// Has to follow a change to the channels, or the renderer keeps the old matrix. It gets the matrix
// of the shown channels, unlike GetColorMatrix, which is used for the tablet.
void VoxelProject::ApplyChannelColors() { m_dvr->SetColorMatrix(m_parts->channels.GetShownMatrix()); }

void VoxelProject::EventReceiver_OnEvent(const VoiceCmd::VoiceCommandEvent& event)
{
    BaseProject::EventReceiver_OnEvent(event);
    // The colour is the second word, so an event with fewer words is ignored.
    if (event.commandId == k_channelVoiceCommand && event.words.size() >= 2 && IsOpen())
    {
        m_parts->channels.ToggleAllOf(GetColorTypeFromStr(event.words[1]));
        ApplyChannelColors();
    }
}

// Presets

bool VoxelProject::HasShaderPreset(int preset) const
{
    return PresetStore(m_parts->project.GetDBAccessor(), preset).Exists();
}

// Loads the stored look, then the extras, and only then updates the renderer and the peers, so
// that both get the preset's colours.
void VoxelProject::SetShaderPreset(int preset)
{
    // Kept even if nothing is stored under it, so that SaveShaderSettings can fill an empty
    // preset.
    m_shaderPreset = preset;
    if (!HasShaderPreset(preset))
        return;

    m_renderSchemes->LoadShaderSettings(m_parts->project, preset);
    LoadPresetExtras();
    ApplyChannelColors();
    ShareShaderSettings();
}

void VoxelProject::LoadPresetExtras()
{
    const PresetStore store(m_parts->project.GetDBAccessor(), m_shaderPreset);
    m_parts->playback.SetRateIndex(store.GetRateIndex(GetFrameHzIndex()));
    // In colour-blind mode the preset's colours are left out, and the current ones stay.
    if (!ConfigManager::GetBoolVariable("useColorBlindMode"))
        m_parts->channels.SetIds(store.GetColorIds());
}

// A preset is stored in two places, the render settings by the render schemes and the colours and
// frame rate by PresetStore. SetShaderPreset reads both back.
void VoxelProject::SaveShaderSettings()
{
    m_renderSchemes->SaveShaderSettings(m_parts->project, m_shaderPreset);
    PresetStore(m_parts->project.GetDBAccessor(), m_shaderPreset).Save(m_parts->channels.GetIds(), GetFrameHzIndex());
    SetAutoThumbnail();
}

void VoxelProject::SetAutoThumbnail() { RequestThumbnail(*m_services->host, GetProjectName()); }

// The session

void VoxelProject::ShareShaderSettings() const
{
    ProjectEntries entries(*this);
    SharedLook::Send(*m_renderSchemes, entries);
    entries.SetColorIds(m_parts->channels.GetIds());
}

void VoxelProject::ShareCutPlanes() const
{
    std::vector<glm::vec4> planes = GetPlaneList();
    m_services->session->UpdateCutplanes(planes);
}

// Sends the look, cut planes, region, onion tracking, transfer function and surfaces in one go,
// for peers to match this project.
void VoxelProject::ShareProjectSettings()
{
    ShareShaderSettings();
    ShareCutPlanes();
    GetROIManager()->SetPerformRoi(true);
    GetOnionTrackingManager()->UpdateWorldState();

    MultiplayerClient& client = *m_services->session;
    const TransferFunction& transferFunction = *m_renderSchemes->GetTransferFunction();
    client.UpdateTransferFunctionColors(transferFunction.GetColors());
    client.UpdateTransferFunctionOpacity(transferFunction.GetOpacities());

    client.UpdateSurfaceTagOpacities(GetMeshManager()->GetTagOpacities());
    client.UpdateSurfaceGlobalOpacity(GetMeshManager()->GetSurfaceGlobalOpacity());
    // Only mesh transforms remain from here on, so a project without meshes has sent everything.
    if (!m_meshSet)
        return;
    ProjectEntries(*this).SetMeshTransform(m_meshSet->GetTransform());
    // While attached, only the transform of the whole mesh set is sent, not those of the single
    // meshes.
    if (!GetIsAttached())
        m_meshSet->ShareMeshTransforms();
}

// Takes over the shared state in place of the local one. The colours are set directly on the
// channels, not through SetColorIdForChannel, which would send them out again.
void VoxelProject::ReceiveSharedProjectSettings()
{
    ReceiveCutPlanes();

    ProjectEntries entries(*this);
    SharedLook::ReceiveRender(*m_renderSchemes, entries);
    // After a new variant arrives, the ROI option is set from the region drawn here.
    if (SharedLook::ReceiveVariant(*m_renderSchemes, entries))
        m_renderSchemes->GetCurrentRender()->EnableOption("ROI", GetROIManager()->GetIsRoiDrawn(), true);
    // A film at its best quality takes every sample, whatever stride the shared parameters ask for.
    if (!m_isAdjustingUniforms && SharedLook::ReceiveParameters(*m_renderSchemes, entries) &&
        Host().IsCapturingKeyFrames() && ConfigManager::GetBoolVariable("useHighDataQuality"))
        if (auto* stride = m_renderSchemes->GetCurrentRender()->FindFloat("Performance"))
            stride->value = stride->min;
    SharedLook::ReceivePalette(*m_renderSchemes, entries);

    // Needs a name of its own, since the next line passes a pointer into it.
    const glm::ivec4 colorIds = entries.GetColorIds();
    m_parts->channels.SetIds({glm::value_ptr(colorIds), ChannelColors::k_maxChannels});
    ApplyChannelColors();

    const StateSync::StateBuffer& shared = m_services->world->m_buffer;
    m_renderSchemes->GetTransferFunction()->SetAnchors(shared.GetSlot(StateSync::Sections::TransferFunctionColors),
                                                       shared.GetSlot(StateSync::Sections::TransferFunctionOpacity));
}

void VoxelProject::ReceiveCutPlanes()
{
    // Replacing the planes moves the selection, so it is remembered here and restored at the end.
    const int selected = m_octree->GetCutplaneIndex();
    const auto& planes = m_services->world->Values().cutplanes;
    // Sharing is off, as these planes came from the session.
    ReplaceCutPlanes({std::begin(planes), std::end(planes)}, false);
    m_octree->SelectCutplaneIndex(selected);
}

// Cut planes

void VoxelProject::SetCutPlaneObject(const glm::vec4& plane, bool share)
{
    // A slab takes two planes. Both are cleared before a single plane replaces them, and the flag
    // is reset in the same step.
    if (std::exchange(m_isSlabActive, false))
        m_octree->ResetCutplane(true);
    PlaceCutPlane(plane, share);
}

// Places two planes in neighbouring slots and steps back, so that the first is selected
// afterwards.
void VoxelProject::SetSlab(const glm::vec4& first, const glm::vec4& second, bool share)
{
    ResetCutPlaneObject();
    PlaceCutPlane(first, share);
    NextCutplaneObject();
    PlaceCutPlane(second, share);
    PreviousCutplaneObject();

    ShareCutPlanes();
    // Set last, because ResetCutPlaneObject clears it. The next SetCutPlaneObject then knows to
    // remove both planes.
    m_isSlabActive = true;
}

void VoxelProject::PlaceCutPlane(const glm::vec4& plane, bool share) { m_octree->SetCutPlaneObject(plane, share); }

/// Leaves the slot after the last plane selected.
void VoxelProject::ReplaceCutPlanes(const std::vector<glm::vec4>& planes, bool share)
{
    m_isSlabActive = false;
    m_octree->ResetCutplane(false);
    for (const glm::vec4& plane : planes)
    {
        // Skipping does not advance the slot, so the list A, zeros, B puts A and B in adjacent
        // slots with no gap.
        if (!IsUsed(plane))
            continue;
        PlaceCutPlane(plane, share);
        NextCutplaneObject();
    }
}

void VoxelProject::ResetCutPlaneObject()
{
    m_octree->ResetCutplane(true);
    m_isSlabActive = false;
}

void VoxelProject::NextCutplaneObject() { m_octree->NextCutplane(); }

void VoxelProject::PreviousCutplaneObject() { m_octree->PreviousCutplane(); }

int VoxelProject::GetPlaneCount() const { return m_octree->GetCutPlaneCount(); }

std::vector<glm::vec4> VoxelProject::GetPlaneList() const { return m_octree->GetCutPlaneList(); }

// Unlike ReplaceCutPlanes on its own, ends with the last loaded plane selected instead of the slot
// after it.
void VoxelProject::LoadCutPlanes(bool share)
{
    const ProjectIO::DBAccessor database = m_parts->project.GetDBAccessor();
    ReplaceCutPlanes(database.GetVec4List(database.ScopedKey(k_cutPlanesKey)), share);
    PreviousCutplaneObject();
}

void VoxelProject::SaveCutPlanes()
{
    std::vector<glm::vec4> planes = GetPlaneList();
    // Applies the same test as loading, so unused slots are not stored. If no plane is left, the
    // empty list is still written over the earlier one.
    std::erase_if(planes, std::not_fn(IsUsed));

    ProjectIO::DBAccessor database = m_parts->project.GetDBAccessor();
    database.PutRecord(database.ScopedKey(k_cutPlanesKey), planes);
}

// The colours are saved by the cut plane manager, apart from the planes in SaveCutPlanes.
void VoxelProject::SaveCutPlanesColorList() { GetCutPlaneManager()->Save(m_parts->project.GetDBAccessor()); }
