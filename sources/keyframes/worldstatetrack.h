#pragma once

#include "keyframes/cameramarker.h"
#include "keyframes/keyframetrack.h"
#include "statesync/worldstate.h"

#include <glm/gtc/quaternion.hpp>

#include <optional>
#include <string>
#include <vector>

class Core;

/// The user's key-frame movie: each key frame a whole snapshot of the shared state, which the track applies, blended
/// between key frames, to the live state. Stored in the project database under "worldStateTrack"; a stored record
/// that cannot be read is left as it is until `Clear`, and edits then stay in memory. Frame thread only.
class WorldStateTrack : public KeyFrameTrack<StateSync::WorldState>
{
public:
    explicit WorldStateTrack(Core* core) : m_core(core) {}

    /// Throws `std::exception` for a stored record that cannot be read, leaving the track empty.
    void InjectDB(ProjectIO::DBAccessor db) override;
    /// A snapshot of the live state. Without `recordViewpoint` it keeps the viewpoint of the key frame before it.
    void AddWorldStateKeyFrame(int start, int hold, bool recordViewpoint) override;
    void Clear() override;
    void DeleteKeyFrame(int time) override;
    /// Draws a marker for each key frame and applies `time` when it has changed since the last call.
    void Preview(int time) override;
    void Apply(int time) override;
    void DeferSaves(bool defer) override;

    /// Whether the state at `time` spins the data.
    bool HasSpinAt(int time) const;
    StateSync::WorldState GetStateAt(int time) const;

    /// Empties the track in memory and lets go of the database; what is stored stays.
    void Forget();

private:
    CameraViewpoint GetViewpoint(const StateSync::WorldState& state) const;
    /// The head transforms of the key frame at or before `start` (`inclusive`), or else of the first.
    void TakeEarlierViewpoint(StateSync::WorldState& snapshot, int start, bool inclusive) const;
    void RebuildMarkers(int time);
    void Save() override;

    ProjectIO::DBAccessor m_db;
    Core* m_core;
    TrackMarkers m_markers;
    int m_lastPreviewTime = 0;

    /// The record as last stored; unknown after a load, where the database holds it.
    std::optional<std::string> m_storedRecord;
    /// The stored record could not be read, so nothing is written over it.
    bool m_keepsUnreadableRecord = false;
    bool m_hasToldOfUnsavedEdits = false;
    bool m_areSavesDeferred = false;
    bool m_hasDeferredSave = false;
};
