#pragma once

#include "keyframes/keyframetrack.h"
#include "keyframes/timeline/keypose.h"

class Core;

/// Moves the desktop camera and the world transform along camera poses: the room's intro tour. It is stored only
/// once a host injects a database. Frame thread only.
class CameraTrack : public KeyFrameTrack<KeyPose>
{
public:
    explicit CameraTrack(Core* core) : m_core(core) {}

    void InjectDB(ProjectIO::DBAccessor db) override;
    /// The pose is the matrix's translation and rotation.
    void AddCameraKeyFrame(int start, int hold, const glm::mat4& transform) override;
    void Clear() override;
    void DeleteKeyFrame(int time) override;
    void Preview(int time) override;
    void Apply(int time) override;

    KeyPose GetPoseAt(int time) const { return ::GetPoseAt(m_keyFrames, time); }

private:
    void Save() override;

    ProjectIO::DBAccessor m_db;
    bool m_hasDatabase = false;
    Core* m_core;
};
