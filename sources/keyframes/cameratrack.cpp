/*
 * Holds the camera key frames in memory and, once a database is there, keeps them as one encoded
 * record that is rewritten after an addition or deletion. Preview and Apply both take their poses
 * from GetPoseAt, so the marker drawn for a time matches the pose that is applied then.
 */
#include "keyframes/cameratrack.h"

#include "application/sceneservices.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "keyframes/cameramarker.h"
#include "keyframes/timeline/trackrecords.h"
#include "projects/baseproject.h"
#include "projects/voxelproject/voxelproject.h"
#include "vrselector/screensaver.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
constexpr const char* k_recordName = "cameraValueTrack";
/// An earlier form of the track, which is only ever removed.
constexpr const char* k_retiredRecordName = "cameraTrack";
const TrackMarkerStyle k_markerStyle{
    {255, 255, 255}, {200, 0, 0}, [](int number) { return " " + std::to_string(number) + " "; }};

glm::vec3 Forward(const glm::quat& rotation) { return rotation * glm::vec3(0.f, 0.f, -1.f); }
} // namespace

void CameraTrack::InjectDB(ProjectIO::DBAccessor db)
{
    // Loading replaces whatever the track held before, and without a stored record the track
    // becomes empty.
    m_db = std::move(db);
    m_db.Delete(k_retiredRecordName);
    std::string bytes;
    m_keyFrames.GetFrames() =
        m_db.GetRaw(m_db.ScopedKey(k_recordName), bytes) ? DecodeCameraTrack(bytes) : CameraFrames();
    m_hasDatabase = true;
}

void CameraTrack::AddCameraKeyFrame(int start, int hold, const glm::mat4& transform)
{
    KeyPose pose;
    // glm matrices are stored by column, so column 3 is the translation. The cast to a quaternion
    // expects the upper 3x3 part to be a pure rotation, without scale.
    pose.position = glm::vec3(transform[3]);
    pose.rotation = glm::quat_cast(glm::mat3(transform));
    m_keyFrames.Add(start, hold, pose);
    Save();
}

void CameraTrack::Clear()
{
    m_keyFrames.GetFrames().clear();
    if (m_hasDatabase)
        m_db.Delete(k_recordName);
}

void CameraTrack::DeleteKeyFrame(int time)
{
    m_keyFrames.Delete(time);
    Save();
}

void CameraTrack::Preview(int time)
{
    const auto viewpointAt = [this](int at) {
        const KeyPose pose = GetPoseAt(at);
        return CameraViewpoint{pose.position, pose.rotation};
    };
    // The markers need the project's projection, so nothing is drawn without a project.
    if (const BaseProject* project = m_core->GetProject())
        DrawTrackMarkers(m_core->GetSceneServices(), project->GetProjection(),
                         CollectTrackMarkers(m_keyFrames, time, viewpointAt), k_markerStyle);
}

void CameraTrack::Apply(int time)
{
    const KeyPose pose = GetPoseAt(time);
    const bool screenSaverOn = m_core->GetScreenSaver()->GetIsScreenSaverOn();
    if (!m_core->GetVRSelector()->ShouldUseVirtualDisplay() || screenSaverOn)
    {
        // The heading is measured in the xy plane: a forward of (0, 1, 0) gives a quarter turn.
        // The identity rotation looks along (0, 0, -1), where atan2(0, 0) would swing the room
        // back to 0.
        const glm::vec3 forward = Forward(pose.rotation);
        m_core->GetCamera()->SetDirection(forward);
        // Looking straight up or down keeps the room turned as it was.
        if (forward.x != 0.f || forward.y != 0.f)
            m_core->GetVRWorldTransform()->SetRotation(std::atan2(forward.y, forward.x));
        if (screenSaverOn)
            m_core->GetCamera()->SetPosition(pose.position);
        else
            m_core->GetVRWorldTransform()->SetTranslation(pose.position);
    }
    // This runs for a headset user too, whose camera and room the branch above leaves alone unless
    // the screen saver is on.
    if (VoxelProject* volume = BaseProject::ToVoxelProject(m_core->GetProject()))
        volume->GetOctree()->SetFakeHeadPosition(pose.position);
}

void CameraTrack::Save()
{
    // Before InjectDB, key frames live in memory only and saving does nothing.
    if (m_hasDatabase)
        m_db.PutRaw(m_db.ScopedKey(k_recordName), EncodeCameraTrack(m_keyFrames.GetFrames()));
}
