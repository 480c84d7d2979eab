// The tracing tool's linking mode: the helper graph of the counting points and the previews of paths through it.

#include "core.h"
#include "foundation/countingpointmanager/countingpointmanager.h"
#include "foundation/swcmanager/swcmanager.h"
#include "hud/hud.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/tools/swc/swctoollogic.h"
#include "toolchain/tools/swc/swctoolmenuhandler.h"

#include <cmath>

namespace
{
constexpr int k_resultMilliseconds = 5000;
constexpr float k_resultScale = 0.00016f;
constexpr float k_resultPulse = 1.0f;
} // namespace

/// The counting points, in the skeleton's frame, become the helper nodes.
void SWCToolLogic::CalculateNodes()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    SWCManager* skeleton = project ? project->GetSWCManager() : nullptr;
    if (m_nodesCalculated || !skeleton || !project->GetCountingPointManager())
        return;

    const glm::mat4 toSkeleton = glm::inverse(skeleton->GetTransform());
    pointVec nodes;
    for (const auto& point : project->GetCountingPointManager()->GetCountPointList())
    {
        const glm::vec3 local(toSkeleton * glm::vec4(point.position, 1));
        nodes.push_back({double(local.x), double(local.y), double(local.z)});
    }
    if (SWCToolMenuHandler* menu = GetMenu())
        menu->SetControlsEnabled(false);
    // The searches read the helper graph that the calculation replaces.
    m_linking.WaitForSearches();
    m_linking.StartCalculation(*skeleton, std::move(nodes));
    skeleton->SetVisualizeHelperGraph(true);
    skeleton->SetVisualizeAllHelperGraphEdges(true);
    m_nodesCalculated = true;
}

void SWCToolLogic::ClearNodes()
{
    m_nodesCalculated = false;
    m_linking.StopCalculation();
    m_linking.WaitForSearches();
    FollowCalculation(nullptr);
    SetState(State::Idle);
    VoxelProject* project = GetCore().GetCurrentProject();
    if (SWCManager* skeleton = project ? project->GetSWCManager() : nullptr)
    {
        skeleton->ClearHelperGraph();
        skeleton->SetVisualizeAllHelperGraphEdges(false);
    }
}

/// Once the calculation has ended: the controls come back, and the connections found are told once.
void SWCToolLogic::FollowCalculation(SWCManager* skeleton)
{
    const std::optional<uint64_t> connections = m_linking.TakeFinishedCalculation();
    if (!connections)
        return;
    if (HUD* hud = GetCore().GetHUD())
        hud->HideProgressBar();
    if (SWCToolMenuHandler* menu = GetMenu())
        menu->SetControlsEnabled(true);
    if (*connections == 0 || !skeleton)
        return;
    const std::string message = "Calculation complete. Found " + std::to_string(*connections) +
                                " connections between " + std::to_string(skeleton->GetHelperNodeCount()) + " nodes.";
    if (HUD* hud = GetCore().GetHUD())
        hud->ShowMessage(message, k_resultMilliseconds, k_resultScale);
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_resultPulse);
}

void SWCToolLogic::ShowProgress(SWCManager& skeleton)
{
    HUD* hud = GetCore().GetHUD();
    if (!hud || !m_linking.IsCalculating())
        return;
    const uint64_t count = skeleton.GetHelperNodeCount();
    hud->ShowProgressBar();
    // Nothing is done of no nodes.
    hud->SetProgress(count == 0 ? 0.0f : float(skeleton.GetNumberOfNodesCalculated()) / float(count));
}

/// The hovered helper node extends the preview from the trace's last node, unless it is in the trace already.
void SWCToolLogic::LaunchPathSearch(SWCManager& skeleton)
{
    if (!std::isfinite(m_nodeRadius))
        return;
    m_linking.SupersedeSearches();
    skeleton.ClearOnTheFlyTrace();
    m_linking.ClearPathNotFound();
    if (m_hoveredNode == -1)
        return;
    m_currentNode = m_hoveredNode;
    if (m_linkSelection.empty() || std::ranges::find(m_linkSelection, m_currentNode) != m_linkSelection.end())
        return;
    std::vector<int64_t> selection = m_linkSelection;
    selection.push_back(m_currentNode);
    m_linking.LaunchSearch(skeleton, std::move(selection));
}
