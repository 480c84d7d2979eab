/*
 * Gives the mesh tools one shared way to aim and one test for an empty project. Aim first rules
 * out a missing controller and a hand on the menus, then picks along the pointer ray and draws the
 * laser to the result.
 */
#include "toolchain/tools/common/meshtools.h"

#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "menustates/menustatemachine.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/linepointercomponent.h"
#include "toolchain/tool.h"
#include "virtualdisplay/virtualdisplay.h"

#include <algorithm>

namespace MeshTools
{
bool IsPointingAtMenus(const Core& core, const ControllerPtr& controller)
{
    return controller && core.GetMenuStateMachine()->AreMenusOpen() &&
           core.GetVirtualDisplay()->GetIntersection(controller).distance > 0;
}

std::optional<Hit> Aim(const Tool& tool, const MeshSet& set, const glm::ivec3& color, bool share)
{
    const Core& core = *tool.GetCore();
    const ControllerPtr& controller = tool.GetController();
    if (!controller || IsPointingAtMenus(core, controller))
        return std::nullopt;
    Hit hit{.ray = Hands::GetPointerRay(core, *controller)};
    std::tie(hit.distance, hit.mesh) = set.Pick(hit.ray.origin, hit.ray.direction);
    // A miss has the largest float as its distance, so the minimum cuts the laser to k_maxLength
    // while the returned hit keeps the original value. A tool without the pointer component still
    // gets its hit, only no laser.
    if (const auto* laser = tool.GetComponent<LinePointerComponent>())
        laser->DrawLine(controller, std::min(hit.distance, k_maxLength), k_width, color, share);
    return hit;
}

bool HasNoMeshes(const VoxelProject* project)
{
    const MeshSet* set = project ? project->GetMeshSetPtr().get() : nullptr;
    const MeshManager* manager = project ? project->GetMeshManager() : nullptr;
    // Pending tasks count as meshes to come. A project that lacks the set or the manager is not
    // reported as empty.
    return set && manager && set->GetMeshes().empty() && set->GetMeshListCopy().empty() && !manager->HasPendingTasks();
}
} // namespace MeshTools
