#pragma once

#include "foundation/countingpointmanager/counts/countstore.h"
#include "platform/fs.h"
#include "projectfileio/coordinateframe.h"

#include <optional>

/// Counting points as files (docs/annotations.md). Failures are logged.
namespace Counts
{
/// These take physical positions, and put the statistics of the proofreading session in `db`, if any, in front.
bool WriteCSV(const fs::path& path, const ProjectIO::CoordinateFrame& frame, const Points& points,
              const ProjectIO::DBAccessor& db);
bool WriteJSON(const fs::path& path, const ProjectIO::CoordinateFrame& frame, const Points& points,
               const ProjectIO::DBAccessor& db);

/// These give positions in voxels, for `ReplacePoints`, or nothing if any point is malformed.
std::optional<Points> ReadCSV(const fs::path& path, const ProjectIO::CoordinateFrame& frame);
std::optional<Points> ReadJSON(const fs::path& path, const ProjectIO::CoordinateFrame& frame);
/// `size` is the volume's, in voxels.
std::optional<Points> ReadVaa3DMarkers(const fs::path& path, const glm::vec3& size);
} // namespace Counts
