#pragma once

#include <functional>

class BaseProject;
class Core;
class VoxelProject;

/// Names a project for an action that runs later, such as a radial item's: by then the project may have closed. The
/// name is only ever compared with the open projects, never followed.
class ProjectRef
{
public:
    explicit ProjectRef(const BaseProject* project) : m_project(project) {}

    /// The loaded or the attached project that this names, or null if it is neither any more.
    VoxelProject* Find(const Core& core) const;

private:
    const void* m_project;
};

/// Runs `run` on the attached project, if it is bound to the one that `project` names, and then on that one. Nothing if
/// that has closed.
void ForBoundProjects(const Core& core, const ProjectRef& project, const std::function<void(VoxelProject&)>& run);
