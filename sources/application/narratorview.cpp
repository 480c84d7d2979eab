/*
 * Finds the view from which a narration is filmed and carries the camera along with it. Follow
 * eases a remembered rotation and position towards the recorded head, then sets the camera to that
 * eased head or, in third person, to the recorded viewer, and finally tells the open volumes which
 * head to use. The easing advances by one step per call, so it counts on one call for each filmed
 * frame.
 */
#include "application/narratorview.h"

#include "capture/capturesettings.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "keyframes/currentkeyframe.h"
#include "narration/narrationplayer.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "statesync/worldstate.h"
#include "zrframework/zrcamera/camera.h"

namespace
{
const glm::vec3 k_up(0, 0, 1);

/// The share of the way to the narrator that the camera goes in a frame: all of it with a smoothing of 1.
float GetStep()
{
    const float rate = float(ConfigManager::GetIntVariable("captureFrameRate"));
    const float smoothing = ConfigManager::GetFloatVariable("cameraSmoothing");
    // Linear in the smoothing: at 30 frames per second, 1 gives 30/30, 3 gives 15.5/30 or about
    // 0.52, and 5 gives 1/30.
    return ((smoothing - 1) * (1 - rate) * 0.25f + rate) / rate;
}

void SetFakeHeads(Core& core, const glm::vec3& head)
{
    for (VoxelProject* volume : GetOpenVolumes(*core.GetProjectHost()))
        volume->GetOctree()->SetFakeHeadPosition(head);
}
} // namespace

bool ShouldFollowNarrator(const Core& core) { return IsFilmingNarration(core) && !IsStereoCaptureMode(); }

std::optional<RecordedView> GetRecordedView(const Core& core)
{
    if (!IsFilmingNarration(core))
        return std::nullopt;
    const StateSync::WorldValues& world = core.GetWorldState()->Values();
    if (core.GetNarrationPlayer()->GetIsThirdPerson())
        return RecordedView{world.narrationViewerPosition, world.narrationViewerLookDirection, k_up};
    const glm::mat4& head = world.headTransforms[0];
    // The head looks along its negative z axis, so the third column is negated to get the
    // direction.
    return RecordedView{glm::vec3(head[3]), -glm::vec3(head[2]), glm::vec3(head[1])};
}

void NarratorFollower::Follow(Core& core)
{
    const StateSync::WorldValues& world = core.GetWorldState()->Values();
    const glm::mat4& head = world.headTransforms[0];
    const glm::quat recorded = glm::normalize(glm::quat_cast(glm::mat3(head)));
    const glm::vec3 recordedPosition(head[3]);
    // Without a remembered position the camera starts at the head itself rather than gliding in
    // from elsewhere.
    if (m_position)
    {
        const float step = GetStep();
        m_rotation = glm::normalize(glm::slerp(m_rotation, recorded, step));
        m_position = *m_position + (recordedPosition - *m_position) * step;
    }
    else
    {
        m_rotation = recorded;
        m_position = recordedPosition;
    }

    ZR::Camera& camera = *core.GetCamera();
    const NarrationPlayer& player = *core.GetNarrationPlayer();
    // The easing above also ran in third person, so a switch back to the narrator's eyes starts
    // from an up-to-date pose.
    if (player.GetIsThirdPerson())
    {
        camera.SetPosition(world.narrationViewerPosition);
        camera.SetUp(k_up);
        camera.SetDirection(world.narrationViewerLookDirection);
        camera.UpdateView();
    }
    else
    {
        const glm::mat3 turn = glm::mat3_cast(m_rotation);
        camera.SetPosition(*m_position);
        camera.SetUp(turn[1]);
        camera.SetDirection(-turn[2]);
        camera.UpdateView();
    }
    SetFakeHeads(core, player.GetIsThirdPerson() ? player.GetLastViewerPosition() : *m_position);
}
