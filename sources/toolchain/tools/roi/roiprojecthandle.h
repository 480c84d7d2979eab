#pragma once

#include "core.h"
#include "foundation/voxels/raycasting/densevoxelrenderer.h"
#include "projects/voxelproject/voxelproject.h"

#include <memory>

/// Names a project by its volume renderer, which lives exactly as long as it does, so that an action or a result
/// meant for a project that has since closed finds nothing rather than freed memory. Frame thread only.
class RoiProjectHandle
{
public:
    explicit RoiProjectHandle(const VoxelProject& project) : m_renderer(project.GetDVR()) {}

    /// The project, while it is still the loaded or the attached one.
    VoxelProject* Find(const Core& core) const
    {
        for (VoxelProject* project : {dynamic_cast<VoxelProject*>(core.GetProject()), core.GetAttachedProject()})
            if (project && Names(*project))
                return project;
        return nullptr;
    }

    bool Names(const VoxelProject& project) const
    {
        const std::weak_ptr<DenseVoxelRenderer> other = project.GetDVR();
        return !m_renderer.expired() && !m_renderer.owner_before(other) && !other.owner_before(m_renderer);
    }

private:
    std::weak_ptr<DenseVoxelRenderer> m_renderer;
};
