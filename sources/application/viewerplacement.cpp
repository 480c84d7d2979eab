/*
 * Positions the viewer relative to the data and supplies the camera stops of the intro. The start
 * placement branches on the display: a VR user is moved by turning and shifting the world
 * transform around their tracked head, while the desktop gets fixed values. The tour is
 * independent of both and takes its views from camera nodes in the room.
 */
#include "application/viewerplacement.h"

#include "core.h"
#include "keyframes/keyframemanager.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/baseproject.h"
#include "projects/transformation/itransformation.h"
#include "room/roommanager.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrscene/zrscenenode.h"

namespace
{
constexpr glm::vec3 k_entrance(0, -1.5f, 1.5f);
constexpr float k_viewingDistance = 0.5f;

// The world y of the upper corner of the project's bounds, or 0 with no project, which leaves the
// viewing distance alone to count.
float GetProjectReach(const Core& core)
{
    BaseProject* project = core.GetProject();
    if (!project)
        return 0;
    const auto& placement = *project->GetTransformation();
    return placement.LocalToWorld(placement.GetBounds().second).y;
}

void PlaceUserBeforeProject(Core& core)
{
    ZR::VRWorldTransform& world = *core.GetVRWorldTransform();
    const glm::vec3 facing = core.GetCamera()->GetDirection();
    // atan2 with x first gives the angle between the view and +y: 0 when already facing +y, a
    // quarter turn when facing +x. Adding it to the present rotation brings the view round to +y.
    world.SetRotation(world.GetRotation() + std::atan2(facing.x, facing.y));

    // A seated runtime measures from the head, so its room stays at eye height; a standing one from the floor.
    const bool seated = core.GetVRSelector()->GetVR()->GetTrackingSpace() == ZR::VR::TrackingSpace::Seated;
    // Where the head is relative to the play space, without the shift applied so far, so that
    // repeated calls do not add up.
    const glm::vec3 head = world.GetHeadPosition() - world.GetTranslation();
    // Cancels the head's own offset, then steps back. With the head at (0.2, 0.1) and a reach of
    // 0.4, the shift is x = -0.2 and y = -0.1 - 0.4 - 0.5 = -1.0, which puts the head at x = 0, y
    // = -0.9.
    world.SetTranslation(
        {-head.x, -head.y - GetProjectReach(core) - k_viewingDistance, seated ? world.GetTranslation().z : 0});
}
} // namespace

void PlaceViewerAtStart(Core& core)
{
    if (core.GetMultiplayerClient()->GetState() == MultiplayerClient::Connected)
        return;

    if (core.GetVRSelector()->ShouldUseVirtualDisplay())
        PlaceUserBeforeProject(core);
    else
        PlaceCameraAtEntrance(core);
}

void AddIntroTour(Core& core)
{
    struct Stop
    {
        const char* camera;
        int time;
    };
    // The pairs a millisecond apart are cuts: a key frame only moves towards one more than 100 ms later.
    static constexpr Stop k_tour[] = {{"Camera_000", 0},     {"Camera_001", 3000},  {"Camera_002", 6000},
                                      {"Camera_003", 6001},  {"Camera_004", 9000},  {"Camera_005", 9001},
                                      {"Camera_006", 15000}, {"Camera_007", 15001}, {"Camera_008", 19000}};

    ZR::SceneNode* room = core.GetRoom()->GetNode();
    if (!room)
        return;
    ITrack& intro = *core.GetKeyFrameManager()->GetKeyFrameTrack(KeyFrameManager::IntroTrack);
    // A camera that the room lacks is skipped, and the remaining stops keep their times.
    for (const Stop& stop : k_tour)
        if (ZR::SceneNode* camera = room->FindNode(stop.camera))
            intro.AddCameraKeyFrame(stop.time, 0, camera->GetWorldMatrix());
}

void PlaceCameraAtEntrance(Core& core)
{
    core.GetCamera()->SetDirection({0, 1, 0});
    // The world rotation is reset along with the direction, so that a turn left from earlier does
    // not add to the view.
    core.GetVRWorldTransform()->SetRotation(0);
    core.GetVRWorldTransform()->SetTranslation(k_entrance);
}
