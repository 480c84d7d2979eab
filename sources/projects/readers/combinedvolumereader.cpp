/*
 * Pairs the loaded and the attached project for a reader, with a matrix that takes the attached
 * one's voxels to the loaded one's by way of the room.
 */
#include "projects/readers/combinedvolumereader.h"

#include "core.h"
#include "projects/voxelproject/voxelproject.h"

#include <glm/gtx/transform.hpp>

namespace
{
glm::mat4 GetVoxelsToRoom(const VoxelProject& project)
{
    const ITransformation& placement = *project.GetTransformation();
    const auto [lower, upper] = placement.GetBounds();
    const glm::vec3 extent = project.GetProjectFile().GetGeometry().GetExtent();
    return placement.GetCorrectedTransform() * glm::translate(lower) * glm::scale((upper - lower) / extent);
}

ProjectPairReader PairProjects(Core* core)
{
    const VoxelProject* loaded = core ? BaseProject::ToVoxelProject(core->GetProject()) : nullptr;
    const VoxelProject* attached = core ? core->GetAttachedProject() : nullptr;
    if (!loaded || !attached || !loaded->IsOpen() || !attached->IsOpen())
        return {{}, {}, glm::mat4(1)};
    // Inverting and multiplying in double precision keeps rounding errors small.
    return {loaded->GetProjectFile(), attached->GetProjectFile(),
            glm::inverse(glm::dmat4(GetVoxelsToRoom(*loaded))) * glm::dmat4(GetVoxelsToRoom(*attached))};
}
} // namespace

CombinedVolumeReader::CombinedVolumeReader(Core* core) : ProjectPairReader(PairProjects(core)) {}

DataProvider GetCombinedDataProvider(Core* core) { return DataProvider(std::make_shared<CombinedVolumeReader>(core)); }
