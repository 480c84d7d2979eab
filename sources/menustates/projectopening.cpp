/*
 * Opens a project file either as the main volume of a new viewer or as a second volume attached to
 * the present one. Both ways first set up the project that is to receive the file, then share one
 * opening routine, and undo their setup if it fails.
 */
#include "menustates/projectopening.h"

#include "core.h"
#include "hud/hud.h"
#include "menustates/densevoxelviewermenustate.h"
#include "menustates/menustatemachine.h"
#include "projects/voxelproject/voxelproject.h"

namespace
{
constexpr int k_warningMilliseconds = 4000;

bool Open(VoxelProject& project, const std::string& name, const std::string& path)
{
    project.OpenProjectFile(path.c_str(), project.GetIsAttached(), true);
    // Name, settings and first frame follow only when the file is open, so a failed attempt stops
    // before them.
    if (!project.IsOpen())
        return false;

    project.SetProjectName(name);
    project.ShareProjectSettings();
    project.LoadFirstFrame();
    project.FadeBoundingBox();
    return true;
}
} // namespace

bool OpenInViewer(MenuStateMachine& machine, const std::string& name, const std::string& path, std::string* failure)
{
    machine.PushState<DenseVoxelViewerMenuState>();
    // The push may not lead to a project. The viewer is then taken off again and `failure` stays
    // untouched.
    if (!machine.IsAtProjectRoot())
    {
        machine.PopState();
        return false;
    }
    VoxelProject& project = *machine.GetCore()->GetCurrentProject();
    if (Open(project, name, path))
        return true;
    // Read while the viewer is still on the stack, before the pop below.
    if (failure)
        *failure = project.GetOpenFailure();
    machine.PopState();
    return false;
}

bool AttachToViewer(MenuStateMachine& machine, const std::string& name, const std::string& path)
{
    Core& core = *machine.GetCore();
    auto* project = new VoxelProject(&core, true);
    // The core gets the project before it is initialized, and clearing the attachment below is all
    // that a failure undoes.
    core.SetAttachedProject(project);
    project->Init();
    project->SetIsCurrent(false);
    project->SetIsBound(true);
    project->ResetFrameHz();
    if (Open(*project, name, path))
        return true;

    core.SetAttachedProject(nullptr);
    core.GetHUD()->ShowWarning("Could not open the second project", k_warningMilliseconds);
    return false;
}
