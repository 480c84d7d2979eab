/*
 * Decides which of the two projects a grab takes from the recorded situation and a mesh query.
 * ChooseGrabTargets settles the cases that need no comparison, then hands over to one helper for
 * whole projects or another for surfaces. An empty set comes back only when no loaded project is
 * open.
 */
#include "toolchain/tools/transformation/rules/grabtargets.h"

namespace
{
GrabTargets Only(GrabProject project) { return GrabTargets().set(project); }

GrabTargets ChooseWholeProject(const GrabSituation& situation)
{
    if (!situation.isLocked)
    {
        // Loaded first: where the two boxes overlap and the tip is in both, the loaded project
        // wins.
        for (const GrabProject project : {LoadedProject, AttachedProject})
        {
            if (situation.projects[project].isTipInBox)
                return Only(project);
        }
    }
    return GrabTargets().set();
}

GrabTargets ChooseSurfaces(const GrabSituation& situation, const std::function<bool(GrabProject)>& isMeshAtTip)
{
    for (const GrabProject project : {AttachedProject, LoadedProject})
    {
        if (situation.projects[project].hasSelectedMesh)
            return Only(project);
    }
    // Both projects are asked, but a hit on the attached one wins.
    const bool loadedHit = isMeshAtTip(LoadedProject);
    if (isMeshAtTip(AttachedProject))
        return Only(AttachedProject);
    return loadedHit ? Only(LoadedProject) : GrabTargets().set();
}
} // namespace

GrabTargets ChooseGrabTargets(const GrabSituation& situation, const std::function<bool(GrabProject)>& isMeshAtTip)
{
    const GrabSituation::Project &loaded = situation.projects[LoadedProject],
                                 &attached = situation.projects[AttachedProject];
    if (!loaded.isOpen)
        return {};
    if (!attached.isOpen)
        return Only(LoadedProject);
    if (loaded.isSurfacesOnly != attached.isSurfacesOnly)
        return Only(loaded.isSurfacesOnly ? LoadedProject : AttachedProject);
    return loaded.isSurfacesOnly ? ChooseSurfaces(situation, isMeshAtTip) : ChooseWholeProject(situation);
}
