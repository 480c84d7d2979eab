#pragma once

#include "foundation/swcmanager/swcp/swcgraph.h"
#include "projectfileio/coordinateframe.h"

#include <glm/vec3.hpp>

#include <string>

/// Where a skeleton's vertices stand: centred and physical in memory, centred in voxels in the database, and in the
/// caller's frame in a file. Positions convert as 32-bit floats.
namespace SWCFrames
{
glm::vec3 PositionOf(const SWCP::Vertex& vertex);
SWCP::Vertex FileToDatabase(SWCP::Vertex vertex, const ProjectIO::CoordinateFrame& frame);
SWCP::Vertex MemoryToFile(SWCP::Vertex vertex, const ProjectIO::CoordinateFrame& frame);

/// The present time for the headers of exported files, as 2026-12-12T17:12:00Z.
std::string UtcTimestamp();
} // namespace SWCFrames
