#pragma once

#include "keyframes/timeline/keyframetimeline.h"
#include "projectfileio/dbaccessor.h"

#include <glm/mat4x4.hpp>

#include <map>
#include <memory>
#include <utility>

/// A track of key frames on the timeline of `KeyFrameManager`, in whole milliseconds. Each track adds key frames of
/// its own kind; the addition of the other kind logs an error and does nothing. Frame thread only.
class ITrack
{
public:
    virtual ~ITrack() = default;

    /// Takes the project database and loads the track from it.
    virtual void InjectDB(ProjectIO::DBAccessor db) = 0;
    virtual void AddCameraKeyFrame(int start, int hold, const glm::mat4& transform);
    virtual void AddWorldStateKeyFrame(int start, int hold, bool recordViewpoint);
    /// Moves the key frame that covers `time`; false when that is refused.
    virtual bool MoveKeyFrame(int time, int newStart, int newHold) = 0;
    /// Deletes every key frame and the stored track.
    virtual void Clear() = 0;
    virtual void DeleteKeyFrame(int time) = 0;
    /// Draws the key frames for editing.
    virtual void Preview(int time) = 0;
    /// Makes the scene show the track's value at `time`.
    virtual void Apply(int time) = 0;
    virtual int GetEndTime() = 0;
    virtual KeyFrameSpan GetKeyFrameAt(int time) = 0;
    virtual std::map<int, int> GetKeyFrameTimes() = 0;
    /// While deferred, changes are stored once, when deferring ends: a ripple of moves writes the track once.
    virtual void DeferSaves(bool) {}
};

using ITrackPtr = std::shared_ptr<ITrack>;
