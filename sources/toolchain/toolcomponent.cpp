/*
 * Works out the position of a controller's tip, first in the world and from that in the current
 * project's local space, for components to use.
 */
#include "toolchain/toolcomponent.h"

#include "core.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
// Ahead is -z, and w is 1 so that a translation in the controller's transform counts.
constexpr glm::vec4 k_tip(0, 0, -0.07f, 1);
}

Core& ToolComponent::GetCore() const { return *m_tool->GetCore(); }

glm::vec3 ToolComponent::GetControllerTipWorldPosition(const ControllerPtr& controller) const
{
    // For an unturned controller at (0, 1, 0), the point handed to the world transform is (0, 1,
    // -0.07).
    return GetCore().GetVRWorldTransform()->TransformPoint(controller->position +
                                                           glm::vec3(controller->transform * k_tip));
}

glm::vec3 ToolComponent::GetControllerTipProjectPosition(const ControllerPtr& controller) const
{
    const VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return glm::vec3(0);
    return project->GetTransformation()->WorldToLocal(GetControllerTipWorldPosition(controller));
}
