#include "projects/openvolumes.h"

#include "core.h"
#include "projects/voxelproject/voxelproject.h"

std::vector<VoxelProject*> GetOpenVolumes(const Core& core)
{
    std::vector<VoxelProject*> volumes = {BaseProject::ToVoxelProject(core.GetProject()), core.GetAttachedProject()};
    std::erase(volumes, nullptr);
    return volumes;
}
