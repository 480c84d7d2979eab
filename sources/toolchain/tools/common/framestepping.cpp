/*
 * Fills radial menu sections with actions on voxel projects. The actions outlive the call that
 * sets them, so they hold the core by reference and look their project up when they run: the frame
 * items take whichever project is current then, the show item the one it was made for.
 */
#include "toolchain/tools/common/framestepping.h"

#include "core.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tools/common/projectref.h"

void FrameStepping::SetRadialItems(const Core& core, RadialMenuComponent& radial,
                                   const std::shared_ptr<ZR::Texture>& next,
                                   const std::shared_ptr<ZR::Texture>& previous)
{
    radial.SetItem(RadialMenuComponent::Right, next, "Next Frame", [&core] {
        if (VoxelProject* project = core.GetCurrentProject())
            project->LoadNextFrame();
    });
    radial.SetItem(RadialMenuComponent::Left, previous, "Previous Frame", [&core] {
        if (VoxelProject* project = core.GetCurrentProject())
            project->LoadPreviousFrame();
    });
}

bool FrameStepping::HasSingleFrame(const Core& core)
{
    const VoxelProject* project = core.GetCurrentProject();
    // False without a project, and also for one that reports no frames.
    return project && project->GetFrameCount() == 1;
}

void FrameStepping::SetShowItem(const Core& core, RadialMenuComponent& radial, const VoxelProject& project, bool shown,
                                const std::shared_ptr<ZR::Texture>& icon,
                                std::function<void(VoxelProject&, bool)> apply)
{
    // Label and action are both fixed by the value of shown at this call: true gives "Hide Points"
    // and applies false. Running the item does not renew it, so it has to be set again after the
    // change to offer the opposite.
    radial.SetItem(RadialMenuComponent::Up, icon, shown ? "Hide Points" : "Show Points",
                   [&core, target = ProjectRef(&project), shown, apply = std::move(apply)] {
                       ForBoundProjects(core, target, [&apply, shown](VoxelProject& each) { apply(each, !shown); });
                   });
}
