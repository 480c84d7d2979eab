// Where volume rendering, which knows nothing of the application, is tied into it.

#include "core.h"
#include "foundation/roimanager/roimanager.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/octree/octreehost.h"
#include "geometryrenderer/geometryrenderer.h"
#include "multiplayer/multiplayerclient.h"
#include "projectfileio/project.h"
#include "projects/raycaster/raycaster.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
using StateSync::ProjectSlot;

// Both the host and ToggleIntensityByChannel choose the slot here, so their messages about one
// project go to the same place.
ProjectSlot SlotOf(bool isAttached) { return isAttached ? ProjectSlot::Attached : ProjectSlot::Loaded; }

// Publishes the complete parameters as text, not just the one that changed. Without a multiplayer
// client nothing is serialized.
void ShareParameters(const Core& core, const RenderSchemes::Render& render, ProjectSlot project)
{
    if (MultiplayerClient* client = core.GetMultiplayerClient())
        client->Publish(project, IStateProcessor::ShaderUniforms, render.SerializeToText());
}

// Answers the octree driver's questions and passes its events on. It keeps only the `Core` and
// which project it serves, and looks up the project and its regions on each call, so a project
// that is replaced or not yet set needs no notification. The `Core` must outlive it.
class ApplicationHost : public OctreeHost
{
public:
    ApplicationHost(Core& core, bool isAttached) : m_core(core), m_isAttached(isAttached) {}

    std::optional<glm::vec3> GetHeadPosition() const override
    {
        const ZR::VRWorldTransform* world = m_core.GetVRWorldTransform();
        return world ? std::optional(world->GetHeadPosition()) : std::nullopt;
    }

    DataSliceRenderer* GetDataSliceRenderer() override
    {
        // The caller gets a plain pointer and no share in the ownership.
        const VoxelProject* project = GetProject();
        return project ? project->GetDataSliceRenderer().get() : nullptr;
    }

    IRayProfileTarget* GetRayCaster() override
    {
        // Takes the current project, not the one from GetProject, so it may belong to another
        // project than the driver's.
        const VoxelProject* project = m_core.GetCurrentProject();
        return project ? project->GetRayCaster() : nullptr;
    }

    void OutlineBlock(const VolumeBox& box, const glm::ivec4& color) override
    {
        constexpr float k_solid = -1;
        constexpr float k_lineWidth = 0.0005f;
        if (const VoxelProject* project = GetProject())
            project->GetGrFront()->DrawBox(nullptr, box.min, box.max, glm::mat4(1), k_solid, k_lineWidth, color);
    }

    bool IsRoiLocked() const override
    {
        const ROIManager* regions = GetRegions();
        return regions && regions->GetLocked();
    }

    bool IsPaintMode() const override
    {
        const ROIManager* regions = GetRegions();
        // Without a region manager the answer is yes, whereas IsRoiLocked answers no.
        return !regions || regions->GetMaskEditMode() == 0;
    }

    glm::ivec2 GetColocChannels() const override
    {
        const ROIManager* regions = GetRegions();
        return regions ? regions->GetColocChannels() : OctreeHost::GetColocChannels();
    }

    void OnFixedLevelRaised(int level) override
    {
        // Three cases: without a drawn region nothing happens, an unlocked region is limited by
        // the manager, and a locked one is replaced below.
        ROIManager* regions = GetRegions();
        if (!regions || !regions->GetIsRoiDrawn())
            return;
        if (!regions->GetLocked())
            return regions->LimitRoiForFixedResolutionLevel();

        // A stored region cannot shrink, so one block in the corner of the data takes its place.
        regions->SelectRoiByID(0);
        regions->SetIsRoiDrawn(true);
        // The project cannot be null here, since the regions were reached through it.
        const auto [min, max] = GetProject()->GetTransformation()->GetBounds();
        // Each side is halved once per level: at level 2 the factor is 2^-2 = 0.25, so the box
        // spans a quarter of the data along each axis, starting at its minimum corner.
        regions->SetRoiBB(min, min + (max - min) * std::exp2(-float(level)), true);
        // Comes last, so that the fixed mode holds whatever the region calls above did.
        GetProject()->GetOctree()->SetResolutionMode(OctreeDriver::FixedResolution);
    }

    void OnMaskedVolumesChanged() override
    {
        if (ROIManager* regions = GetRegions())
            regions->SetAreMenusDirty({true, true});
    }

    /// Meshes by intensity wait for the list, which only they ask for.
    void OnIntensityListReady() override
    {
        if (VoxelProject* project = GetProject())
            project->CreateMeshByIntensity();
    }

    void OnDenseMaskCulled() override
    {
        if (ROIManager* regions = GetRegions())
            regions->SaveRoiMask();
    }

    void OnMaskHistogram(uint16_t maskID, const std::vector<glm::vec4>& voxelCounts) override
    {
        if (VoxelProject* project = GetProject())
            project->UpdateMaskMVD(maskID, voxelCounts);
    }

    void OnVariantChanged(const RenderSchemes::Render& render) override
    {
        // Sends the active variant alone; the parameters have their own event below.
        if (MultiplayerClient* client = m_core.GetMultiplayerClient())
            client->Publish(SlotOf(m_isAttached), IStateProcessor::ShaderVariant, render.GetActiveVariant());
    }

    void OnParametersChanged(const RenderSchemes::Render& render) override
    {
        ShareParameters(m_core, render, SlotOf(m_isAttached));
    }

private:
    /// The project whose driver this serves; null until `Core` has been given it.
    VoxelProject* GetProject() const
    {
        // An attached project has its own place in `Core`; the loaded one is tested first and then
        // converted to a voxel project.
        if (m_isAttached)
            return m_core.GetAttachedProject();
        return m_core.GetProject() ? BaseProject::ToVoxelProject(m_core.GetProject()) : nullptr;
    }

    // Null when either the project or its region manager is absent, so callers need a single test.
    ROIManager* GetRegions() const
    {
        const VoxelProject* project = GetProject();
        return project ? project->GetROIManager() : nullptr;
    }

    Core& m_core;
    bool m_isAttached;
};
} // namespace

void OctreeDriver::Init(ProjectIO::Project project, ITransformation* coordinateFrame, RenderSchemes* renderSchemes,
                        DenseVoxelRenderer* dvr, Core* core, bool isAttachedProject)
{
    // Without a `Core` the driver is given a null host.
    InitWithHost(std::move(project), coordinateFrame, renderSchemes, dvr,
                 core ? std::make_unique<ApplicationHost>(*core, isAttachedProject) : nullptr);
}

void RenderSchemes::Render::ToggleIntensityByChannel(int channel, bool on, Core* core)
{
    // The switch takes effect even when there is no project to tell.
    SwitchChannel(channel, on);
    VoxelProject* project = core ? core->GetCurrentProject() : nullptr;
    if (!project)
        return;

    // The channel is switched by now, so the shared text and the two calculations below see the
    // new state.
    ShareParameters(*core, *this, SlotOf(project->GetIsAttached()));
    project->CreateHistogram();
    project->CalculateColoc();
}
