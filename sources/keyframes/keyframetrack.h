#pragma once

#include "keyframes/itrack.h"

/// A track whose key frames hold values of one kind on a `KeyFrameTimeline`: the edits that only change the timeline,
/// each stored at once through the track's `Save`.
template <typename Value>
class KeyFrameTrack : public ITrack
{
public:
    bool MoveKeyFrame(int time, int newStart, int newHold) override
    {
        const bool moved = m_keyFrames.Move(time, newStart, newHold);
        Save();
        return moved;
    }
    int GetEndTime() override { return m_keyFrames.GetEndTime(); }
    KeyFrameSpan GetKeyFrameAt(int time) override { return m_keyFrames.GetKeyFrameAt(time); }
    std::map<int, int> GetKeyFrameTimes() override { return m_keyFrames.GetKeyFrameTimes(); }

protected:
    /// Stores the track as it stands, where it has a database to store it in.
    virtual void Save() = 0;

    KeyFrameTimeline<Value> m_keyFrames;
};
