// The region tool in a locked region: what the trigger does to the masks each frame, and when it comes up.

#include "common/colors.h"
#include "configsettings/configmanager.h"
#include "core.h"
#include "foundation/records/maskstroke.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/transformation/itransformation.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/tools/roi/roitoollogic.h"
#include "toolchain/tools/roi/roitoolscene.h"
#include "toolchain/tools/roi/rules/roirules.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrlog.h"

#include <glm/gtc/matrix_transform.hpp>

namespace
{
constexpr float k_cursorSize = 0.004f;
constexpr float k_flatBrushThickness = 0.001f;
/// The least radius of a probe, in voxels.
constexpr float k_smallestProbe = 0.5f;
/// A brush that paints this frame shows darker.
constexpr float k_paintingShade = 0.75f;
constexpr float k_editPulse = 1.0f;

constexpr glm::ivec4 k_erasingColour{255, 255, 255, 255};
constexpr glm::ivec4 k_resizingColour{200, 100, 0, 255};
constexpr glm::ivec4 k_selectColour{200, 200, 200, 255};
constexpr glm::ivec4 k_deleteColour{255, 0, 0, 255};
constexpr glm::ivec4 k_dilateColour{0, 0, 255, 255};
constexpr int k_mergeBright = 255;
constexpr int k_mergeDim = 51;

std::shared_ptr<DenseVoxelRenderer> RendererOf(const VoxelProject& project) { return project.GetDVR().lock(); }

glm::ivec4 BrushColour(int maskId, bool erasing)
{
    return erasing ? k_erasingColour : glm::ivec4(GetPaletteColorInt(RoiRules::PaletteIndexOfMask(maskId)), 255);
}
} // namespace

void RoiToolLogic::PressTriggerInMaskMode(VoxelProject& project)
{
    const auto renderer = RendererOf(project);
    switch (project.GetROIManager()->GetMaskEditMode())
    {
    case Paint:
        if (const ControllerPtr& controller = m_tool->GetController())
            controller->SetHapticPulse(k_editPulse);
        break;
    case Select:
        m_pickAction();
        m_triggerHeld = false;
        break;
    case Merge:
        if (renderer && renderer->GetProbeResult() != 0)
            m_mergeAction();
        else
            m_pickAction();
        break;
    case Delete:
        m_deleteAction();
        break;
    case Dilate:
        project.DilateMasks(true);
        break;
    default:
        break;
    }
}

void RoiToolLogic::UpdateMasks(VoxelProject& project)
{
    const auto renderer = RendererOf(project);
    const ControllerPtr& controller = m_tool->GetController();
    if (!renderer || !controller)
        return;
    ROIManager& roi = *project.GetROIManager();
    const glm::vec3 tipWorld = GetControllerTipWorldPosition(controller);

    // A release that was lost, as when a menu took it, still ends the edit.
    if (m_triggerHeld && !Hands::IsPressed(*controller, Controller::Trigger))
        OnButtonUnpress(controller, GetOtherController(), Controller::Trigger);

    bool painted = false;
    if (m_triggerHeld && !roi.GetEnableResizingForMaskOctree())
        switch (roi.GetMaskEditMode())
        {
        case Paint:
            painted = PaintStroke(project, *renderer, tipWorld);
            break;
        case Merge:
            m_mergeAction();
            break;
        case Delete:
            m_deleteAction();
            break;
        default:
            break;
        }

    if (renderer->GetFillCarved() != 0 && roi.ResetNeedRunCountShader())
    {
        project.GetOctree()->SetCountVolume(true);
        if (RoiToolScene* scene = GetScene())
            scene->Refresh(true, true);
    }
    DrawMaskCursor(project, *renderer, tipWorld, painted);
}

glm::mat4 RoiToolLogic::GetBrushRotation(const VoxelProject& project) const
{
    const glm::mat4 hand = GetCore().GetVRWorldTransform()->TransformMatrix(m_tool->GetController()->transform);
    return glm::inverse(hand) * project.GetTransformation()->GetRotation();
}

bool RoiToolLogic::PaintStroke(VoxelProject& project, DenseVoxelRenderer& renderer, glm::vec3 tipWorld)
{
    const ITransformation& placement = *project.GetTransformation();
    const glm::vec3 centre = placement.WorldToLocal(tipWorld);
    // The brush keeps its size in the room, whatever the data's.
    const float radius = m_brushSize / placement.GetScale();
    const int brush = ConfigManager::GetIntVariable("ROIBrushType");
    const glm::mat4 rotation = GetBrushRotation(project);
    if (brush == DenseVoxelRenderer::CubeBrush)
        renderer.SetInverseCubeRotation(renderer.GetFlatStroke() ? glm::mat4(1) : rotation);
    renderer.SetBrushStroke(centre, radius, m_erasing, brush);
    if (renderer.GetMaskDisabled())
        project.GetOctree()->ResetMaskRasterUpdated(false);

    glm::mat4 orientation = rotation;
    orientation[3][3] = float(brush);
    ShareStroke(project, centre, radius, orientation);
    return true;
}

void RoiToolLogic::ShareStroke(VoxelProject& project, glm::vec3 centre, float radius, const glm::mat4& orientation)
{
    MultiplayerClient* client = GetCore().GetMultiplayerClient();
    if (!client || !client->IsActiveState())
        return;
    const int id = project.GetROIManager()->GetMaskID();
    const std::optional<uint32_t> flags = RoiRules::StrokeFlags(
        id, m_erasing, ConfigManager::GetBoolVariable("eraseCurrentMask"), ConfigManager::GetBoolVariable("maskBlank"));
    if (!flags)
    {
        if (!std::exchange(m_warnedOfUnsharedMask, true))
            Print(LogWarning, "Mask %d is beyond what peers can be sent: they do not see its edits", id);
        return;
    }
    MaskStroke stroke;
    stroke.position = centre;
    stroke.radius = radius;
    stroke.flags = *flags;
    stroke.transform = orientation;
    client->UpdateRoiMask(stroke);
}

void RoiToolLogic::DrawMaskCursor(VoxelProject& project, DenseVoxelRenderer& renderer, glm::vec3 tipWorld,
                                  bool painted) const
{
    GeometryRenderer& geometry = *GetCore().GetGeometryRenderer();
    const ROIManager& roi = *project.GetROIManager();
    const auto sphere = [&](glm::ivec4 colour) {
        geometry.AddVertex(tipWorld, k_cursorSize, colour);
        geometry.CommitSpheres();
    };
    if (roi.GetEnableResizingForMaskOctree())
        return sphere(k_resizingColour);

    switch (roi.GetMaskEditMode())
    {
    case Paint: {
        glm::ivec4 colour = BrushColour(roi.GetMaskID(), m_erasing);
        if (painted)
            colour = glm::ivec4(glm::ivec3(glm::vec3(colour) * k_paintingShade), 255);
        return DrawBrush(project, renderer, tipWorld, colour);
    }
    case Select:
        return sphere(k_selectColour);
    case Merge: {
        const int v = renderer.GetProbeResult() != 0 ? k_mergeBright : k_mergeDim;
        return sphere({v, v, 0, 255});
    }
    case Delete:
        return sphere(k_deleteColour);
    case Dilate:
        return sphere(k_dilateColour);
    default:
        return sphere(glm::ivec4(0));
    }
}

void RoiToolLogic::DrawBrush(VoxelProject& project, DenseVoxelRenderer& renderer, glm::vec3 tipWorld,
                             glm::ivec4 colour) const
{
    GeometryRenderer& geometry = *GetCore().GetGeometryRenderer();
    const glm::mat3 axes(project.GetTransformation()->GetRotation());
    const float r = m_brushSize;
    switch (ConfigManager::GetIntVariable("ROIBrushType"))
    {
    case DenseVoxelRenderer::SphereBrush:
        geometry.AddVertex(tipWorld, r, colour);
        if (!renderer.GetFlatStroke())
            return geometry.CommitSpheres();
        // A disc across the data's z axis.
        geometry.AddVertex(tipWorld + k_flatBrushThickness * axes[2], k_flatBrushThickness, colour);
        return geometry.CommitCylinders();
    case DenseVoxelRenderer::CubeBrush:
        if (renderer.GetFlatStroke())
        {
            const float s = axes[2].z > 0 ? -1.0f : 1.0f;
            for (const glm::vec3& corner :
                 {r * s * (axes[0] + axes[1]), r * (axes[1] - axes[0]), r * (axes[0] - axes[1])})
                geometry.AddVertex(tipWorld + corner, r, colour);
            return geometry.CommitLitTriangles();
        }
        geometry.AddBox(glm::translate(glm::mat4(1), tipWorld) *
                            GetCore().GetVRWorldTransform()->TransformMatrix(m_tool->GetController()->transform) *
                            glm::scale(glm::mat4(1), glm::vec3(r)),
                        colour);
        return geometry.CommitBoxes();
    default:
        return;
    }
}

void RoiToolLogic::EndMaskEdit(VoxelProject& project, int mode)
{
    ROIManager& roi = *project.GetROIManager();
    if (mode == Dilate)
    {
        roi.SaveRoiMask(false);
        project.DilateMasks(false);
        return;
    }
    const auto renderer = RendererOf(project);
    if (!renderer || mode < Paint || mode > Dilate)
        return;
    if (mode != Paint)
    {
        const uint16_t picked = renderer->GetProbeResult();
        if (picked != 0 && picked != roi.GetMaskID())
        {
            project.SetMaskID(picked, false);
            roi.SetAreMenusDirty({true, true});
        }
    }
    if (mode == Select)
        return;
    if (renderer->GetMaskDisabled())
        project.GetOctree()->SaveUpdatedMaskBlocks();
    else
        roi.SaveRoiMask(false);
}

void RoiToolLogic::Probe(int kind)
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (s_meshRequested || !project || !project->GetROIManager()->GetLocked())
        return;
    const auto renderer = RendererOf(*project);
    const ControllerPtr& controller = m_tool->GetController();
    if (!renderer || !controller)
        return;
    const ITransformation& placement = *project->GetTransformation();
    const glm::vec3 position = placement.WorldToLocal(GetControllerTipWorldPosition(controller));
    const float radius = std::max(k_cursorSize / placement.GetScale(), k_smallestProbe);
    renderer->ProbeMask(position, radius, kind);
    if (renderer->GetMaskDisabled())
        project->GetOctree()->ResetMaskRasterUpdated(false);
}

void RoiToolLogic::PickAtTip() { Probe(DenseVoxelRenderer::PickProbe); }

void RoiToolLogic::MergeAtTip()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (s_meshRequested || !project || !project->GetROIManager()->GetLocked())
        return;
    if (const auto renderer = RendererOf(*project))
        project->GetROIManager()->PushUndoIdPair(glm::uvec2(renderer->GetProbePair()));
    Probe(DenseVoxelRenderer::MergeProbe);
}

void RoiToolLogic::DeleteAtTip()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (s_meshRequested || !project || !project->GetROIManager()->GetLocked())
        return;
    if (const auto renderer = RendererOf(*project))
        project->GetROIManager()->PushUndoIdPair({uint32_t(renderer->GetProbePair().x), 0u});
    Probe(DenseVoxelRenderer::DeleteProbe);
}

void RoiToolLogic::ClearPick()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (s_meshRequested || !project)
        return;
    if (const auto renderer = RendererOf(*project))
        renderer->ClearMaskPaintState();
}

void RoiToolLogic::UndoMaskEdit()
{
    VoxelProject* project = GetCore().GetCurrentProject();
    if (s_meshRequested || !project || !project->GetROIManager()->GetLocked())
        return;
    const auto renderer = RendererOf(*project);
    if (!renderer)
        return;
    const glm::uvec2 pair = project->GetROIManager()->PopUndoIdPair();
    if (pair.x == 0)
        return;
    renderer->SetIdPair(glm::ivec2(pair));
    project->GetOctree()->SetCountVolume(true);
    project->CreateHistogram();
    project->CalculateColoc();
}
