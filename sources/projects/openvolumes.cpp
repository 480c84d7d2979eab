/*
 * Gathers the host's loaded and attached projects as volumes, loaded first, and erases null
 * entries, leaving zero to two pointers.
 */
#include "projects/openvolumes.h"

#include "projects/baseproject.h"
#include "projects/projecthost.h"

std::vector<VoxelProject*> GetOpenVolumes(const ProjectHost& host)
{
    std::vector<VoxelProject*> volumes = {BaseProject::ToVoxelProject(host.GetLoadedProject()),
                                          BaseProject::ToVoxelProject(host.GetAttachedProject())};
    std::erase(volumes, nullptr);
    return volumes;
}
