/*
 * Turns button presses and holds into visits, undos and flights over the project's skeleton. A
 * press only starts a clock; `Update` runs the clocks, finds the node under the tip and takes back
 * visits during a long hold, and the release tells a click from a hold. A trigger release acts on
 * the node that the last `Update` found.
 */
#include "toolchain/tools/proofread/proofreadtoollogic.h"

#include "core.h"
#include "foundation/swcmanager/swcmanager.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projects/baseproject.h"
#include "projects/transformation/itransformation.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "zrframework/zrcamera/vrworldtransform.h"

#include <glm/geometric.hpp>

namespace
{
/// How far the surface of a node may be from the tip, in world units.
constexpr float k_reach = 0.01f;
constexpr float k_markerScale = 2.5f;
constexpr glm::ivec4 k_markerColor(90, 20, 255, 255);
constexpr float k_undoPulse = 2.0f;

const bool k_registered = ToolchainRegistry::Register<ProofreadToolLogic>("ProofreadToolLogic");

SWCManager* SkeletonOf(BaseProject* project) { return project ? project->GetSWCManager() : nullptr; }

/// The skeleton transform's scale along the diagonal.
float SkeletonScale(const SWCManager& skeleton)
{
    // One over the square root of three, so the vector has length one and a uniform scale of 2
    // comes out as 2. The zero w leaves the translation out.
    constexpr float k_diagonal = 0.57735026f;
    return glm::length(glm::vec3(skeleton.GetTransform() * glm::vec4(k_diagonal, k_diagonal, k_diagonal, 0)));
}
} // namespace

bool ProofreadToolLogic::OnButtonPress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    if (button == Controller::Trigger)
        m_trigger.Start();
    else if (button == Controller::Touchpad)
        m_touchpad.Start();
    else
        return false;
    return true;
}

bool ProofreadToolLogic::OnButtonUnpress(const ControllerPtr&, const ControllerPtr&, Button button)
{
    BaseProject* project = GetCore().GetProject();
    SWCManager* skeleton = SkeletonOf(project);
    if (!skeleton || (button != Controller::Trigger && button != Controller::Touchpad))
        return false;

    if (button == Controller::Trigger)
    {
        // A trigger held for `k_clickSeconds` or more visits nothing. The time has to be read
        // before the reset below clears it.
        if (m_trigger.seconds < k_clickSeconds && m_hoveredNode != -1)
            VisitHovered(*project, *skeleton);
        m_trigger = {};
        return true;
    }
    // A hold has taken visits back, and does not also fly on.
    if (!std::exchange(m_longPressDone, false))
        FlyToNextNode(*project, *skeleton);
    m_touchpad = {};
    return true;
}

void ProofreadToolLogic::OnPutAway()
{
    m_trigger = {};
    m_touchpad = {};
    m_longPressDone = false;
    m_hoveredNode = -1;
}

void ProofreadToolLogic::Update(float seconds)
{
    for (Hold* hold : {&m_trigger, &m_touchpad})
        if (hold->down)
            hold->seconds += seconds;

    BaseProject* project = GetCore().GetProject();
    SWCManager* skeleton = SkeletonOf(project);
    if (!skeleton || !project->GetTransformation())
    {
        // Forgets the node, so that a later release cannot visit an id from a skeleton that is
        // gone.
        m_hoveredNode = -1;
        return;
    }
    UpdateHover(*project, *skeleton);
    if (m_hoveredNode != -1)
        DrawHoverMarker(*project, *skeleton);
    if (m_touchpad.down && m_touchpad.seconds >= k_undoSeconds)
        TakeBackVisits(*project, *skeleton);
}

void ProofreadToolLogic::UpdateHover(BaseProject& project, SWCManager& skeleton)
{
    const glm::vec3 tip = GetControllerTipProjectPosition(m_tool->GetController());
    const SWCManager::NearestPoint nearest = skeleton.GetNearestNode(tip);
    // The distance to the node's surface, taken into world units so that the reach feels the same
    // at every zoom. It is negative inside the node, which also counts as near.
    const float gap = (glm::distance(tip, nearest.position) - nearest.radius) * project.GetTransformation()->GetScale();
    m_hoveredNode = gap < k_reach && skeleton.IsReady(nearest.id) ? nearest.id : -1;
}

void ProofreadToolLogic::DrawHoverMarker(const BaseProject& project, SWCManager& skeleton) const
{
    const ITransformation& placement = *project.GetTransformation();
    const SWCManager::PointInfo node = skeleton.GetVertex(m_hoveredNode, true);
    const float size = placement.GetScale() * k_markerScale * node.radius * SkeletonScale(skeleton);
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(placement.LocalToWorld(node.position), size, k_markerColor);
    renderer.CommitSpheres();
}

void ProofreadToolLogic::TakeBackVisits(BaseProject& project, SWCManager& skeleton)
{
    // Set even when there is nothing to undo, so that the release after a hold does not fly on.
    // Only the seconds go back to zero and the button still counts as down: a hold of 1.6 seconds
    // takes back two visits, at about 0.75 and 1.5.
    m_longPressDone = true;
    m_touchpad.seconds = 0;
    if (skeleton.UndoLastVisit(&project))
        if (const ControllerPtr& controller = m_tool->GetController())
            controller->SetHapticPulse(k_undoPulse);
}

void ProofreadToolLogic::VisitHovered(BaseProject& project, SWCManager& skeleton)
{
    m_lastVisitedNode = m_hoveredNode;
    skeleton.SetVisited(m_hoveredNode);
    skeleton.WriteJSON(&project);
    // A leaf ends its branch, so the view moves on without waiting for the touchpad.
    if (skeleton.IsLeaf(m_hoveredNode))
        FlyToNextNode(project, skeleton);
}

void ProofreadToolLogic::FlyToNextNode(BaseProject& project, SWCManager& skeleton) const
{
    const ZR::VRWorldTransform* world = GetCore().GetVRWorldTransform();
    skeleton.TeleportToNextNode(&project, GetCore().GetCamera(), world ? world->GetHeadPosition() : glm::vec3(0));
}
