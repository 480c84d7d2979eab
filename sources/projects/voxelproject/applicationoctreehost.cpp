// Connects an `OctreeDriver`, which knows nothing of the application, to the project that owns it.

#include "core.h"
#include "foundation/voxels/octree/octreedriver.h"
#include "foundation/voxels/octree/octreehost.h"
#include "geometryrenderer/geometryrenderer.h"
#include "projectfileio/project.h"
#include "projects/voxelproject/projectentries.h"
#include "projects/voxelproject/voxelproject.h"
#include "zrframework/zrcamera/vrworldtransform.h"

namespace
{
// Looks the project up again at every call that needs it, since it can be closed while the driver
// still holds this host. Without a project the notifications are dropped and the renderer is null.
class ApplicationOctreeHost : public OctreeHost
{
public:
    ApplicationOctreeHost(Core& core, bool isAttached) : m_core(core), m_isAttached(isAttached) {}

    std::optional<glm::vec3> GetHeadPosition() const override
    {
        return m_core.GetVRWorldTransform()->GetHeadPosition();
    }

    DataSliceRenderer* GetDataSliceRenderer() override
    {
        const VoxelProject* volume = GetVolume();
        // The caller gets a borrowed pointer and must not delete it.
        return volume ? volume->GetDataSliceRenderer().get() : nullptr;
    }

    void OutlineBlock(const VolumeBox& box, const glm::ivec4& color) override
    {
        constexpr float k_lineWidth = 0.005f;
        // The box is drawn in the volume's local coordinates; the zero is the dash length.
        if (const VoxelProject* volume = GetVolume())
            volume->GetGrFront()->DrawBox(nullptr, box.min, box.max, glm::mat4(1), 0, k_lineWidth, color);
    }

    void OnVariantChanged(const RenderSchemes::Render& render) override
    {
        // The temporary ProjectEntries picks the loaded or the attached entry from the project
        // itself.
        if (const VoxelProject* volume = GetVolume())
            ProjectEntries(*volume).SetVariant(render.GetActiveVariant());
    }

    void OnParametersChanged(const RenderSchemes::Render& render) override
    {
        // The whole set of parameters is sent as text, not only the one that changed.
        if (const VoxelProject* volume = GetVolume())
            ProjectEntries(*volume).SetUniforms(render.SerializeToText());
    }

private:
    /// Null while the project is being closed.
    VoxelProject* GetVolume() const
    {
        return m_isAttached ? m_core.GetAttachedProject() : BaseProject::ToVoxelProject(m_core.GetProject());
    }

    // Held by reference, so the core has to outlive the host.
    Core& m_core;
    bool m_isAttached;
};
} // namespace

void OctreeDriver::Init(ProjectIO::Project project, ITransformation* coordinateFrame, RenderSchemes* renderSchemes,
                        DenseVoxelRenderer* dvr, Core* core, bool isAttachedProject)
{
    // GetHeadPosition uses the world transform without a check of its own, so a host is made only
    // if there is one. Otherwise the driver is initialised with a null host.
    const bool hasScene = core && core->GetVRWorldTransform();
    InitWithHost(project, coordinateFrame, renderSchemes, dvr,
                 hasScene ? std::make_unique<ApplicationOctreeHost>(*core, isAttachedProject) : nullptr);
}
