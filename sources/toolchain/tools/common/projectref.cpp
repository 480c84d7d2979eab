/*
 * Resolves a remembered project address against the projects open now, and runs actions on the
 * result.
 */
#include "toolchain/tools/common/projectref.h"

#include "core.h"
#include "projects/voxelproject/voxelproject.h"

VoxelProject* ProjectRef::Find(const Core& core) const
{
    if (!m_project)
        return nullptr;
    if (VoxelProject* attached = core.GetAttachedProject(); attached && attached == m_project)
        return attached;
    // The returned pointer derives from the core's own, since m_project may point to a project
    // already destroyed.
    BaseProject* loaded = core.GetProject();
    return loaded && loaded == m_project ? BaseProject::ToVoxelProject(loaded) : nullptr;
}

void ForBoundProjects(const Core& core, const ProjectRef& project, const std::function<void(VoxelProject&)>& run)
{
    VoxelProject* target = project.Find(core);
    if (!target)
        return;
    if (core.HasBoundProject())
        run(*core.GetAttachedProject());
    run(*target);
}
