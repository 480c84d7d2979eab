#pragma once

#include "foundation/voxels/raster.h"

#include <glm/glm.hpp>

#include <atomic>
#include <optional>

namespace ProjectIO
{
class DBAccessor;
}

namespace ZR
{
class CollisionMesh;
}

/// An R16 mask with `label` in every voxel whose indices `voxelToMesh` takes to a point inside the closed surface.
/// Unfinished if `isCancelled` becomes true meanwhile.
Raster FillInsideOfMesh(const ZR::CollisionMesh& mesh, const glm::mat4& voxelToMesh, glm::ivec3 size, uint16_t label,
                        const std::atomic<bool>& isCancelled);

/// The lower and upper threshold of the experiment's active render, as fractions of the data type's range. Throws as
/// `std::stof` does if what is stored is not two numbers.
std::optional<glm::vec2> ReadStoredThresholds(const ProjectIO::DBAccessor& db);

/// Does nothing unless the two are of one size, and both R8 or both R16.
void ClearMaskOutside(Raster& mask, const Raster& data, glm::vec2 thresholds);
