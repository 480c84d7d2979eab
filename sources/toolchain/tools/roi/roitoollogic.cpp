#include "toolchain/tools/roi/roitoollogic.h"

#include "application/usergeometrysync.h"
#include "core.h"
#include "foundation/meshset/meshmanager.h"
#include "foundation/meshset/meshset.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "geometryrenderer/geometryrenderer.h"
#include "handheld/confirmationprompt.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "toolchain/toolfactory/toolchainregistry.h"
#include "toolchain/tools/roi/roiprojecthandle.h"
#include "toolchain/tools/roi/roitoolicons.h"
#include "toolchain/tools/roi/roitoolscene.h"
#include "toolchain/tools/roi/rules/roirules.h"
#include "virtualdisplay/virtualdisplay.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

namespace
{
const bool k_registered = ToolchainRegistry::Register<RoiToolLogic>("RoiToolLogic");

constexpr float k_brushStep = 0.004f;
constexpr float k_boxPulse = 2.0f;
constexpr float k_tipMarkerSize = 0.003f;
constexpr glm::ivec4 k_tipMarkerColour{255, 0, 0, 127};
constexpr float k_handleMarkerSize = 0.0075f;

// The data size stands beside the controller, ahead of its tip and to its right.
constexpr glm::vec4 k_dataSizeAhead{0, 0, -0.07f, 1};
constexpr glm::vec4 k_dataSizeAside{0.09f, 0, 0, 1};
constexpr float k_dataSizePixel = 0.0008f;
constexpr glm::vec4 k_dataSizeBackground{0.01f};

/// The variants of the button labels.
constexpr int k_boxLabels = 0;
constexpr int k_maskLabels = 1;

/// The radial menus' views, which go with the project while the surfaces prompt is up.
constexpr int k_promptViews[] = {DisplayView::RightRadial, DisplayView::LeftRadial};
} // namespace

bool RoiToolLogic::s_meshRequested = false;
std::optional<RoiProjectHandle> RoiToolLogic::s_meshProject;

RoiToolLogic::RoiToolLogic(Tool* tool) : ToolComponent(tool) { s_meshRequested = false; }

RoiToolLogic::~RoiToolLogic() = default;

void RoiToolLogic::Init(const pugi::xml_node&)
{
    m_icons = std::make_unique<Icons>();
    m_pickAction = [this] { PickAtTip(); };
    m_mergeAction = [this] { MergeAtTip(); };
    m_clearPickAction = [this] { ClearPick(); };
    m_deleteAction = [this] { DeleteAtTip(); };
    m_undoAction = [this] { UndoMaskEdit(); };
}

void RoiToolLogic::SetBrushSizeStep(int step) { m_brushSize = float(step) * k_brushStep; }

int RoiToolLogic::FindNearestPoint(glm::vec3 point, std::span<const glm::vec3> points)
{
    return RoiRules::FindNearestPoint(point, points);
}

bool RoiToolLogic::IsMaskMode(const ROIManager& roi) const
{
    return roi.GetLocked() && !roi.GetEnableResizingForMaskOctree();
}

ControllerPtr RoiToolLogic::GetOtherController() const { return m_tool->GetOtherController(); }

RoiToolScene* RoiToolLogic::GetScene() const { return m_tool->GetComponent<RoiToolScene>(); }

void RoiToolLogic::Refresh(bool propagate, bool skipCount)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    const auto renderer = project ? project->GetDVR().lock() : nullptr;
    if (!renderer)
        return;
    const bool countShown = project->GetROIManager()->GetLocked() && renderer->GetFillCarved() != 0;
    project->GetOctree()->SetCountVolume(countShown && !skipCount);
    if (RoiToolScene* scene = GetScene())
        scene->Refresh(countShown, propagate);
}

void RoiToolLogic::ResetEditState()
{
    m_triggerHeld = false;
    m_surfacesPrompt = false;
    s_meshRequested = false;
    RebuildRadialMenu();
    Refresh(true, false);
}

void RoiToolLogic::SetMeshRequested(const VoxelProject& project)
{
    s_meshRequested = true;
    s_meshProject.emplace(project);
}

void RoiToolLogic::ResetForProject()
{
    // The launch of the surfaces itself has the tool bars rebuilt, which resets the tools: their prompt must follow.
    const VoxelProject* project = GetCore().GetCurrentProject();
    const bool awaitsSurfaces = s_meshRequested && project && s_meshProject && s_meshProject->Names(*project);
    ResetEditState();
    s_meshRequested = awaitsSurfaces;
}

bool RoiToolLogic::OnButtonPress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return false;
    switch (button)
    {
    case Controller::Trigger:
        return PressTrigger(*project, controller);
    case Controller::Touchpad:
        // The radial menu opens on what is set here, once every component has heard the press.
        if (!s_meshRequested)
            RebuildRadialMenu();
        return false;
    case Controller::Grip:
        return PressGrip(*project->GetROIManager());
    default:
        return false;
    }
}

bool RoiToolLogic::PressTrigger(VoxelProject& project, const ControllerPtr& controller)
{
    m_triggerHeld = true;
    ROIManager& roi = *project.GetROIManager();
    if (IsMaskMode(roi))
    {
        PressTriggerInMaskMode(project);
        return true;
    }
    return PressTriggerInBoxMode(roi, controller);
}

bool RoiToolLogic::PressTriggerInBoxMode(ROIManager& roi, const ControllerPtr& controller)
{
    const RoiToolLogic* other = m_tool->GetOtherHandComponent<RoiToolLogic>();
    if (other && other->IsEditingBox())
        return true;

    m_boxStart = GetControllerTipProjectPosition(controller);
    if (roi.GetHighlightedCornerIndex() >= 0)
    {
        m_draggingCorner = true;
        controller->SetHapticPulse(k_boxPulse);
    }
    else if (roi.GetHighlightedEdgeIndex() >= 0)
    {
        m_draggingEdge = true;
        controller->SetHapticPulse(k_boxPulse);
    }
    else if (!roi.GetLocked() && !roi.GetIsRoiDrawn())
    {
        m_drawingBox = true;
        m_boxFinished = false;
        roi.SetRoiBB(m_boxStart, m_boxStart, true);
    }
    return true;
}

bool RoiToolLogic::PressGrip(ROIManager& roi)
{
    if (roi.GetMaskEditMode() != Paint)
        return true;
    m_erasing = true;
    if (const ControllerPtr& controller = m_tool->GetController())
        controller->SetHapticPulse(k_boxPulse);
    return true;
}

bool RoiToolLogic::OnButtonUnpress(const ControllerPtr& controller, const ControllerPtr&, Button button)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (!project)
        return false;
    switch (button)
    {
    case Controller::Trigger:
        return ReleaseTrigger(*project, controller);
    case Controller::Grip:
        return ReleaseGrip(*project, controller);
    default:
        return false;
    }
}

bool RoiToolLogic::ReleaseTrigger(VoxelProject& project, const ControllerPtr& controller)
{
    m_triggerHeld = false;
    project.CreateHistogram();
    project.CalculateColoc();
    ROIManager& roi = *project.GetROIManager();
    if (IsMaskMode(roi))
    {
        if (const ControllerPtr& own = m_tool->GetController())
            own->SetHapticPulse(1.0f);
        const int mode = roi.GetMaskEditMode();
        Refresh(true, mode == Select);
        EndMaskEdit(project, mode);
        return true;
    }

    m_draggingCorner = m_draggingEdge = false;
    if (roi.GetLocked() && roi.GetEnableResizingForMaskOctree())
        Refresh(true, false);
    if (!m_drawingBox)
        return false;
    m_drawingBox = false;
    m_boxFinished = true;
    roi.SetIsRoiDrawn(true);
    roi.SetPerformRoi(true);
    m_boxEnd = GetControllerTipProjectPosition(controller);
    roi.SetRoiBB(m_boxStart, m_boxEnd, true);
    return true;
}

bool RoiToolLogic::ReleaseGrip(VoxelProject& project, const ControllerPtr& controller)
{
    ROIManager& roi = *project.GetROIManager();
    if (m_hovering)
    {
        roi.HighlightCorner(-1);
        roi.HighlightEdge(-1);
    }
    m_draggingEdge = m_hovering = m_draggingCorner = m_drawingBox = false;
    if (roi.GetMaskEditMode() == Paint)
    {
        m_erasing = false;
        // A stroke that the grip turned into erasing ends with it.
        ReleaseTrigger(project, controller);
    }
    return true;
}

void RoiToolLogic::OnPutAway()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (project && (m_triggerHeld || m_erasing))
    {
        m_erasing = false;
        ReleaseTrigger(*project, m_tool->GetController());
    }
    if (project && m_hovering)
    {
        project->GetROIManager()->HighlightCorner(-1);
        project->GetROIManager()->HighlightEdge(-1);
    }
    m_triggerHeld = m_erasing = m_hovering = m_draggingCorner = m_draggingEdge = false;
    m_drawingBox = false;
}

void RoiToolLogic::Update(float)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    RoiToolScene* scene = GetScene();
    if (!project)
    {
        if (scene)
            scene->SetBodyHighlight(false);
        ForgetProject();
        return;
    }
    UpdateSurfacesPrompt(*project);

    ROIManager& roi = *project->GetROIManager();
    m_tool->SetLabelVariant(IsMaskMode(roi) ? k_maskLabels : k_boxLabels);
    if (roi.GetLocked() && !m_surfacesPrompt)
    {
        UpdateMasks(*project);
        if (!roi.GetEnableResizingForMaskOctree())
            return;
    }
    UpdateBox(*project);
}

void RoiToolLogic::ForgetProject()
{
    if (m_surfacesPrompt)
    {
        // The surfaces were the closed project's.
        m_surfacesPrompt = false;
        if (ConfirmationPrompt* prompt = GetCore().GetConfirmationPrompt())
            prompt->SetIsShown(false);
        if (VirtualDisplay* display = GetCore().GetVirtualDisplay())
            for (const int view : k_promptViews)
                display->SetViewVisible(view, false);
    }
    m_triggerHeld = false;
}

void RoiToolLogic::UpdateSurfacesPrompt(VoxelProject& project)
{
    bool ready = false, busy = false;
    if (s_meshRequested)
    {
        const MeshManager* meshes = project.GetMeshManager();
        busy = meshes && (meshes->HasPendingTasks() || meshes->GetIntensityMeshStarted());
        ready = !busy;
    }
    const ControllerPtr& controller = m_tool->GetController();
    if (controller && m_surfacesPrompt && !ready)
        if (auto* radial = m_tool->GetComponent<RadialMenuComponent>())
            radial->Close();
    if (ready != m_surfacesPrompt)
    {
        ShowSurfacesPrompt(ready);
        m_surfacesPrompt = ready;
    }
    if (RoiToolScene* scene = GetScene())
        scene->SetBodyHighlight(busy);
}

void RoiToolLogic::ShowSurfacesPrompt(bool show)
{
    if (!show)
    {
        if (GetCore().GetCurrentProject())
            RebuildRadialMenu();
        return;
    }
    ConfirmationPrompt* prompt = GetCore().GetConfirmationPrompt();
    if (!prompt)
        return;
    prompt->SetOption1Callback([this] {
        if (VoxelProject* project = GetCore().GetCurrentProject())
        {
            if (MeshManager* meshes = project->GetMeshManager())
                meshes->SaveEditedMeshesAsync(project->GetMeshSetPtr());
            ResetForSurfaces();
        }
    });
    prompt->SetOption2Callback([this] {
        if (VoxelProject* project = GetCore().GetCurrentProject())
        {
            if (const auto meshes = project->GetMeshSetPtr())
                meshes->ClearModifiedMeshes();
            ResetForSurfaces();
        }
    });
    prompt->SetOption1Text("Save Surfaces");
    prompt->SetOption2Text("Discard Surfaces");
    prompt->Show(false);
}

void RoiToolLogic::ResetForSurfaces()
{
    s_meshRequested = false;
    ResetEditState();
}

void RoiToolLogic::UpdateBox(VoxelProject& project)
{
    const ControllerPtr& controller = m_tool->GetController();
    if (!controller)
        return;
    // The release can be lost, as when a menu took it.
    if (m_triggerHeld && !Hands::IsPressed(*controller, Controller::Trigger))
        OnButtonUnpress(controller, GetOtherController(), Controller::Trigger);

    ROIManager& roi = *project.GetROIManager();
    const glm::vec3 tipProject = GetControllerTipProjectPosition(controller);
    const glm::vec3 tipWorld = GetControllerTipWorldPosition(controller);
    if (m_drawingBox)
    {
        roi.SetRoiBB(m_boxStart, tipProject, true);
        roi.SetPerformRoi(true);
    }
    else if (!roi.GetRoiCorners().empty() && !m_draggingEdge && !m_draggingCorner)
        MarkNearestHandle(project, roi, tipProject, tipWorld);

    DrawTipMarker(tipWorld);
    if (roi.GetShowDataSize())
        DrawDataSize(*GetCore().GetLabelTextureFactory(), *GetCore().GetGeometryRenderer(), project);

    if (m_draggingCorner || m_draggingEdge)
    {
        m_boxStart = tipProject;
        if (m_draggingCorner)
            roi.DragCorner(tipProject);
        else
            roi.DragEdge(tipProject);
        roi.SetPerformRoi(true);
    }
    VoxelProject* attached = GetCore().GetAttachedProject();
    if (GetCore().HasBoundProject() && attached && (m_boxFinished || m_draggingCorner || m_draggingEdge))
    {
        attached->GetROIManager()->SetRoiBB(roi.GetMin(), roi.GetMax(), true);
        attached->GetROIManager()->SetPerformRoi(true);
    }
    if (m_boxFinished)
    {
        roi.SetPerformRoi(true);
        m_boxFinished = false;
    }
}

void RoiToolLogic::MarkNearestHandle(VoxelProject& project, ROIManager& roi, glm::vec3 tipProject, glm::vec3 tipWorld)
{
    const RoiToolLogic* other = m_tool->GetOtherHandComponent<RoiToolLogic>();
    if (other && other->IsEditingBox())
        return;

    const std::vector<glm::vec3> corners = roi.GetRoiCorners();
    std::vector<glm::vec3> midpoints;
    for (const auto& [a, b] : roi.GetRoiEdges())
        midpoints.push_back(0.5f * (a + b));
    const ITransformation& placement = *project.GetTransformation();
    const auto nearest = [&](const std::vector<glm::vec3>& handles) {
        const int index = FindNearestPoint(tipProject, handles);
        const glm::vec3 world = index >= 0 ? placement.LocalToWorld(handles[size_t(index)]) : glm::vec3(0);
        const float distance = index >= 0 ? glm::distance(world, tipWorld) : std::numeric_limits<float>::infinity();
        return std::tuple(index, world, distance);
    };
    const auto [corner, cornerWorld, cornerDistance] = nearest(corners);
    const auto [edge, edgeWorld, edgeDistance] = nearest(midpoints);
    const bool allowed = !roi.GetLocked() || roi.GetEnableResizingForMaskOctree();

    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    const auto mark = [&](glm::vec3 world, float distance) {
        m_hovering = true;
        renderer.AddVertex(world, k_handleMarkerSize, glm::ivec4(RoiRules::MarkerColour(distance)));
        renderer.CommitSpheres();
    };
    const auto grabbed = [](int index, float distance) { return distance < RoiRules::k_grabReach ? index : -1; };
    switch (RoiRules::ChooseHandle(cornerDistance, edgeDistance, allowed))
    {
    case RoiRules::Handle::Corner:
        roi.HighlightCorner(grabbed(corner, cornerDistance));
        roi.HighlightEdge(-1);
        mark(cornerWorld, cornerDistance);
        break;
    case RoiRules::Handle::Edge:
        roi.HighlightEdge(grabbed(edge, edgeDistance));
        roi.HighlightCorner(-1);
        mark(edgeWorld, edgeDistance);
        break;
    case RoiRules::Handle::None:
        roi.HighlightCorner(-1);
        roi.HighlightEdge(-1);
        m_hovering = false;
        break;
    }
}

void RoiToolLogic::DrawTipMarker(glm::vec3 tipWorld) const
{
    GeometryRenderer& renderer = *GetCore().GetGeometryRenderer();
    renderer.AddVertex(tipWorld, k_tipMarkerSize, k_tipMarkerColour);
    if (UserGeometrySync* sync = GetCore().GetUserGeometrySync())
        sync->RecordSpheres();
    renderer.CommitSpheres();
}

void RoiToolLogic::DrawDataSize(LabelTextureFactory& labels, GeometryRenderer& renderer, VoxelProject& project) const
{
    const ControllerPtr& controller = m_tool->GetController();
    const ROIManager& roi = *project.GetROIManager();
    const std::string text = ROIManager::ConvertROIDataSizeToString(
        roi.GetROIDataSize(roi.GetSelectedRoiID(), ProjectIO::Channels(project.GetChannelCount())));
    const glm::vec3 room = controller->position + glm::vec3(controller->transform * k_dataSizeAhead) +
                           glm::vec3(controller->transform * k_dataSizeAside);
    const glm::vec3 position = GetCore().GetVRWorldTransform()->TransformPoint(room);

    TextEngine& engine = TextEngine::GetInstance();
    engine.SetDPI(72, 72);
    const int style = engine.GetFontStyleIndex("Large");
    const glm::ivec2 size = engine.GetTextSize(text, glm::ivec4(255), style);
    renderer.SetTexture(labels.GetTexture(text, glm::ivec4(255), k_dataSizeBackground, style, size, false), size,
                        size / 2);
    renderer.AddVertex(position, k_dataSizePixel, glm::ivec4(255));
    renderer.CommitBillboards();
}
