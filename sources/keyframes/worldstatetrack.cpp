/*
 * Records the live world state as key frames and plays them back into it. Edits change the
 * timeline and then call Save, which may postpone or refuse the write; Preview and Apply go the
 * other way, from the timeline to the live state, and during a capture on to the camera.
 * m_lastPreviewTime links the two: setting it to -1 makes the next Preview rebuild its markers and
 * apply the state again. Every edit that changes the key frames has to keep to this pattern.
 */
#include "keyframes/worldstatetrack.h"

#include "application/sceneservices.h"
#include "capture/capturesettings.h"
#include "core.h"
#include "foundation/cutplanemanager/cutplanemanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "hud/hud.h"
#include "keyframes/cameramarker.h"
#include "keyframes/keyframemanager.h"
#include "keyframes/timeline/trackrecords.h"
#include "keyframes/timeline/worldstateblend.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <iterator>

using StateSync::WorldState;

namespace
{
constexpr const char* k_recordName = "worldStateTrack";
const TrackMarkerStyle k_markerStyle{{255, 255, 255}, {230, 0, 0}, [](int number) { return std::to_string(number); }};
constexpr int k_unsavedEditsMessageMs = 6000;

} // namespace

void WorldStateTrack::InjectDB(ProjectIO::DBAccessor db)
{
    m_db = std::move(db);
    // Everything of the previous record is dropped before loading, so a load that throws leaves an
    // empty track and not the old project's key frames.
    m_keyFrames.GetFrames().clear();
    m_storedRecord.reset();
    m_keepsUnreadableRecord = false;
    m_hasToldOfUnsavedEdits = false;
    try
    {
        m_keyFrames.GetFrames() = LoadWorldStateTrack(m_db, m_db.ScopedKey(k_recordName));
    }
    catch (const std::exception&)
    {
        // Set before the exception goes on, so that a later Save cannot replace the record that
        // failed to load.
        m_keepsUnreadableRecord = true;
        throw;
    }
}

// The `::` is needed because the member's name hides the free function.
WorldState WorldStateTrack::GetStateAt(int time) const { return ::GetStateAt(m_keyFrames, time); }

bool WorldStateTrack::HasSpinAt(int time) const { return GetStateAt(time).Values().rotationCount > 0; }

CameraViewpoint WorldStateTrack::GetViewpoint(const WorldState& state) const
{
    // A negative user id falls back to slot 0, as it would otherwise index before the array.
    const int slot = std::max(0, m_core->GetMultiplayerClient()->GetUserId());
    const glm::mat4 head = state.Values().headTransforms[slot];
    return {glm::vec3(head[3]), glm::quat_cast(glm::mat3(head))};
}

// The track must not be empty, since the first key frame serves as the fallback. With key frames
// at 0 and 100 and a start of 100, the inclusive search takes the one at 100 and the exclusive
// search the one at 0.
void WorldStateTrack::TakeEarlierViewpoint(WorldState& snapshot, int start, bool inclusive) const
{
    const auto& frames = m_keyFrames.GetFrames();
    auto after = inclusive ? frames.upper_bound(start) : frames.lower_bound(start);
    const WorldState viewpoint =
        after == frames.begin() ? GetStateAt(frames.begin()->first) : GetStateAt(std::prev(after)->first);
    std::copy(std::begin(viewpoint.Values().headTransforms), std::end(viewpoint.Values().headTransforms),
              std::begin(snapshot.Values().headTransforms));
}

void WorldStateTrack::AddWorldStateKeyFrame(int start, int hold, bool recordViewpoint)
{
    WorldState snapshot = CopyWorldState(*m_core->GetWorldState());
    if (!recordViewpoint)
    {
        if (m_keyFrames.IsEmpty())
        {
            const StateSync::WorldValues defaults;
            std::copy(std::begin(defaults.headTransforms), std::end(defaults.headTransforms),
                      std::begin(snapshot.Values().headTransforms));
        }
        else
            TakeEarlierViewpoint(snapshot, start, true);
    }
    else
        m_lastPreviewTime = -1;

    KeyFrameManager& manager = *m_core->GetKeyFrameManager();
    // The request holds for one key frame and is cleared even if nothing is added. On an empty
    // track there is no earlier camera to use, so no key frame is made.
    if (manager.GetUsePrevCamera())
    {
        manager.SetUsePrevCamera(false);
        if (m_keyFrames.IsEmpty())
            return;
        // Exclusive, so that a key frame already at `start` does not supply the viewpoint for its
        // own replacement. This overrides the viewpoint chosen above.
        TakeEarlierViewpoint(snapshot, start, false);
    }

    m_keyFrames.Add(start, hold, std::move(snapshot));
    Save();
}

void WorldStateTrack::Apply(int time)
{
    if (m_keyFrames.IsEmpty())
        return;

    WorldState& live = *m_core->GetWorldState();
    AssignWorldState(live, GetStateAt(time));
    live.m_isDirty = true;

    const auto [position, rotation] = GetViewpoint(live);
    // The camera is moved only while capturing; otherwise the user's own view is left alone.
    if (m_core->GetKeyFrameManager()->GetIsCapturing())
    {
        ZR::Camera& camera = *m_core->GetCamera();
        camera.SetDirection(rotation * glm::vec3(0.f, 0.f, -1.f));
        camera.SetPosition(position);
        // Subtracting π/2 below makes +y the neutral heading: a view along +y gives π/2 - π/2 = 0,
        // one along +x gives -π/2.
        const glm::vec3 direction = camera.GetDirection();
        // A panorama is taken about the vertical, so the room turns with the camera; straight up or down keeps it.
        if (IsStereoCaptureMode() && (direction.x != 0.f || direction.y != 0.f))
            m_core->GetVRWorldTransform()->SetRotation(std::atan2(direction.y, direction.x) - glm::half_pi<float>());
    }

    if (VoxelProject* volume = m_core->GetCurrentProject())
    {
        volume->GetOctree()->SetFakeHeadPosition(position);
        volume->GetCutPlaneManager()->SetAreMenusDirty({true, true});
    }
}

void WorldStateTrack::RebuildMarkers(int time)
{
    m_markers = CollectTrackMarkers(m_keyFrames, time, [this](int at) { return GetViewpoint(GetStateAt(at)); });
}

void WorldStateTrack::Preview(int time)
{
    // While the time stands still the markers are drawn but the state is not applied, so edits to
    // the live state are not overwritten on each frame.
    const bool changed = time != m_lastPreviewTime;
    if (changed)
        RebuildMarkers(time);

    if (const BaseProject* project = m_core->GetProject())
        DrawTrackMarkers(m_core->GetSceneServices(), project->GetProjection(), m_markers, k_markerStyle);
    if (changed && !m_keyFrames.IsEmpty())
        Apply(time);
    m_lastPreviewTime = time;
}

void WorldStateTrack::DeleteKeyFrame(int time)
{
    m_keyFrames.Delete(time);
    m_lastPreviewTime = -1;
    Save();
}

// Deleting the record also lifts the block on saving that an unreadable one had caused.
void WorldStateTrack::Clear()
{
    m_keyFrames.GetFrames().clear();
    m_lastPreviewTime = -1;
    m_storedRecord.reset();
    m_keepsUnreadableRecord = false;
    if (m_db.HasDatabase())
        m_db.Delete(k_recordName);
}

void WorldStateTrack::Forget()
{
    m_keyFrames.GetFrames().clear();
    m_lastPreviewTime = -1;
    // With the accessor gone, later edits cannot reach the record of the project just left.
    m_db = ProjectIO::DBAccessor();
    m_storedRecord.reset();
    m_keepsUnreadableRecord = false;
}

void WorldStateTrack::DeferSaves(bool defer)
{
    // The flag has to be cleared before Save runs, or Save would only postpone itself again.
    // However many edits were made meanwhile, they cause one write. Calls do not nest: a single
    // `false` ends the deferral.
    m_areSavesDeferred = defer;
    if (!defer && std::exchange(m_hasDeferredSave, false))
        Save();
}

void WorldStateTrack::Save()
{
    if (m_areSavesDeferred)
    {
        m_hasDeferredSave = true;
        return;
    }
    if (!m_db.HasDatabase())
        return;
    if (m_keepsUnreadableRecord)
    {
        // The user is told once per InjectDB, not at every edit. The flag is set even when there
        // is no HUD to show the message.
        if (!std::exchange(m_hasToldOfUnsavedEdits, true))
            if (HUD* hud = m_core->GetHUD())
                hud->ShowWarning("The stored key frames could not be read. Changes stay unsaved until all key frames "
                                 "are deleted.",
                                 k_unsavedEditsMessageMs);
        return;
    }

    StoreWorldStateTrack(m_db, m_db.ScopedKey(k_recordName), m_keyFrames.GetFrames(), m_storedRecord);
}
