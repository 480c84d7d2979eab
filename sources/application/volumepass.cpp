/*
 * Draws the open volumes and their mesh highlights, and sets up temporary states for taking
 * pictures of them. The drawing functions go through the project host's open volumes. The two
 * scoped classes change volumes, project or camera in their constructor and put the saved state
 * back in their destructor, so the picture must be taken while they live. The projects they
 * touched have to stay open until then.
 */
#include "application/volumepass.h"

#include "core.h"
#include "foundation/meshset/meshset.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/openvolumes.h"
#include "projects/voxelproject/voxelproject.h"
#include "vrselector/screensaver.h"
#include "vrselector/vrselector.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <algorithm>

namespace
{
constexpr glm::vec3 k_thumbnailTarget{0, 0, 1.2f};

/// From above, the view is tilted a hair so that the room's up still tells which way it is turned.
glm::vec3 GetThumbnailOffset(const glm::vec3& size)
{
    // Ties go to x, then y, so a cube is seen from -x. A stack of 512 x 512 x 100 is thinnest
    // along z and is seen from above. The offset is about one unit long, which sets the camera's
    // distance.
    if (size.x <= size.y && size.x <= size.z)
        return {-1, 0, 0};
    return size.y <= size.z ? glm::vec3(0, -1, 0) : glm::vec3(0, -0.001f, 1);
}
} // namespace

void DrawMeshHighlights(Core& core)
{
    for (const VoxelProject* volume : GetOpenVolumes(*core.GetProjectHost()))
    {
        if (const auto meshes = volume->GetMeshSetPtr())
            meshes->DrawHighlighted(core.GetCamera());
    }
}

void DrawVolumes(Core& core, uint32_t depthTexture, bool multisampled)
{
    const glm::vec3 eye = core.GetVRWorldTransform()->GetTrackedPosition();
    std::vector<VoxelProject*> volumes = GetOpenVolumes(*core.GetProjectHost());
    // Descending distance from the eye to each volume's position, so nearer volumes are drawn over
    // farther ones. The stable sort keeps the host's order for equal distances, so the order does
    // not flip between frames.
    std::ranges::stable_sort(volumes, std::greater(), [&](const VoxelProject* volume) {
        return glm::distance(volume->GetTransformation()->GetPosition(), eye);
    });

    // Mask dilation is allowed just for a virtual display outside a connected session.
    const bool allowDilation = core.GetVRSelector()->ShouldUseVirtualDisplay() &&
                               core.GetMultiplayerClient()->GetState() != MultiplayerClient::Connected;
    for (VoxelProject* volume : volumes)
    {
        if (core.GetScreenSaver()->GetIsScreenSaverOn())
            volume->GetOctree()->SetUseFakeHeadPosition(true);
        volume->AllowMaskDilation(allowDilation);
        volume->OnNonUIRender(int(depthTexture), multisampled, core.GetCamera());
    }
}

ScopedUnfoveated::ScopedUnfoveated(const Core& core) : m_foveated(GetOpenVolumes(*core.GetProjectHost()))
{
    // Keeps the volumes that are foveated now. Without this the destructor would also switch
    // foveation on for volumes that had it off.
    std::erase_if(m_foveated, std::not_fn(&VoxelProject::GetIsFoveatedEnabled));
    for (VoxelProject* volume : m_foveated)
        volume->SetFoveated(false);
}

ScopedUnfoveated::~ScopedUnfoveated()
{
    for (VoxelProject* volume : m_foveated)
        volume->SetFoveated(true);
}

ScopedThumbnailView::ScopedThumbnailView(Core& core)
    : m_core(core),
      m_camera(*core.GetCamera()),
      m_placement(core.GetProject()->GetTransformation()->GetLocalTransform()),
      m_wasPlacementDirty(core.GetProject()->GetIsTransformationDirty())
{
    core.GetProject()->ResetPositionInRoom();

    ZR::Camera& camera = *core.GetCamera();
    // The position comes first, as LookAt turns the camera from where it stands.
    camera.SetPosition(k_thumbnailTarget + GetThumbnailOffset(core.GetCurrentProject()->GetStackSize()));
    camera.LookAt(k_thumbnailTarget);
}

ScopedThumbnailView::~ScopedThumbnailView()
{
    BaseProject& project = *m_core.GetProject();
    project.GetTransformation()->SetLocalTransform(m_placement);
    // Restored after the transform, so that the saved flag wins over whatever setting the
    // transform does to it.
    project.SetIsTransformationDirty(m_wasPlacementDirty);
    *m_core.GetCamera() = m_camera;
}
